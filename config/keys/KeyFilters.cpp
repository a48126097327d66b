/*
 * Turns a tab of the keys page into its caption, hint and SQL filter, and applies a filter to the
 * keys table. KeyFilter builds only text; FilterKeys is the part that touches the dataset.
 */
#include "KeyFilters.h"

#include "DatasetRoutines.h"
#include "FTable.h"

namespace {

struct TTab
{
    const char *caption;
    const char *hint;
};

// Indexed directly by TKeyFilterTab without a range check, so the rows must keep the order of the
// enum.
const TTab Tabs[KEYS_TAB_COUNT] = {
    {"Все", "Все карты"},
    {"Рабочие", "Рабочие карты"},
    {"Неисправные", ""},
    {"Утерянные", ""},
    {"Стоп-карты", ""},
    {"Дубли", ""},
    {"Невыданные", ""},
    {"Выданные", ""},
    {"Для выдачи", "Карты для выдачи (невыданные и рабочие)"},
    {"Область использования", ""},
    {"Мастер", ""},
};

QString notIssued(bool ownerStored)
{
    return ownerStored ? QStringLiteral("(PCard is Null)")
                       : QStringLiteral("NOT EXISTS (SELECT PKEY FROM CKEYS K WHERE K.PKEY=VKEYS.ID)");
}

} // namespace

QString KeyFilterCaption(int tab)
{
    return QString::fromUtf8(Tabs[tab].caption);
}

QString KeyFilterHint(int tab)
{
    return QString::fromUtf8(Tabs[tab].hint);
}

QString KeyFilter(int tab, bool ownerStored, const QString &masterFilter)
{
    switch (tab) {
    // A comparison with Null is not true in SQL, so keys without a USE need their own test to
    // count as working.
    case KEYS_WORKING:
        return QStringLiteral("(Use is Null)or((Use<>2)and(Use<>3))");
    case KEYS_BROKEN:
        return QStringLiteral("(Use=2)");
    case KEYS_LOST:
        return QStringLiteral("(Use=3)");
    case KEYS_STOP:
        return QStringLiteral("(StopCard='T')");
    case KEYS_DOUBLE:
        return QStringLiteral("EXISTS (SELECT ID FROM KEYS K WHERE K.ID<>VKEYS.ID and K.K=VKEYS.K)");
    case KEYS_NOT_ISSUED:
        return notIssued(ownerStored);
    case KEYS_ISSUED:
        return ownerStored ? QStringLiteral("(not PCard is Null)")
                           : QStringLiteral("EXISTS (SELECT PKEY FROM CKEYS K WHERE K.PKEY=VKEYS.ID)");
    // Stricter than the working tab: USE 4 passes there but not here.
    case KEYS_TO_ISSUE:
        return QStringLiteral("(") + notIssued(ownerStored) +
               QStringLiteral(")and((Use is Null)or(Use=0)or(Use=1))and((StopCard is Null)or(StopCard<>'T'))");
    case KEYS_USE_AREA:
        return QStringLiteral("(not KUses is Null)");
    case KEYS_MASTER:
        return masterFilter;
    // KEYS_ALL ends here too; an empty filter shows all keys.
    default:
        return QString();
    }
}

bool FilterKeys(TFTable &keys, const QString &filter)
{
    if (SameFilter(&keys, filter))
        return false;
    // Read before filtering, which may move the cursor. An empty table is at both ends and counts
    // as being at the start.
    const bool atStart = keys.bof(), atEnd = keys.eof() && !keys.bof();
    if (!FilterTable(&keys, filter))
        return false;
    if (atStart)
        keys.first();
    else if (atEnd)
        keys.last();
    return true;
}
