#pragma once
#include <QString>

class TFTable;

// The PLAN clauses of the datasets over the card, key, zone-occupancy and
// journal views: the indexes the optimiser must take so that long lists open
// at once. Empty when the dataset reads its table rather than the view.
QString CardsPlanText(const TFTable &table, bool descending);
QString CardKeysPlanText(const TFTable &table, bool descending);
QString AZInCardsPlanText(const TFTable &table, bool descending);
// The journal view selected under the alias given.
QString EventsPlanText(const QString &alias, bool descending);

// Sets the ascending and descending plan handlers of a dataset over CARDS,
// CKEYS, AZICARDS or EVENTS; other tables get none.
void WirePlanTexts(TFTable *table);
