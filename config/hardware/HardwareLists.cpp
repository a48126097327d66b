/*
 * Builds the drop-down texts of the hardware pages from codes and from the port counts and names
 * the Common library gives for a panel model. DevicePageLists gathers them into one hash by list
 * name: addReaderLists adds formats and modes, addAccessPorts the numbered and named ports, while
 * outputNames and NamedCodes leave out what the library does not name. The order of codes in a
 * call is the order of the texts. An entry with no texts is still an entry, unlike a list missing
 * from the hash.
 */
#include "HardwareLists.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"


namespace {

// Bound of the port search: names are asked for from 0 to 127 and empty ones skipped, so a gap in
// the numbering does not end the search.
constexpr int maxPorts = 128;

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// "1" .. "n".
QStringList numbered(int n)
{
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << QString::number(i);
    return list;
}

QStringList outputNames(int ptype)
{
    QStringList list;
    for (int i = 0; i < maxPorts; ++i)
        if (const QString name = GetOUT_NAME(CommonLibID(), ptype, i); !name.isEmpty())
            list << name;
    return list;
}

// The reader's format, mode and confirmation lists of the models with readers.
void addReaderLists(QHash<QString, QStringList> &lists, int ptype)
{
    const bool q5 = inRange(ptype, 0, 5);
    // Models without readers leave before an entry is made, so the hash has no reader lists for
    // them.
    if (!q5 && ptype != 10 && ptype != 16 && !inRange(ptype, 20, 25) && ptype != 30)
        return;
    lists.insert(QStringLiteral("DBComboBoxKeyFormat"), ptype == 16   ? NamedCodes(GetKeyTypeName, {0, 6})
                                                        : ptype == 30 ? NamedCodes(GetKeyTypeName, {0, 1})
                                                                      : NamedCodes(GetKeyTypeName, {0, 1, 2, 3, 4}));
    lists.insert(QStringLiteral("DBComboBoxReaderMode"), q5            ? NamedCodes(GetReaderModeName, {1, 0, 2, 3})
                                                         : ptype == 30 ? NamedCodes(GetReaderModeName, {1, 0, 4})
                                                                       : NamedCodes(GetReaderModeName, {1, 0}));
    lists.insert(QStringLiteral("DBComboBoxAPBReader"), NamedCodes(GetAPBModeName, {0, 1, 2, 3, 4, 5, 6}));
    lists.insert(QStringLiteral("DBComboBoxConfirmReader"),
                 ptype == 30 ? NamedCodes(GetConfirmModeName, {0, 1, 2}) : NamedCodes(GetConfirmModeName, {0, 2}));
}

// Readers, outputs, inputs and exit buttons of an access model.
void addAccessPorts(QHash<QString, QStringList> &lists, int ptype)
{
    const int app = CommonLibID();
    const int nR = GetN_READER(app, ptype), nI = GetN_IN(app, ptype);
    QStringList inputs;
    // In the button test below, nI > 0 has to come before the remainder, which is undefined for a
    // divisor of zero.
    for (int i = 0; i < maxPorts; ++i) {
        const QString name = GetIN_NAME(app, ptype, i);
        // Those ports carry the exit buttons.
        const bool button = (inRange(ptype, 0, 5) && nI > 0 && i % nI == 0) || (ptype == 30 && (i == 3 || i == 4));
        if (!name.isEmpty() && !button)
            inputs << name;
    }
    // With two readers and three inputs for each, the buttons are ports 0 and 3, the first of each
    // block. For models 0 to 5 these are the ports kept out of the inputs above, so the two rules
    // must change together; model 30 has its fixed ports 3 and 4 in both.
    QStringList buttons;
    if (ptype == 30)
        buttons << GetIN_NAME(app, 30, 3) << GetIN_NAME(app, 30, 4);
    else
        for (int h = 0; h < nR; ++h)
            buttons << GetIN_NAME(app, ptype, h * nI);
    lists.insert(QStringLiteral("DBComboBoxReader"), numbered(nR));
    lists.insert(QStringLiteral("DBComboBoxOut"), outputNames(ptype));
    lists.insert(QStringLiteral("DBComboBoxIn"), inputs);
    lists.insert(QStringLiteral("DBComboBoxButton"), buttons);
    // The text of GetNoYes(0) leads, so the first input stands second in this list.
    lists.insert(QStringLiteral("DBComboBoxRTEReader"), QStringList{GetNoYes(0)} + inputs);
}

} // namespace

std::optional<QList<int>> PanelTypeChoices(int ctype, const QSet<int> &accessShown)
{
    const QList<int> q5Family = {0, 1, 2, 3, 5, 4};
    switch (ctype) {
    case 0: case 2: return q5Family;
    case 4: return QList<int>{20, 24};
    // Model 30 heads the list and the shown models follow in the family's order, because a set has
    // none of its own: a set of 3 and 0 gives 30, 0, 3.
    case 5: {
        QList<int> models{30};
        for (int model : q5Family)
            if (accessShown.contains(model))
                models << model;
        return models;
    }
    case 6: return QList<int>{10};
    default: return std::nullopt;
    }
}

QHash<QString, QStringList> DevicePageLists(int ptype)
{
    QHash<QString, QStringList> lists;
    addReaderLists(lists, ptype);
    lists.insert(QStringLiteral("DBComboBoxShleifType"), NamedCodes(GetShleifTypeName, {0, 1}));
    lists.insert(QStringLiteral("DBComboBoxPyronixType"), NamedCodes(GetPyronixTypeName, {0}));
    const int app = CommonLibID();
    if (ptype == 6) {
        lists.insert(QStringLiteral("DBComboBoxOut"), outputNames(6));
    } else if (ptype == 8 || ptype == 9 || ptype == 14 || ptype == 15) {
        lists.insert(QStringLiteral("DBComboBoxOut"), outputNames(ptype));
        lists.insert(QStringLiteral("DBComboBoxShleif"), numbered(GetN_SHLEIF(app, ptype)));
        lists.insert(QStringLiteral("DBComboBoxPyronix"), numbered(GetN_PYRONIX(app, ptype)));
    } else if (ptype != 7 && !inRange(ptype, 11, 13) && ptype != 19 && !inRange(ptype, 26, 29) && ptype <= 30) {
        // Reached by the models up to 30 that no test above takes out, so 16 gets its ports here
        // besides its reader lists.
        addAccessPorts(lists, ptype);
    }
    return lists;
}

QStringList ControllerTimeZoneNames()
{
    // Every code the library names: local time and the hour offsets.
    constexpr int lastZone = 64;
    QList<int> codes;
    for (int code = 0; code <= lastZone; ++code)
        codes << code;
    return NamedCodes(GetTZName, codes);
}

TLinkModes LinkModes(int linkedKind, int ptype, std::optional<int> mode)
{
    constexpr int modeOut = 2, modeSensor = 8;
    switch (linkedKind) {
    // Mode 8 is set for these kinds whatever the link had before, even when that was 9.
    case 1: case 2: case 4: return {{9, 8}, modeSensor};
    case 7: return {{9, 11, 12}, std::nullopt};
    case 8: return {{9, 14, 15}, std::nullopt};
    default: break;
    }
    // Mode 8, left from a reader, input or button, is not offered for the remaining kinds, so it
    // turns into 2, as does a missing mode; a mode of 1 is kept. The test for a missing mode must
    // come before the dereference.
    const bool reset = !mode || *mode == modeSensor;
    return {ptype == 30 ? QList<int>{9, 2} : QList<int>{9, 0, 1, 2, 3},
            reset ? std::optional<int>(modeOut) : std::nullopt};
}

QStringList OutModeNames(const QList<int> &codes)
{
    return NamedCodes(GetOutModeName, codes);
}

QStringList NamedCodes(QString (*table)(int app, int code), const QList<int> &codes)
{
    // As unnamed codes are skipped, a text's place in the result may differ from the place of its
    // code, so a choice has to be turned back by its text.
    QStringList list;
    for (int code : codes)
        if (const QString name = table(CommonLibID(), code); !name.isEmpty())
            list << name;
    return list;
}
