// The columns' display and entry converters, bound to the data module's
// datasets on a real database: every family shows a stored value and reads
// the shown text back to the same value.
#include "DMTablesFixture.h"

#include "ColumnDisplay.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommaText.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "EInputError.h"
#include "DataSet.h"
#include "DemoSite.h"
#include "PasswordHash.h"
#include "TemplateDatabase.h"

namespace {

// Checks the conversion between stored column values and the text an operator reads and types,
// with the datasets of the data module on a database filled by each test. Most tests fetch a field
// in an unposted insert row, give it a value or a text, and compare the other side of the
// conversion. Tests of lookup and calculated columns write their rows with SQL first and then open
// the datasets, masters before details. Expected words come from the same name functions the
// program uses wherever the wording itself is not under test. The last test needs no data module:
// it compares the permitted ranges with what the demo site stores.
class ColumnDisplay : public DMTablesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up creates the tables object used below, so it has to run first.
        DMTablesFixture::SetUp();
        // Both rows are written before their datasets open, so each master stands on a row when a
        // detail is put into insert. Controller 1 is also the parent of the panels that later
        // tests add.
        db.run({"INSERT INTO CONTROLS (ID, NAME) VALUES (1, 'C')", "INSERT INTO WGRAPHS (ID, NAME) VALUES (1, 'G')"});
        for (TFTable *master : {tables->TableControllers, tables->TableWorkGraphics})
            master->open();
    }
    // The dataset open and in insert, so that fields take values.
    Field *field(TFTable *table, const char *name)
    {
        // The dataset is opened on first use and stays open, so a test can go through many tables
        // without preparing each of them.
        if (!table->isActive())
            table->open();
        // A row already being inserted is kept. Two fields fetched one after the other therefore
        // belong to the same row, which the tests rely on when one column's display depends on
        // another, such as K on KTYPE. Nothing here posts the row.
        if (table->state() != DataSetState::Insert)
            table->insert();
        return table->fieldByName(name);
    }
};

// Each case runs both ways: the stored value must give the shown text, and that text alone must
// give the stored value back.
TEST_F(ColumnDisplay, EveryFamilyRoundTrips)
{
    // The fraction is written with a decimal comma, which is both what the column shows and what
    // it must accept.
    const QString half = QStringLiteral("0,5");
    struct Case
    {
        TFTable *table;
        const char *field;
        // A variant, because the columns under test hold integers, letters and times.
        QVariant stored;
        QString shown;
    };
    // Some of the numbers traced: day 1 is 1 January of year 1, so 365 is 31.12 and 730120 is
    // 01.01.2000. 3723000 ms is 3600 + 120 + 3 seconds, or 01:02:03, while RES3 counts seconds, so
    // 90 is 0:01:30. PAR1 holds thousandths: 500 is 0,5. The IP address keeps its first octet in
    // the lowest byte: 192 + 168·256 + 1·65536 + 20·16777216 = 335653056. Hot keys join a modifier
    // bit to a key code: 0x4000 with 0x74 is Ctrl+F5.
    const QList<Case> cases = {
        {tables->TableKeys, "KTYPE", 2, GetKeyTypeName(CommonLibID(), 2)},
        {tables->TableKeys, "STOPCARD", "T", GetNoYesW(true)},
        {tables->TableKeys, "STOPCARD", "F", GetNoYesW(false)},
        {tables->TableWDecNames, "RES3", 1, GetNoYesW(true)},
        {tables->TableWDecNames, "RES3", 0, GetNoYesW(false)},
        {tables->TableWGDates, "DFROM", 730120, "01.01.2000"},
        {tables->TableHolidays, "D", 1, "01.01"},
        {tables->TableHolidays, "D", 365, "31.12"},
        {tables->TableHolidays, "D", GetDayNumber(QDate(2028, 2, 29)), "29.02.2028"},
        {tables->TableObjectGroups, "RES4", 3723000, "01:02:03"},
        {tables->TableObjectGroups, "RES3", 90, "0:01:30"},
        {tables->TableRepls, "TFROM1", QTime(8, 30), "08:30:00"},
        {tables->TableSystems, "PAR1", 500, half},
        {tables->TableSystems, "PAR1", 60000, "60"},
        {tables->TableControllers, "PAR6", 335653056, "192.168.1.20"},
        {tables->TablePanels, "ADDR", 10, "0A"},
        {tables->TablePanels, "ADDR", 31, "1F"},
        {tables->TableCards, "N", 17, "17"},
        {tables->TableActions, "PAR5", 0x4000 | 0x74, "Ctrl+F5"},
        {tables->TableActions, "PAR5", 0x2000 | 0x70, "Shift+F1"},
        {tables->TableActions, "PAR5", 0x8000 | 'Z', "Alt+Z"},
        {tables->TableActions, "PAR5", 0x7B, "F12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.shown.toStdString());
        // Cases on one table share its insert row, so each case overwrites what the one before
        // left there.
        Field *f = field(c.table, c.field);
        f->setValue(c.stored);
        EXPECT_EQ(f->displayText(), c.shown);
        // Without the clear, a setText that did nothing would pass, because the value set above
        // would still be there.
        f->clear();
        f->setText(c.shown);
        // Compared as text, since the field may hold the value in another variant type than the
        // case does.
        EXPECT_EQ(f->value().toString(), c.stored.toString());
    }
    // Codes shown by their names line up as text; numbers stay right.
    EXPECT_EQ(field(tables->TableKeys, "KTYPE")->alignment(), Qt::AlignLeft);
    // RES3 stores 0 or 1 but shows a word, so its alignment follows what is shown and not the
    // stored type.
    EXPECT_EQ(field(tables->TableWDecNames, "RES3")->alignment(), Qt::AlignLeft);
    EXPECT_EQ(field(tables->TableActions, "PAR5")->alignment(), Qt::AlignLeft);
    EXPECT_EQ(field(tables->TableCards, "N")->alignment(), Qt::AlignRight);
}

// Typing nothing must put the column's default in place of the earlier value, not leave that value
// or a null.
TEST_F(ColumnDisplay, EmptyEntryRestoresTheDefault)
{
    const QList<std::pair<TFTable *, const char *>> cases = {
        {tables->TableKeys, "STOPCARD"}, {tables->TableSystems, "PAR1"}, {tables->TableSystems, "PAR2"},
        {tables->TableMakets, "X"},      {tables->TablePanels, "ADDR"},
    };
    // Matched to the cases by position, so both lists must change together. These are stored
    // values: PAR1 returns to 500, which it would show as 0,5.
    const QStringList defaults = {"F", "500", "0", "10", "0"};
    for (int i = 0; i < cases.size(); ++i) {
        Field *f = field(cases[i].first, cases[i].second);
        // 7 is none of the defaults, so a field that merely kept its value would fail.
        f->setValue(7);
        f->setText("");
        EXPECT_EQ(f->value().toString(), defaults[i]) << cases[i].second;
    }
}

TEST_F(ColumnDisplay, EntryEdgeCases)
{
    Field *flag = field(tables->TableKeys, "STOPCARD");
    flag->setText(GetNoYesW(true).toUpper());
    EXPECT_EQ(flag->value().toString(), "T") << "the yes text in any case";
    // A word that is neither yes nor no counts as no and raises nothing, unlike the unknown key
    // type below.
    flag->setText("perhaps");
    EXPECT_EQ(flag->value().toString(), "F");

    Field *type = field(tables->TableKeys, "KTYPE");
    // A known code is set first, so the checks after the refused and the empty entry can tell that
    // it was kept.
    type->setValue(3);
    EXPECT_THROW(type->setText("no such format"), EInputError) << "an unknown name is told";
    EXPECT_EQ(type->asInteger(), 3) << "an unknown name keeps the code";
    type->setText(QString());
    EXPECT_EQ(type->asInteger(), 3) << "an empty name leaves the code";

    Field *thousandths = field(tables->TableSystems, "PAR3");
    // 0,0125 is 12.5 thousandths; rounding halves upwards would give 13.
    thousandths->setText(QStringLiteral("0,0125"));
    EXPECT_EQ(thousandths->asInteger(), 12) << "halves go to the even neighbour";

    // An IP address: no address is no 0.0.0.0 taken in silence.
    Field *ip = field(tables->TablePanels, "PAR6");
    ip->setText(QStringLiteral("192.168.1.20"));
    const QVariant address = ip->value();
    // One octet above 255, one address with only three octets, and one that is no number at all.
    for (const char *impossible : {"999.1.1.1", "192.168.1", "адрес"})
        EXPECT_THROW(ip->setText(QString::fromUtf8(impossible)), EInputError) << impossible;
    EXPECT_EQ(ip->value(), address) << "a refused address leaves the one before";
    ip->setText(QStringLiteral("0.0.0.0"));
    EXPECT_EQ(ip->asInteger(), 0);

    // Typing mistakes, told to the operator in his words.
    EXPECT_THROW(field(tables->TableWGDates, "DFROM")->setText("31.02.2020"), EInputError);
    // A date typed without a year is taken in year 1, which is not a leap year. With its year, as
    // in 29.02.2028 above, the day is accepted.
    EXPECT_THROW(field(tables->TableHolidays, "D")->setText("29.02"), EInputError) << "year 1 has no 29 February";
    EXPECT_THROW(field(tables->TableActions, "PAR5")->setText("Ctrl+Home"), EInputError) << "no hot key";
    // Caught by hand because the message matters as well as the type. Only its beginning is
    // compared, with the column's title and the typed text, so whatever follows may change freely.
    try {
        field(tables->TableObjectGroups, "RES4")->setText("25:99");
        ADD_FAILURE() << "an impossible time is taken";
    } catch (const EInputError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Поле «Допуск: Меньше на»: «25:99» — такого времени нет.")))
            << error.message().toStdString();
    }
}

// The key type in the same row decides the notation: under type 2 the text 4660 is read as
// decimal, and under type 0 the same number is shown in hexadecimal, 0x1234.
TEST_F(ColumnDisplay, KeyNumbersFollowTheRowsKeyType)
{
    Field *number = field(tables->TableKeys, "K");
    tables->TableKeys->fieldByName("KTYPE")->setValue(2);
    number->setText("4660");
    EXPECT_EQ(number->asLargeInt(), 4660);
    // Only the type changes here. K keeps its number, so the new text shows that the type is
    // looked up at display time.
    tables->TableKeys->fieldByName("KTYPE")->setValue(0);
    EXPECT_EQ(number->displayText(), "1234");
}

TEST_F(ColumnDisplay, SecretsAreMasked)
{
    TFTable &cardKeys = *tables->TableCardKeys;
    // The key and the card are written before the CKEYS row that refers to them.
    db.run({"INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')", "INSERT INTO KEYS (ID, K, KTYPE) VALUES (1, 1, 0)",
            "INSERT INTO CARDS (ID, NAME1) VALUES (1, 'Petrov')",
            "INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PMAKET, PIN) VALUES (1, 1, 0, 0, 0, 4321)"});
    // The owners are opened first because the card keys follow the current owner; the only card is
    // the current row.
    tables->TableCards->open();
    cardKeys.open();
    ASSERT_FALSE(cardKeys.isEmpty()) << "the keys of the current owner";
    Field *pin = cardKeys.fieldByName("PIN");
    // 0x2022 is the bullet character; the PIN 4321 is expected as four of them.
    EXPECT_EQ(pin->displayText(), QString(4, QChar(0x2022)));
    EXPECT_EQ(cardKeys.fieldByName("LCARDTYPE")->asString(), GetCardTypeName(0));
    // The same field object changes its text with the state of the dataset: masked while browsing,
    // readable in edit. The cancel below drops the edit without writing anything.
    cardKeys.edit();
    EXPECT_EQ(pin->displayText(), "4321") << "the digits while the row is edited";
    cardKeys.cancel();

    Field *password = field(tables->TableUsers, "PASSWRD");
    // The typed password becomes a hash as soon as the text is set. No post is needed, and the
    // field never returns the plain text afterwards.
    password->setText("s3cret");
    EXPECT_TRUE(IsPasswordHash(password->asString()));
    EXPECT_TRUE(VerifyPassword(password->asString(), "s3cret"));
    EXPECT_FALSE(password->displayText().contains("argon")) << "never shown";
}

// Panels of three models: a controller panel (quantum 0.2 s), one with named
// inputs, and an expansion board on the latter that names ports after it.
TEST_F(ColumnDisplay, DeviceColumnsFollowThePanelModel)
{
    // Panel 3 names panel 2 in its PAR3, and this is how its ports find the names of the other
    // model.
    db.run({"INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE) VALUES (1, 1, 'Q5', 0)",
            "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE) VALUES (2, 1, 'VM', 30)",
            "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR3) VALUES (3, 1, 'N12', 8, 2)"});
    struct Case
    {
        int panel;
        int deviceType;
        const char *field;
        int stored;
        QString shown;
    };
    // ADDR counts from zero, so 0 shows as port 1 on a panel without named inputs. PAR11 is one
    // higher than the port, because its 0 means none: ADDR 3 and PAR11 4 are both EXIT1. The delay
    // 25 shows as 4,8, which is (25 − 1) · 0,2 s.
    const QList<Case> cases = {
        {1, 7, "ADDR", 0, "1"},
        {2, 2, "ADDR", 3, "EXIT1"},
        {3, 2, "ADDR", 5, "DOOR1"},
        {2, 2, "PAR11", 4, "EXIT1"},
        {1, 1, "PAR21", 25, QStringLiteral("4,8")},
        {2, 1, "PAR30", 6, QStringLiteral("5,0")},
    };
    TFTable &devices = *tables->TableFPanelDevices;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.shown.toStdString());
        Field *f = field(&devices, c.field);
        // Panel and device type must be in the row before the value is shown or read, since the
        // conversion depends on both. All cases share one insert row, so each sets the two again.
        devices.fieldByName("PPANEL")->setValue(c.panel);
        devices.fieldByName("DTYPE")->setValue(c.deviceType);
        f->setValue(c.stored);
        EXPECT_EQ(f->displayText(), c.shown);
        f->clear();
        f->setText(c.shown);
        EXPECT_EQ(f->asInteger(), c.stored);
    }
    Field *exitPort = field(&devices, "PAR11");
    // Zero is no port at all and shows the word for no.
    exitPort->setValue(0);
    EXPECT_EQ(exitPort->displayText(), GetNoYesW(false));

    Field *identity = field(tables->TableFPanels, "PAR11");
    tables->TableFPanels->fieldByName("PTYPE")->setValue(11);
    // Sixteen hexadecimal digits fill two 32-bit columns: the first eight go to PAR11 and the last
    // eight to PAR12. The display joins them again in capitals.
    identity->setText("0123456789abcdef");
    EXPECT_EQ(identity->asInteger(), 0x01234567);
    // 0x89ABCDEF is above the largest signed 32-bit integer, so it is compared as unsigned.
    EXPECT_EQ(quint32(tables->TableFPanels->fieldByName("PAR12")->asInteger()), 0x89ABCDEFu);
    EXPECT_EQ(identity->displayText(), "0123456789ABCDEF");
}

TEST_F(ColumnDisplay, CalculatedColumnsOfTheJournalAndTheOwners)
{
    TJournalEvent row;
    row.event = 5;
    row.commentType = 6;
    row.comment = "text";
    // A fixed moment in whole seconds lets the calculated date and time be compared exactly.
    row.moment = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30));
    // Written before the query opens, so the opening already reads this row.
    dm.AddEvent(row);
    tables->QueryEvents->open();
    ASSERT_FALSE(tables->QueryEvents->isEmpty());
    EXPECT_EQ(tables->QueryEvents->fieldValue("CDATETIME").toDateTime(), row.moment);
    EXPECT_EQ(tables->QueryEvents->fieldByName("CEVENT")->asString(), GetEventNameW(5));
    int commentType = 6;
    EXPECT_EQ(tables->QueryEvents->fieldByName("CCOMMENT")->asString(), GetCommentText(5, commentType, "text"));

    db.run({"INSERT INTO CARDS (ID, NAME1, NAME2, NAME3, DPHOTO) VALUES (1, 'Petrov', 'Ivan', 'Sergeevich', "
            "'2024-03-01 10:00:00')"});
    tables->TableCards->open();
    // Three shortenings of one name: surname with two initials, surname and first name with one
    // initial, and the latter without the surname.
    EXPECT_EQ(tables->TableCards->fieldByName("CFIPOP")->asString(), "Petrov I. S.");
    EXPECT_EQ(tables->TableCards->fieldByName("CFIOP")->asString(), "Petrov Ivan S.");
    EXPECT_EQ(tables->TableCards->fieldByName("CIOP")->asString(), "Ivan S.");
    const QString stamp = tables->TableCards->fieldByName("CDPHOTO")->asString();
    EXPECT_TRUE(stamp.startsWith("1/"));
    db.run({"UPDATE CARDS SET DPHOTO = '2024-03-01 10:00:01' WHERE ID = 1"});
    // The update went past the dataset, so the row must be read again before the stamp can change.
    tables->TableCards->refresh();
    EXPECT_NE(tables->TableCards->fieldByName("CDPHOTO")->asString(), stamp) << "a second later is a new stamp";
}

// The arming and disarming PINs add the system's offsets as the panels do: 16-bit sums.
TEST_F(ColumnDisplay, ArmingPinsAddTheSystemOffsets)
{
    // With the PIN 4321 the offset 100 gives 4421. The offset 65535 gives 69856, less 65536 is
    // 4320, so it works as minus one.
    db.run({"INSERT INTO SYSTEMS (ID, NAME, PAR6, PAR7) VALUES (1, 'S', 100, 65535)",
            "INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')", "INSERT INTO KEYS (ID, K, KTYPE) VALUES (1, 1, 0)",
            "INSERT INTO KEYS (ID, K, KTYPE) VALUES (2, 2, 0)", "INSERT INTO CARDS (ID, NAME1) VALUES (1, 'Petrov')",
            "INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PMAKET, PIN) VALUES (1, 1, 0, 0, 0, 4321)",
            "INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PMAKET, PIN) VALUES (2, 1, 0, 0, 0, 0)"});
    TFTable &keys = *tables->TableFCardKeys;
    keys.open();
    ASSERT_TRUE(keys.locate("PKEY", 1));
    EXPECT_EQ(keys.fieldByName("CGPIN1")->asInteger(), 4421);
    EXPECT_EQ(keys.fieldByName("CGPIN2")->asInteger(), 4320) << "wraps at 65536";
    EXPECT_EQ(keys.fieldByName("CGPIN1")->displayText(), QString(4, QChar(0x2022)));
    // This key's PIN is 0, which counts as no PIN: the sum must be null and not the bare offset
    // 100.
    ASSERT_TRUE(keys.locate("PKEY", 2));
    EXPECT_TRUE(keys.fieldByName("CGPIN1")->isNull()) << "a key without a PIN has none";
}

TEST_F(ColumnDisplay, SchedulesShowTheirTimeZonesName)
{
    db.run({"INSERT INTO TZONES (ID, NAME) VALUES (5, 'Рабочее время')", "INSERT INTO TZONES (ID, NAME) VALUES (6, '')",
            "INSERT INTO OGROUPS (ID, NAME) VALUES (1, 'Обход')"});
    tables->TableTimeZones->open();
    struct Case {
        QVariant zone;
        QString actions;
        QString groups;
    };
    // A null zone is where the two tables differ: actions show the word for no, object groups the
    // name of zone 2. Zone 0 shows that name in both. Zone 5 shows its stored name, and zone 6 the
    // replacement text GetStr(9910).
    const QList<Case> cases = {
        {QVariant(), GetNoYesW(false), GetTimeZoneName(2)},
        {0, GetTimeZoneName(2), GetTimeZoneName(2)},
        {5, "Рабочее время", "Рабочее время"},
        {6, GetStr(9910), GetStr(9910)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone.toString().toStdString());
        // The action is replaced and the group updated, so both carry the zone of this case. A
        // null variant has to be spelled NULL in the statement.
        db.run({"DELETE FROM ACTIONS",
                QStringLiteral("INSERT INTO ACTIONS (ID, NAME, PAR4) VALUES (1, 'R', %1)")
                    .arg(c.zone.isNull() ? "NULL" : c.zone.toString()),
                QStringLiteral("UPDATE OGROUPS SET RES2 = %1").arg(c.zone.isNull() ? "NULL" : c.zone.toString())});
        // The rows changed behind the datasets, so both are reopened to read them. The time zones
        // stay open, as their rows do not change between cases.
        for (TFTable *table : {tables->TableActions, tables->TableObjectGroups}) {
            table->close();
            table->open();
        }
        EXPECT_EQ(tables->TableActions->fieldByName("LTIMEZONE")->displayText(), c.actions);
        EXPECT_EQ(tables->TableObjectGroups->fieldByName("LTIMEZONE")->displayText(), c.groups);
    }
}

// What plans and object groups show of their members, by the member's object type.
TEST_F(ColumnDisplay, MembersOfPlansAndGroupsAreNamedByTheirType)
{
    // The object type selects the table that gives the name. Type 0 on the plan leads to panel 1,
    // type 29 to the OBJECTS row in POBJECTTYPE, here 7, and type 30 in the group to key 1. The
    // three group members differ in their parameters: times, a new line, and neither.
    db.run({"INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE) VALUES (1, 1, 'Вход', 30)",
            "INSERT INTO OBJECTS (ID, NAME) VALUES (7, 'Турникеты')",
            "INSERT INTO PLANS (ID, N, NAME) VALUES (1, 1, 'P')",
            "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE) VALUES (1, 1, 1, 0, 0)",
            "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE) VALUES (1, 2, 0, 29, 7)",
            "INSERT INTO OGROUPS (ID, NAME) VALUES (1, 'Обход')",
            "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, 1, 'Точка 1', 2)",
            "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, NEWLINE, RES3, RES4) VALUES (1, 1, 1, 30, 'F', "
            "300000, 30000)",
            "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, NEWLINE) VALUES (1, 1, 2, 0, 'T')",
            "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, NEWLINE) VALUES (1, 1, 3, 0, 'F')"});
    // Masters come before their details in this list, so each detail opens on the row of its plan
    // or group.
    for (TFTable *table :
         {tables->TablePlans, tables->TablePlanObjects, tables->TableObjectGroups, tables->TableOGObjects})
        table->open();
    TFTable &placed = *tables->TablePlanObjects;
    EXPECT_EQ(placed.fieldByName("LOBJECT")->asString(), "Вход");
    EXPECT_EQ(placed.fieldByName("LTYPE")->asInteger(), 30) << "the panel's type";
    placed.next();
    EXPECT_EQ(placed.fieldByName("LOBJECT")->asString(), "Турникеты") << "the picture set's name";

    TFTable &members = *tables->TableOGObjects;
    EXPECT_EQ(members.fieldByName("LOBJECT")->asString(), "Точка 1");
    EXPECT_EQ(members.fieldByName("LTYPE")->asInteger(), 2) << "the key's format";
    // Only the lead-in and the dash between the bounds are checked, not how the times are written.
    const QString params = members.fieldByName("CPARAMS")->asString();
    EXPECT_TRUE(params.startsWith("Время от пред. точки: ")) << params.toStdString();
    EXPECT_TRUE(params.contains('-')) << "the bounds of the tolerance: " << params.toStdString();
    members.next();
    EXPECT_EQ(members.fieldByName("CPARAMS")->asString(), "с новой строки");
    members.next();
    // A member with no times and no new line has a null here, not a text.
    EXPECT_TRUE(members.fieldByName("CPARAMS")->isNull());
}

TEST_F(ColumnDisplay, StepsAreNumberedAndLinksShowTheLinkedDevicesPort)
{
    // The N values have gaps on purpose: 5, 7 and 9 must be numbered 1, 2 and 3, so CN follows the
    // position and not N.
    db.run({"INSERT INTO ACTIONS (ID, NAME) VALUES (1, 'R')",
            "INSERT INTO ASTEPS (PACTION, ID, N, ACT) VALUES (1, 1, 5, 2)",
            "INSERT INTO ASTEPS (PACTION, ID, N, ACT) VALUES (1, 2, 7, 2)",
            "INSERT INTO ASTEPS (PACTION, ID, N, ACT) VALUES (1, 3, 9, 2)"});
    tables->TableActions->open();
    tables->TableActionSteps->open();
    QList<int> numbers;
    for (tables->TableActionSteps->first(); !tables->TableActionSteps->eof(); tables->TableActionSteps->next())
        numbers << tables->TableActionSteps->fieldByName("CN")->asInteger();
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3}));

    // Both links lead from device 1 at address 0 to device 2 at address 3. EXIT1 belongs to
    // address 3, so a column that showed the device's own port would fail.
    db.run({"INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE) VALUES (1, 1, 'VM', 30)",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (1, 1, 'Считыватель', 1, 0)",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (2, 1, 'Кнопка', 2, 3)",
            "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE) VALUES (1, 2, 0)",
            "INSERT INTO PCCDEVS (PDEVICE, PCDEVICE) VALUES (1, 2)"});
    for (TFTable *table : {tables->TablePanels, tables->TablePanelDevices, tables->TablePanelConnectDevices,
                           tables->TablePanelConfirmDevices})
        table->open();
    // The link datasets follow the current device, so they are read only after device 1 is found.
    ASSERT_TRUE(tables->TablePanelDevices->locate("ID", 1));
    EXPECT_EQ(tables->TablePanelConnectDevices->fieldByName("LADDR")->asString(), "EXIT1");
    EXPECT_EQ(tables->TablePanelConfirmDevices->fieldByName("LADDR")->asString(), "EXIT1");
}

TEST_F(ColumnDisplay, OwnersWithoutTheirViewGetNameAndExtraFields)
{
    // In each item the first eight characters are the key of the extra field and the rest is its
    // value: 0000001a carries the colour and 00000000 the notes.
    const QString fields = ToCommaText({"0000001aСиний", "00000000Заметка о владельце"});
    db.run({QStringLiteral("INSERT INTO CARDS (ID, NAME1, NAME2, NAME3, FIELDS) VALUES (1, 'Petrov', 'Ivan', "
                           "'Sergeevich', '%1')")
                .arg(fields)});
    TFTable &owners = *tables->TableCards;
    // The view is taken away and the calculated fields are added before the open, which builds the
    // dataset from them.
    owners.setViewTypes({});
    Field *colour = owners.addField("0000001a", FieldType::String, FieldKind::Calculated);
    Field *notes = owners.addField("TXT_NOTES", FieldType::String, FieldKind::Calculated);
    owners.open();
    ASSERT_TRUE(owners.locate("ID", 1));
    ASSERT_TRUE(owners.fieldByName("CFIO")->isCalculated()) << "the table has no name column of its own";
    EXPECT_EQ(owners.fieldByName("CFIO")->asString(), "Petrov Ivan Sergeevich");
    EXPECT_EQ(colour->asString(), "Синий");
    EXPECT_EQ(notes->asString(), "Заметка о владельце");

    // This dataset keeps its view, so the same column is read from the database instead of
    // calculated.
    tables->TableFCards->open();
    EXPECT_FALSE(tables->TableFCards->fieldByName("CFIO")->isCalculated()) << "the view supplies it";
}

TEST_F(ColumnDisplay, TextListsShowThroughTheRecordCache)
{
    db.run(
        {"INSERT INTO RTYPES (ID, NAME, RIGHTS, DRIGHTS) VALUES (1, 'Operators', ' 5/0/2 ', '2024-03-01 10:00:00')"});
    tables->TableRightTypes->open();
    ASSERT_TRUE(tables->TableRightTypes->locate("ID", 1));
    // Trimmed, because the stored text has blanks around it and only the rights between them
    // matter here.
    EXPECT_EQ(tables->TableRightTypes->fieldByName("RIGHTS")->displayText().trimmed(), "5/0/2");
}

// What a site stores is what its configurator must show and take back: a
// range that refused a value of the demo site would leave the operator a
// value he can neither keep nor retype.
TEST(ColumnRanges, HoldEveryValueTheDemoSiteStores)
{
    TemplateDatabase db;
    FillDemoSite(db.db());
    for (const QString table : {"CONTROLS", "PANELS", "PDEVICES", "GLDEVS", "MAKETS", "SYSTEMS"}) {
        // The column list comes from Firebird's system table, so a new column is checked without
        // touching this test. Names there are padded with blanks, hence the TRIM.
        const QStringList columns = db.rows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                           "WHERE RDB$RELATION_NAME = '%1'").arg(table));
        // A misspelt table name would give no columns, and the loop below would pass without
        // checking anything.
        ASSERT_FALSE(columns.isEmpty()) << table.toStdString();
        for (const QString &column : columns) {
            // A column without a range accepts any value here and is skipped.
            const std::optional<Field::TValueRange> range = ColumnRange(table, column);
            if (!range)
                continue;
            // Both bounds belong to the range. A null satisfies neither comparison in SQL, so
            // empty columns are not reported.
            const QStringList outside =
                db.rows(QStringLiteral("SELECT %2 FROM %1 WHERE %2 < %3 OR %2 > %4")
                            .arg(table, column).arg(range->min).arg(range->max));
            EXPECT_TRUE(outside.isEmpty()) << table.toStdString() << "." << column.toStdString() << " outside "
                                           << range->min << ".." << range->max << ": "
                                           << outside.join(QStringLiteral(", ")).toStdString();
        }
    }
}

} // namespace
