/*
 * Pins down the choices offered when hardware is edited: panel models per controller kind, port
 * and mode lists per panel model, and link modes per linked device. Expected names are mostly
 * fetched from the name functions with CommonLibID(), so the cases fix codes and their order
 * rather than wording. The three tests share no state and use no database. A std::nullopt in a
 * table means that no answer is given, which differs from an empty one.
 */
#include "HardwareLists.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"

#include <gtest/gtest.h>

namespace {

QStringList outModes(const QList<int> &codes)
{
    QStringList list;
    for (int code : codes)
        list << GetOutModeName(CommonLibID(), code);
    return list;
}

} // namespace

TEST(HardwareLists, PanelTypesFollowTheControllerKind)
{
    struct Case
    {
        int ctype;
        // Among these cases only kind 5 depends on the set: with {} it offers 30 alone, with {4,
        // 0, 5} it offers 30, 0, 5, 4. The added models keep the order of the kind 0 list, 5
        // before 4, since a QSet has no order of its own.
        QSet<int> accessShown;
        std::optional<QList<int>> models;
    };
    const Case cases[] = {
        {0, {}, QList<int>{0, 1, 2, 3, 5, 4}},
        {2, {0}, QList<int>{0, 1, 2, 3, 5, 4}},
        {4, {0, 1}, QList<int>{20, 24}},
        {5, {}, QList<int>{30}},
        {5, {4, 0, 5}, QList<int>{30, 0, 5, 4}},
        {6, {}, QList<int>{10}},
        {3, {0}, std::nullopt},
        {7, {0}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelTypeChoices(c.ctype, c.accessShown), c.models) << "kind " << c.ctype;
}

// GARDIX Q5: four readers of four inputs, the first input of each reader is
// its exit button; VM3100NET: inputs 3 and 4 are the exit buttons.
TEST(HardwareLists, PortsAndModesFollowThePanelModel)
{
    const int app = CommonLibID();
    const QHash<QString, QStringList> q5 = DevicePageLists(0);
    EXPECT_EQ(q5.value("DBComboBoxReader"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(q5.value("DBComboBoxButton"), (QStringList{"1", "5", "9", "13"}));
    // The fourth entry is 6 and not 5, because 5 is the exit button of the second reader.
    EXPECT_EQ(q5.value("DBComboBoxIn").mid(0, 4), (QStringList{"2", "3", "4", "6"}));
    EXPECT_FALSE(q5.value("DBComboBoxIn").contains("5"));
    EXPECT_EQ(q5.value("DBComboBoxOut").size(), GetN_OUT(app, 0));
    // One "no" entry stands before the inputs, so an item's index here is one higher than in
    // DBComboBoxIn.
    EXPECT_EQ(q5.value("DBComboBoxRTEReader").value(0), GetNoYes(0));
    EXPECT_EQ(q5.value("DBComboBoxRTEReader").mid(1), q5.value("DBComboBoxIn"));
    // Modes 1 and 0 change places, so an item's index is not its mode code: index 0 is mode 1.
    EXPECT_EQ(q5.value("DBComboBoxReaderMode"),
              (QStringList{GetReaderModeName(app, 1), GetReaderModeName(app, 0), GetReaderModeName(app, 2),
                           GetReaderModeName(app, 3)}));
    EXPECT_EQ(q5.value("DBComboBoxConfirmReader"),
              (QStringList{GetConfirmModeName(app, 0), GetConfirmModeName(app, 2)}));

    const QHash<QString, QStringList> vm = DevicePageLists(30);
    EXPECT_EQ(vm.value("DBComboBoxButton"), (QStringList{GetIN_NAME(app, 30, 3), GetIN_NAME(app, 30, 4)}));
    EXPECT_FALSE(vm.value("DBComboBoxIn").contains(GetIN_NAME(app, 30, 3)));
    EXPECT_TRUE(vm.value("DBComboBoxIn").contains(GetIN_NAME(app, 30, 5)));
    EXPECT_EQ(vm.value("DBComboBoxKeyFormat"), (QStringList{GetKeyTypeName(app, 0), GetKeyTypeName(app, 1)}));
    EXPECT_EQ(vm.value("DBComboBoxConfirmReader").size(), 3);

    // A guard panel has loops and keypads, no readers; a weighing meter changes no port list.
    const QHash<QString, QStringList> guard = DevicePageLists(8);
    EXPECT_EQ(guard.value("DBComboBoxShleif").size(), GetN_SHLEIF(app, 8));
    EXPECT_FALSE(guard.contains("DBComboBoxReader"));
    EXPECT_FALSE(guard.contains("DBComboBoxReaderMode"));
    const QHash<QString, QStringList> scales = DevicePageLists(19);
    // The keys themselves must be absent; value() would return an empty list both for a missing
    // key and for an empty one.
    for (const char *list : {"DBComboBoxReader", "DBComboBoxIn", "DBComboBoxOut", "DBComboBoxShleif"})
        EXPECT_FALSE(scales.contains(list)) << list;
    EXPECT_TRUE(scales.contains("DBComboBoxShleifType")) << "the type lists are always set";
}

TEST(HardwareLists, LinkModesFollowTheLinkedDevice)
{
    struct Case
    {
        int linkedKind, ptype;
        std::optional<int> mode;
        QList<int> codes;
        std::optional<int> setMode;
        const char *why;
    };
    // setMode is nullopt when the link keeps its mode. An output in mode 3 finds it among {9, 0,
    // 1, 2, 3} and keeps it; mode 8 is not there, so it becomes 2. An exit button gets 8 even
    // though its present 9 is in the list.
    const Case cases[] = {
        {1, 0, 2, {9, 8}, 8, "a reader is a sensor"},
        {2, 30, std::nullopt, {9, 8}, 8, "an input is a sensor"},
        {4, 0, 9, {9, 8}, 8, "an exit button too"},
        {7, 0, 2, {9, 11, 12}, std::nullopt, "a camera keeps its mode"},
        {8, 0, std::nullopt, {9, 14, 15}, std::nullopt, "scales keep theirs"},
        {3, 0, std::nullopt, {9, 0, 1, 2, 3}, 2, "an output without a mode is pulsed"},
        {3, 0, 8, {9, 0, 1, 2, 3}, 2, "an output left as a sensor is pulsed"},
        {3, 0, 3, {9, 0, 1, 2, 3}, std::nullopt, "an output keeps a mode of its own"},
        {3, 30, 8, {9, 2}, 2, "VM3100NET outputs only pulse"},
    };
    for (const Case &c : cases) {
        const TLinkModes modes = LinkModes(c.linkedKind, c.ptype, c.mode);
        EXPECT_EQ(modes.codes, c.codes) << c.why;
        EXPECT_EQ(modes.setMode, c.setMode) << c.why;
    }
    EXPECT_EQ(OutModeNames({9, 0, 1, 2, 3}), outModes({9, 0, 1, 2, 3}));
}
