/*
 * Turns hand-filled controller, panel and device rows into the hardware tree and compares the
 * result as text, so no database is needed. PlaceDevice is checked first with single devices, then
 * BuildHardTree with a whole set of rows that includes panels and devices whose parents are
 * absent. MoveTargets works on a finished tree, so its test builds one before asking. The last
 * test covers the rules around the tree: the page of a model or kind, and which panels a
 * controller kind refuses.
 */
#include "HardwareKinds.h"
#include "HardwareTree.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The tree as indented lines "caption #page".
void dump(const std::vector<THardNode> &nodes, int depth, QStringList &lines)
{
    for (const THardNode &node : nodes) {
        lines << QString(depth * 2, QLatin1Char(' ')) + node.caption + QStringLiteral(" #%1").arg(node.page);
        dump(node.children, depth + 1, lines);
    }
}

// Lines come out parent first, then its children two spaces deeper, so one comparison of string
// lists covers nesting, sibling order and pages together.
QStringList dump(const std::vector<THardNode> &nodes)
{
    QStringList lines;
    dump(nodes, 0, lines);
    return lines;
}

} // namespace

TEST(HardwareTree, PlacesDevicesByModelKindAndPort)
{
    using P = TDevicePlace;
    struct Case
    {
        int dtype, ptype, addr, nR, nI;
        P::Kind kind;
        // Counted from 0 and compared only for UnderReader; in the other rows the 0 is a filler.
        int reader;
    };
    // Addresses count from 0. With four inputs per reader, input 5 of model 4 gives 5 / 4 = 1, the
    // second reader, while input 6 is taken out for the panel before that division matters. For
    // model 20, output 7 stays under the panel and output 10 goes to reader 1: at two per reader,
    // 8 and 9 belong to reader 0. The same address can end differently by kind, as input 6 and
    // button 2 show against button 4.
    const Case cases[] = {
        {dkReader, 0, 3, 4, 4, P::UnderPanel, 0},
        // Q3(T), four inputs per reader: the common alarm sensor under the panel, the rest under reader 2.
        {dkIn, 4, 6, 2, 4, P::UnderPanel, 0},
        {dkIn, 4, 4, 2, 4, P::UnderReader, 1},
        {dkIn, 4, 5, 2, 4, P::UnderReader, 1},
        {dkIn, 4, 7, 2, 4, P::UnderReader, 1},
        {dkButton, 4, 2, 2, 4, P::Hidden, 0},
        {dkButton, 4, 4, 2, 4, P::UnderReader, 1},
        // VM3100NET with two readers and five inputs.
        {dkIn, 30, 5, 2, 5, P::UnderPanel, 0},
        {dkIn, 30, 6, 2, 5, P::UnderReader, 0},
        {dkIn, 30, 8, 2, 5, P::UnderReader, 1},
        {dkOut, 30, 1, 2, 5, P::UnderPanel, 0},
        {dkOut, 30, 3, 2, 5, P::UnderReader, 1},
        {dkButton, 30, 3, 2, 5, P::UnderReader, 0},
        // LORVANT: inputs under the panel, buttons nowhere, outputs two per reader.
        {dkIn, 20, 9, 4, 4, P::UnderPanel, 0},
        {dkButton, 21, 0, 4, 4, P::Hidden, 0},
        {dkOut, 20, 7, 4, 4, P::UnderPanel, 0},
        {dkOut, 20, 10, 4, 4, P::UnderReader, 1},
        {dkOut, 24, 5, 2, 4, P::UnderReader, 1},
        // Models 32-46: inputs and buttons after the others, extra outputs hidden.
        {dkIn, 40, 3, 2, 4, P::UnderPanelLate, 0},
        {dkOut, 40, 4, 2, 4, P::Hidden, 0},
        {dkOut, 14, 1, 0, 0, P::UnderPanel, 0},
        {dkOut, 6, 9, 0, 0, P::UnderReader, 0},
        {dkShleif, 8, 11, 0, 0, P::UnderPanel, 0},
        {9, 0, 0, 4, 4, P::Hidden, 0},
    };
    for (const Case &c : cases) {
        const TDevicePlace place = PlaceDevice(c.dtype, c.ptype, c.addr, c.nR, c.nI);
        EXPECT_EQ(place.kind, c.kind) << c.dtype << "/" << c.ptype << "/" << c.addr;
        if (c.kind == P::UnderReader) {
            EXPECT_EQ(place.reader, c.reader) << c.dtype << "/" << c.ptype << "/" << c.addr;
        }
    }
}

TEST(HardwareTree, BuildsFoldersPortsSubPanelsAndReaders)
{
    THardRows rows;
    // Controllers 1 and 2 share the text before the bar and must end up in one folder. Controller
    // 3 has nothing before its bar and controller 4 has no bar; both stay at the top level.
    rows.controllers = {{1, "Корпус 1|Вход", ckNC}, {2, "Корпус 1|Склад", ckVT}, {3, "|Без группы", ckLT},
                        {4, "Этаж", ckEthernet}};
    // The fifth value places a panel: 0 puts it straight under its controller, -2 under the second
    // port, 10 under panel 10. The -7 lies beyond the three ports, so panel 12 follows them under
    // the controller. Panel 13 names controller 99, which has no row, so it must not appear, nor
    // may its device 107. The two flags are checked below as ntInactive and ntSound.
    rows.panels = {{10, 1, "Q3", 4, 0, false, false}, {11, 4, "На втором порту", 0, -2, true, false},
                   {12, 4, "Ниже -3", 0, -7, false, true}, {13, 99, "Без контроллера", 0, 0, false, false},
                   {14, 1, "Плата реле", 6, 10, false, false}, {15, 1, "Модель 12", 12, 0, false, false}};
    // On panel 10, input 5 belongs to reader index 5 / 4 = 1. Input 41 gives index 10, which the
    // panel lacks, so it falls back to the last reader instead of being lost.
    rows.devices = {{100, 10, "Считыватель 1", dkReader, 0, false, false},
                    {101, 10, "Считыватель 2", dkReader, 1, false, false},
                    {102, 10, "Датчик тревоги", dkIn, 2, false, false},
                    {103, 10, "Датчик двери 2", dkIn, 5, false, false},
                    {104, 10, "Далёкий вход", dkIn, 41, false, false},
                    {105, 11, "Вход без считывателя", dkIn, 1, false, false},
                    {106, 14, "Выход 1", dkOut, 0, false, false},
                    {107, 13, "Чужой", dkReader, 0, false, false}};
    // Under a panel the readers come first, then its other devices, then the panels behind it. The
    // Ethernet controller shows its three ports even though just one holds a panel. Model 12 keeps
    // its node although it has no page.
    const QStringList expected = {
        "Корпус 1 #-1",
        "  Вход #1",
        "    Q3 #18",
        "      Считыватель 1 #29",
        "      Считыватель 2 #29",
        "        Датчик двери 2 #30",
        "        Далёкий вход #30", // reader 11 does not exist: the last reader
        "      Датчик тревоги #30",
        "      Плата реле #19",
        "        Выход 1 #31",
        "    Модель 12 #-1",
        "  Склад #6",
        "Без группы #5",
        "Этаж #3",
        "  RS-485 #15",
        "  RS-485 #16",
        "    На втором порту #18",
        "      Вход без считывателя #30", // no reader on the panel: under the panel
        "  RS-232 #17",
        "  Ниже -3 #18",
    };
    const std::vector<THardNode> tree = BuildHardTree(rows);
    EXPECT_EQ(dump(tree), expected);

    // A folder stands for no database row, hence pObject -1. A port has no row either, but its
    // pObject leads back to the owning controller, 4.
    const THardNode &folder = tree[0];
    EXPECT_EQ(folder.pObject, -1);
    EXPECT_EQ(folder.objectType, -3);
    EXPECT_TRUE(folder.types.testFlag(TNodeType::ntGroup));
    const THardNode &port2 = tree[2].children[1];
    EXPECT_EQ(port2.objectType, -16);
    EXPECT_EQ(port2.pObject, 4);
    const THardNode &inactive = port2.children[0];
    EXPECT_EQ(inactive.objectType, 4) << "a panel's object type is its controller's ID";
    EXPECT_TRUE(inactive.types.testFlag(TNodeType::ntInactive));
    EXPECT_TRUE(tree[2].children[3].types.testFlag(TNodeType::ntSound));
}

TEST(HardwareTree, SplitsControllerNamesAtTheFirstBar)
{
    EXPECT_EQ(SplitControllerName("A|B|C").group, "A");
    EXPECT_EQ(SplitControllerName("A|B|C").caption, "B|C");
    EXPECT_TRUE(SplitControllerName("|B").group.isEmpty());
    EXPECT_EQ(SplitControllerName("Без черты").caption, "Без черты");
    // The limit applies after the split: the group "A" and the bar do not count towards the 255
    // characters.
    EXPECT_EQ(SplitControllerName("A|" + QString(300, 'x')).caption.size(), 255);
}

TEST(HardwareTree, OffersTopLevelControllersOfMatchingKindsAsMoveTargets)
{
    THardRows rows;
    rows.controllers = {{1, "NC", ckNC}, {2, "VT", ckVT}, {3, "LT", ckLT}, {4, "Eth", ckEthernet},
                        {5, "Группа|VT внутри", ckVT}, {6, "NC 2", ckNC}};
    const std::vector<THardNode> tree = BuildHardTree(rows);
    // Collects controller IDs in tree order, so the expectations check the order of the targets
    // too.
    const auto ids = [&tree](int kind) {
        QList<int> result;
        for (const TMoveTarget &target : MoveTargets(tree, kind))
            result << target.controllerId;
        return result;
    };
    // Matching is not symmetric: a panel on ckNC may go to ckVT, but one on ckVT may not go to
    // ckNC. Controller 5 is of a matching kind yet is left out, because it sits inside a folder.
    // Only the kind is passed in, so the panel's present controller can be among the targets.
    EXPECT_EQ(ids(ckNC), (QList<int>{1, 2, 6}));
    EXPECT_EQ(ids(ckLT), (QList<int>{2, 3}));
    EXPECT_EQ(ids(ckVT), (QList<int>{2}));
    EXPECT_EQ(ids(ckEthernet), (QList<int>{4}));
}

TEST(HardwareKinds, PagesOfPanelModelsAndRefusals)
{
    EXPECT_EQ(PanelPage(12), -1);
    EXPECT_EQ(PanelPage(25), hpPanel);
    EXPECT_EQ(PanelPage(15), hpPanelGuardGSM);
    EXPECT_EQ(ControllerPage(ckWeight), 14);
    EXPECT_EQ(DevicePage(dkWeight), hpWeight);

    struct Case
    {
        int ptype, ctype;
        const char *refusal; // empty: accepted
    };
    // The answer depends on the pair, not on the model alone: 14 is refused on ckEthernet and
    // accepted on ckGSM. The guard texts differ as well, "такой вид панели ОПС" for 8 on ckGSM and
    // plain "панель ОПС" for 9 on ckLT.
    const Case cases[] = {
        {0, ckNC, ""},
        {30, ckGSM, "К данному типу контроллера невозможно подключить панель доступа!"},
        {8, ckGSM, "К данному типу контроллера невозможно подключить такой вид панели ОПС!"},
        {14, ckEthernet, "К данному типу контроллера невозможно подключить такой вид панели ОПС!"},
        {14, ckGSM, ""},
        {9, ckLT, "К данному типу контроллера невозможно подключить панель ОПС!"},
        {6, ckGSM, "К данному типу контроллера невозможно подключить плату реле!"},
        {11, ckNC, "К данному типу контроллера невозможно подключить Korvanel!"},
        {11, ckKR, ""},
        {16, ckVideo, "К данному типу контроллера невозможно подключить сканер!"},
        {17, ckITV, "К данному типу контроллера невозможно подключить видеоустройства!"},
        {7, ckITV, ""},
        {19, ckNC, "К данному типу контроллера невозможно подключить весовые устройства!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelRefusal(c.ptype, c.ctype), QString::fromUtf8(c.refusal)) << c.ptype << " on " << c.ctype;

    // With a GSM controller only the GSM guard panel; with a portable reader's base only Korvanel.
    QStringList gsm, kr;
    // Both kinds are asked about the same names, so a name that reaches neither list, such as
    // ActionPanelOuts, is thereby checked as disabled for both.
    for (const char *action : {"ActionPanel", "ActionPanelGuard", "ActionPanelGSMN12", "ActionPanelN12",
                               "ActionKorvanel", "ActionScanerBarcode", "ActionPanelOuts"}) {
        if (PanelActionEnabled(action, ckGSM))
            gsm << action;
        if (PanelActionEnabled(action, ckKR))
            kr << action;
    }
    EXPECT_EQ(gsm, (QStringList{"ActionPanelGuard", "ActionPanelGSMN12"}));
    EXPECT_EQ(kr, (QStringList{"ActionKorvanel"}));
}
