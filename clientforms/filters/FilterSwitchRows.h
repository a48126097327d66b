#pragma once
// The switches of a filter tree (by group, firm, department, ...) in rows of
// tool bars no wider than a narrow filter panel, so that none is put out of
// sight behind a tool bar's overflow, where an operator who unticks a
// department never finds the switch that makes it count.
#include <QList>
#include <QString>

class QAction;
class QWidget;

// The visible actions in order, a lead text (when given) opening the first row.
QWidget *FilterSwitchRows(const QList<QAction *> &actions, const QString &lead = QString());
