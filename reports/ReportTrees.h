#pragma once
// The report generator's own filter trees: events by category with their
// comment types, all objects of the site (controllers, panels, devices,
// zones), the plans with the objects on them, the access-zone trees and the
// system tree (users, computers, programs). Object nodes keep the object's
// id negated; headers keep the smallest integer (categories add their
// number to it). Rebuilds keep ticks, expansion and the selection.
class QTreeWidget;
class TDMTables;

constexpr int NodeHeader = -2147483647 - 1;

// Object kinds of the system tree's nodes and of the event tree's events.
enum TReportNodeKind { rkUser = -6, rkEvent = -7, rkComputer = -8, rkProgram = -9, rkSystem = -5,
                       rkControllerGroup = -3, rkController = -4 };

// Events 0 up to the event tables' size, by category; hosted: only the
// events that have a row in the (filtered) event names table.
void BuildEventTree(QTreeWidget *tree, const TDMTables &tables, bool hosted);
void BuildAllObjectsTree(QTreeWidget *tree, const TDMTables &tables);
// Only while PLANS is open; a device placed on a plan together with its
// panel sits under the panel's node.
void BuildPlanTree(QTreeWidget *tree, const TDMTables &tables);
// The three access-zone trees (state, entries, exits), each under a root
// captioned by the tree's tool tip; empty while AZONES is not open.
void BuildZoneTree(QTreeWidget *tree, const TDMTables &tables);
void BuildSystemTree(QTreeWidget *tree, const TDMTables &tables);
