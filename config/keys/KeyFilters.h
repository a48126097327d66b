#pragma once
#include <QString>

class TFTable;

// The filter tabs of the keys page, by tab index.
enum TKeyFilterTab : int {
    KEYS_ALL,
    KEYS_WORKING,
    KEYS_BROKEN,
    KEYS_LOST,
    KEYS_STOP,
    KEYS_DOUBLE,
    KEYS_NOT_ISSUED,
    KEYS_ISSUED,
    KEYS_TO_ISSUE,
    KEYS_USE_AREA,
    KEYS_MASTER,
    KEYS_TAB_COUNT
};

// Caption and hint of a tab.
QString KeyFilterCaption(int tab);
QString KeyFilterHint(int tab);

// The filter of the keys list on a tab; ownerStored: the keys dataset holds
// the owner (PCARD) as a column of its own. The master tab takes the filter
// the keys wizard left.
QString KeyFilter(int tab, bool ownerStored, const QString &masterFilter);

// Sets the filter on the keys table unless it holds it already; the cursor
// returns to the first row or the last when it stood there. False when
// nothing changed.
bool FilterKeys(TFTable &keys, const QString &filter);
