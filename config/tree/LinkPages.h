#pragma once
#include <QString>

class QWidget;
class TConfigTree;
class TDMTables;

// The zone, group, level and time-zone pages of the configuration tree:
// grids over the detail rows of the chosen zone, group, level or time zone,
// each naming the devices, zones, firms and time zones its rows hold by id.

// The names beside the ids, as look-ups of the lists they come from; added
// before the tables open.
void NameLinkColumns(TDMTables &tables);
// Adds the pages to the tree.
void AddLinkPages(TConfigTree &tree, const TDMTables &tables);
// The devices the page's grids choose from: readers for access zones and
// levels, loops and alarm inputs for guard zones, readers, loops and
// detectors for guard levels; any working device on any other page.
void FilterDeviceLookup(const TDMTables &tables, const QString &pageName);
