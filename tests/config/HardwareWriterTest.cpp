/*
 * Runs the hardware writer against a test database and reads the tables back with SQL, so the
 * checks rest on stored rows and not only on return values. Tests add controllers first, since a
 * panel needs a controller ID, and a device or a zone link needs a panel. Refusals come back as
 * text, an empty optional or false, while database errors arrive as EFBError. Several tests
 * install triggers that make a write fail, to show that a panel is added or moved as a whole.
 */
#include "DMTablesFixture.h"
#include "HardwareKinds.h"
#include "HardwareWriter.h"
#include "PanelDevices.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "EFBError.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a writer over the fixture's database, with one SYSTEMS row already present. The
// helpers shorten the usual steps: reading one number, adding a controller, and making a table
// refuse rows.
class HardwareWriterTest : public DMTablesFixture
{
protected:
    void SetUp() override
    {
        DMTablesFixture::SetUp();
        // The 3 in PAR5 comes back in the tests as the key format: plans are built with
        // PanelDevicePlan(ptype, 3), and a hand-added reader is expected to have PAR3 equal to 3.
        db.run({"INSERT INTO SYSTEMS (ID, NAME, PAR5) VALUES (1, 'Объект', 3)"});
        writer = std::make_unique<THardwareWriter>(dm, *tables);
    }
    void TearDown() override
    {
        // The writer was built from dm and *tables, so it goes before the base class takes its
        // turn.
        writer.reset();
        DMTablesFixture::TearDown();
    }
    // Also reads single numbers such as PAR3 or ADDR, not just counts. toInt() gives 0 for a value
    // that is not a number.
    int count(const QString &sql) { return db.scalar(sql).toInt(); }
    // Use it only for kinds that AddController accepts: the optional is dereferenced unchecked,
    // and kinds 8 and 14 return it empty.
    int controller(int ctype) { return *writer->AddController(ctype); }
    // A database that refuses every row of the table from now on.
    void refuseRows(const QString &table)
    {
        // An exception name can exist only once in a database, so a test either calls this once or
        // creates E_REFUSED itself. arg() fills in both places of %1, the trigger's name and its
        // table.
        db.run({"CREATE EXCEPTION E_REFUSED 'refused'",
                QStringLiteral("CREATE TRIGGER REFUSE_%1 FOR %1 BEFORE INSERT OR UPDATE AS BEGIN "
                               "EXCEPTION E_REFUSED; END").arg(table)});
    }

    std::unique_ptr<THardwareWriter> writer;
};

} // namespace

TEST_F(HardwareWriterTest, AddsEveryControllerKindWithItsNameAndValues)
{
    struct Case
    {
        int ctype;
        const char *row; // NAME|CTYPE|PAR4|PAR9|PAR2
    };
    const Case cases[] = {
        {ckNC, "Контроллер сети|0|0|5000|300"},       {ckEthernet, "Контроллер сети|2|0|5000|300"},
        {ckGX5, "Контроллер сети|6|0|5000|300"},      {ckKR, "GX-KR-PU|7|0|1|300"},
        {ckWeight, "Весовой контроллер|13|0|1|300"},  {ckITV, "Система ITV|10|0|5000|300"},
        {ckBarcode, "Контроллер штрих-кода|11|0|5000|300"}, {ckVideo, "Видеосистема|12|0|5000|300"},
        {ckOrion, "ПИ|1|0|5000|300"},
    };
    for (const Case &c : cases) {
        const int id = controller(c.ctype);
        // A row is compared as one string with its columns joined by bars, so the SELECT must list
        // them in the order given at Case::row. PAR9 is the value that varies by kind: 1 for ckKR
        // and ckWeight, 5000 for the others here.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT NAME, CTYPE, PAR4, PAR9, PAR2 FROM CONTROLS WHERE ID = %1").arg(id)),
                  QStringList{QString::fromUtf8(c.row)});
    }
    // The loop above has already added controllers, so the refused kinds are checked against this
    // count and not against zero.
    const int before = count("SELECT COUNT(*) FROM CONTROLS");
    EXPECT_FALSE(writer->AddController(8).has_value());
    EXPECT_FALSE(writer->AddController(14).has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTROLS"), before);
}

TEST_F(HardwareWriterTest, AddsEachPanelModelWithItsDevicesAndLinks)
{
    struct Case
    {
        int ptype, ctype;
        const char *panel; // NAME|ADDR|PAR2
    };
    const Case cases[] = {
        {0, ckNC, "Панель доступа|0|180"},  {4, ckVT, "Панель доступа|0|180"}, {20, ckLT, "Панель доступа|0|180"},
        {24, ckLT, "Панель доступа|0|180"}, {30, ckVT, "Панель доступа|0|180"}, {10, ckGX5, "Панель доступа|0|180"},
        {14, ckGSM, "Панель ОПС|0|180"},    {7, ckITV, "Видеоплата|0|180"},     {11, ckKR, "Korvanel|1|10"},
        {16, ckBarcode, "Сканер штрих-кода|1|180"}, {19, ckWeight, "Весоизмеритель|0|180"},
    };
    for (const Case &c : cases) {
        // A new controller for each case keeps panels of earlier cases off it, so the expected
        // address does not depend on the order of the table.
        const int ctrl = controller(c.ctype);
        const THardwareWriter::TAdded added = writer->AddPanel(c.ptype, ctrl, 0, {});
        // ASSERT and not EXPECT, because the queries below need a valid added.id; a refusal here
        // ends the whole test.
        ASSERT_TRUE(added.refusal.isEmpty()) << c.ptype << ": " << added.refusal.toStdString();
        EXPECT_EQ(db.rows(QStringLiteral("SELECT NAME, ADDR, PAR2 FROM PANELS WHERE ID = %1").arg(added.id)),
                  QStringList{QString::fromUtf8(c.panel)})
            << c.ptype;
        // The rows are the model's plan, in its order, with the model's times.
        const QList<TPlannedDevice> plan = PanelDevicePlan(c.ptype, 3);
        QStringList expected;
        int links = 0;
        const TDeviceTimes times = DeviceTimesOfModel(c.ptype);
        // Name, kind, address and key format come from the planned device, while PAR21 and PAR30
        // are the same for all devices of a model. Links are only totalled here, for the count
        // further down.
        for (const TPlannedDevice &device : plan) {
            expected << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(device.name).arg(device.dtype).arg(device.addr).arg(device.keyFormat)
                            .arg(times.par21).arg(times.par30);
            links += int(device.links.size());
        }
        // ORDER BY ID stands for the order of insertion, which is how the plan's order gets
        // checked.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT NAME, DTYPE, ADDR, PAR3, PAR21, PAR30 FROM PDEVICES "
                                         "WHERE PPANEL = %1 ORDER BY ID").arg(added.id)),
                  expected)
            << c.ptype;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PCDEVS L JOIN PDEVICES D ON D.ID = L.PDEVICE "
                                       "WHERE D.PPANEL = %1 AND L.CTYPE = 0").arg(added.id)),
                  links);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PDEVICES WHERE PAR40 <> 0"), 0) << "PAR40 is the server's";
    // A Q5 panel's link from its second reader to its door sensor, by name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PCDEVS L JOIN PDEVICES R ON R.ID = L.PDEVICE "
                    "JOIN PDEVICES S ON S.ID = L.PCDEVICE JOIN PANELS P ON P.ID = R.PPANEL "
                    "WHERE P.PTYPE = 0 AND R.ADDR = 1 AND R.DTYPE = 1 AND S.ADDR = 5 AND S.DTYPE = 2 AND L.MODE = 8"),
              1);
}

TEST_F(HardwareWriterTest, AnnouncesOnceForEachTableAPanelWrites)
{
    const int ctrl = controller(ckNC);
    // Taken after the controller is added, so events caused by that step stay out of the
    // difference.
    const int before = count("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 5");
    // Model 0 brings many device and link rows, yet the difference must be 4: one event per table,
    // not per row.
    writer->AddPanel(0, ctrl, 0, {});
    EXPECT_EQ(count("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 5") - before, 4)
        << "PANELS, PDEVICES, PCDEVS and CONTROLS";
}

TEST_F(HardwareWriterTest, RefusedPanelsWriteNothing)
{
    // Two kinds separate two reasons for refusal. ckGSM rejects model 0 outright, while ckNC does
    // take models 6 and 8, so there the refusal can only come from the lack of an access panel.
    const int gsm = controller(ckGSM), nc = controller(ckNC);
    EXPECT_EQ(writer->AddPanel(0, gsm, 0, {}).refusal,
              "К данному типу контроллера невозможно подключить панель доступа!");
    EXPECT_EQ(writer->AddPanel(6, nc, 0, {}).refusal, "Для добавления платы реле создайте панель доступа!");
    // The braces hold a panel's ID, its model and the access panel it stands behind; model -1 with
    // ID 0 means no panel at all.
    EXPECT_EQ(writer->AddPanel(8, nc, 0, {0, -1, 0}).refusal, "Для добавления панели ОПС создайте панель доступа!");
    // A guard panel is not an access panel to stand behind.
    EXPECT_EQ(writer->AddPanel(6, nc, 0, {5, 8, 0}).refusal, "Для добавления платы реле создайте панель доступа!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PANELS WHERE ID > 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PDEVICES WHERE ID > 0"), 0);
}

TEST_F(HardwareWriterTest, PlacesPanelsOnPortsAndBehindAccessPanels)
{
    const int eth = controller(ckEthernet), nc = controller(ckNC);
    const int third = writer->AddPanel(0, eth, 2, {}).id;
    const int first = writer->AddPanel(30, controller(ckVT), 0, {}).id;
    // PAR3 holds the port as -(port + 1): port 2 becomes -3 and port 0 becomes -1. The shift keeps
    // port 0 apart from the plain 0 stored for a controller without ports, as for the ckVT panel
    // below.
    EXPECT_EQ(count(QStringLiteral("SELECT PAR3 FROM PANELS WHERE ID = %1").arg(third)), -3);
    EXPECT_EQ(count(QStringLiteral("SELECT PAR3 FROM PANELS WHERE ID = %1").arg(first)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT PAR3 FROM PANELS WHERE ID = %1").arg(writer->AddPanel(2, eth, 0, {}).id)),
              -1);

    const int access = writer->AddPanel(1, nc, 0, {}).id;
    const int relay = writer->AddPanel(6, nc, 0, {access, 1, 0}).id;
    // From a sub-panel's own access panel: the guard panel stands behind the same access panel.
    const int guard = writer->AddPanel(9, nc, 0, {relay, 6, access}).id;
    EXPECT_EQ(guard, 0) << "a relay board is no access panel";
    const int guard2 = writer->AddPanel(9, nc, 0, {access, 1, 0}).id;
    // A positive PAR3 is the ID of the access panel in front, so the sign alone tells a sub-panel
    // from a panel on a port.
    EXPECT_EQ(count(QStringLiteral("SELECT PAR3 FROM PANELS WHERE ID = %1").arg(relay)), access);
    EXPECT_EQ(count(QStringLiteral("SELECT PAR3 FROM PANELS WHERE ID = %1").arg(guard2)), access);
}

TEST_F(HardwareWriterTest, APanelIsWrittenWholeOrNotAtAll)
{
    const int ctrl = controller(ckNC);
    // Links refer to devices by ID, so the refusal can come when the panel and its devices are
    // already written. Both counts must still be 0 afterwards, which shows that the whole addition
    // is undone.
    refuseRows("PCDEVS");
    EXPECT_THROW(writer->AddPanel(0, ctrl, 0, {}), EFBError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PANELS WHERE ID > 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PDEVICES WHERE ID > 0"), 0);
}

TEST_F(HardwareWriterTest, AHandAddedDeviceTakesTheFirstFreePortOfItsKind)
{
    const int panel = writer->AddPanel(4, controller(ckNC), 0, {}).id; // readers at 0 and 1, outputs 0..2
    const int reader = writer->AddDevice(panel, dkReader);
    // The panel's readers use 0 and 1, so the new one gets address 2; the other values are DTYPE
    // 1, key format 3 and PAR21 26.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT NAME, DTYPE, ADDR, PAR3, PAR21 FROM PDEVICES WHERE ID = %1").arg(reader)),
              QStringList{QStringLiteral("%1|1|2|3|26").arg(GetDeviceTypeName(CommonLibID(), dkReader))});
    // Leaves outputs 0 and 2. The next one must fill the gap at 1, and the one after it goes to 3,
    // past the end.
    db.run({QStringLiteral("DELETE FROM PDEVICES WHERE PPANEL = %1 AND DTYPE = 3 AND ADDR = 1").arg(panel)});
    const int output = writer->AddDevice(panel, dkOut);
    EXPECT_EQ(count(QStringLiteral("SELECT ADDR FROM PDEVICES WHERE ID = %1").arg(output)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT ADDR FROM PDEVICES WHERE ID = %1").arg(writer->AddDevice(panel, dkOut))), 3);
    // Counts pairs of kind and address used more than once. An address may repeat between kinds,
    // since a reader 1 and an output 1 are different ports.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DTYPE, ADDR FROM PDEVICES WHERE PPANEL = %1 "
                                   "GROUP BY DTYPE, ADDR HAVING COUNT(*) > 1)").arg(panel)),
              0);
}

TEST_F(HardwareWriterTest, MovingAPanelTakesThePanelsBehindItAlong)
{
    const int from = controller(ckNC), to = controller(ckVT), other = controller(ckEthernet);
    const int access = writer->AddPanel(0, from, 0, {}).id;
    const int relay = writer->AddPanel(6, from, 0, {access, 0, 0}).id;
    const int guard = writer->AddPanel(8, from, 0, {access, 0, 0}).id;
    // On the same controller but not behind the access panel, so it must not move with the others.
    const int stays = writer->AddPanel(0, from, 0, {}).id;

    EXPECT_FALSE(writer->MovePanel(access, other)) << "an Ethernet controller takes no panel of a serial one";
    // Moving to the controller it already has reports false, as nothing changes.
    EXPECT_FALSE(writer->MovePanel(access, from));
    EXPECT_TRUE(writer->MovePanel(access, to));
    // IDs grow in order of creation, so the rows read access, relay, guard, stays: the first three
    // on the new controller, the last on the old one.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ID, PCONTROLLER FROM PANELS WHERE ID > 0 ORDER BY ID")),
              (QStringList{QStringLiteral("%1|%2").arg(access).arg(to), QStringLiteral("%1|%2").arg(relay).arg(to),
                           QStringLiteral("%1|%2").arg(guard).arg(to), QStringLiteral("%1|%2").arg(stays).arg(from)}));

    // A failure half-way leaves every panel where it was.
    db.run({"CREATE EXCEPTION E_REFUSED 'refused'",
            QStringLiteral("CREATE TRIGGER REFUSE_GUARD FOR PANELS BEFORE UPDATE AS BEGIN "
                           "IF (NEW.ID = %1) THEN EXCEPTION E_REFUSED; END").arg(guard)});
    // The trigger rejects only the guard panel's row, so other panels of the group may be updated
    // before it fails. The target is a kind the move accepts, which leaves the trigger as the
    // cause, and all 3 panels must still be on the earlier controller.
    EXPECT_THROW(writer->MovePanel(access, controller(ckVT)), EFBError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PANELS WHERE PCONTROLLER = %1").arg(to)), 3);
}

TEST_F(HardwareWriterTest, KeepsOneZoneLinkPerDeviceAndClearsIt)
{
    // Access zones and guard zones live in separate tables, so AccessIn and AccessOut take 7 or 8
    // and Guard takes 9.
    db.run({"INSERT INTO AZONES (ID, NAME) VALUES (7, 'Холл')", "INSERT INTO AZONES (ID, NAME) VALUES (8, 'Склад')",
            "INSERT INTO GZONES (ID, NAME) VALUES (9, 'Периметр')"});
    const int panel = writer->AddPanel(0, controller(ckNC), 0, {}).id;
    const int reader = count(QStringLiteral("SELECT MIN(ID) FROM PDEVICES WHERE PPANEL = %1 AND DTYPE = 1").arg(panel));
    const int input = count(QStringLiteral("SELECT MIN(ID) FROM PDEVICES WHERE PPANEL = %1 AND DTYPE = 2").arg(panel));
    using W = THardwareWriter;

    EXPECT_TRUE(writer->SetZone(W::AccessIn, reader, 7));
    EXPECT_FALSE(writer->SetZone(W::AccessIn, reader, 7)) << "the zone it has changes nothing";
    EXPECT_TRUE(writer->SetZone(W::AccessIn, reader, 8));
    EXPECT_TRUE(writer->SetZone(W::AccessOut, reader, 7));
    EXPECT_TRUE(writer->SetZone(W::Guard, input, 9));
    // One row with 8 shows that the second SetZone replaced zone 7 instead of adding a link. The
    // AccessOut link to 7 does not appear, so the two directions are stored apart.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PAZONE FROM AZIDEVS WHERE PDEVICE = %1").arg(reader)), QStringList{"8"});
    EXPECT_EQ(writer->ZoneOf(W::AccessOut, reader), 7);
    EXPECT_EQ(writer->ZoneOf(W::Guard, input), 9);

    EXPECT_TRUE(writer->ClearZone(W::AccessIn, reader));
    // The result tells whether a link was removed, so clearing twice gives true and then false.
    EXPECT_FALSE(writer->ClearZone(W::AccessIn, reader));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AZIDEVS WHERE PDEVICE = %1").arg(reader)), 0);
    EXPECT_EQ(writer->ZoneOf(W::AccessOut, reader), 7) << "the other direction stays";
}
