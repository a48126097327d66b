// The keys of the configuration: the filter tabs of the keys page, the
// keys wizard's selection, statements and stored settings, and the intake
// of a key read at a reader.
#include "ConfigWindowFixture.h"
#include "DemoSiteConfigTest.h"

#include "CommonKeys.h"
#include "ObjectIcons.h"
#include "ObjectGroupPages.h"
#include "ConfigTree.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "ConfigQueue.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FTable.h"
#include "Hosting.h"
#include "KeyFilters.h"
#include "KeyIntake.h"
#include "KeysWizard.h"
#include "KeysPage.h"
#include "FormSettings.h"
#include "AppState.h"
#include "OperatorQuestions.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TableToolsHost.h"
#include "HardPage.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The IDs of the keys the table shows, in ID order.
QList<int> shownIds(TFTable &keys)
{
    // Walks the table with its own cursor, so the filter in force decides what is collected. The
    // cursor is left at the end: a caller that needs a current row has to move to it again.
    QList<int> ids;
    keys.first();
    while (!keys.eof()) {
        ids << keys.fieldByName(QStringLiteral("ID"))->asInteger();
        keys.next();
    }
    // Sorted, so that the expected lists hold whatever order the table is read in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Cuts the code to 32 bits and gives the form kept in column K, with the top bit flipped: 5
// becomes 0x80000005 and 0x80000001 becomes 1. Compared as signed numbers, the stored values then
// keep the order of the unsigned codes, which a range of keys relies on.
int stored(qint64 code)
{
    return StoredKeyCode(quint32(code));
}

// Turns on the name criterion alone; the mode is one of Contains, StartsWith and Equals.
TKeysWizardCriteria byName(int mode, const QString &name)
{
    TKeysWizardCriteria c;
    c.byName = true;
    c.nameMode = mode;
    c.name = name;
    return c;
}

// The bounds are text as typed into the wizard, and the type decides how it is read: type 0 takes
// hexadecimal digits of the whole code and no site, type 2 a decimal site and a decimal number.
TKeysWizardCriteria byKey(int type, const QString &site, const QString &from, const QString &to = QString())
{
    TKeysWizardCriteria c;
    c.byKey = true;
    c.keyType = type;
    c.siteCode = site;
    c.from = from;
    c.to = to;
    return c;
}

// Selects keys without an event on or after the given day. Keys given to a card are left out
// unless withIssued is set, even if they have no events.
TKeysWizardCriteria byUse(const QDate &since, bool withIssued)
{
    TKeysWizardCriteria c;
    c.byUsed = true;
    c.usedSince = since;
    c.withIssued = withIssued;
    return c;
}

// The item is a position in the wizard's list, one less than the USE value it writes: item 0
// stores 1, item 2 stores 3, and -1, no item chosen, stores 0.
TKeysMasterAction setUse(int item)
{
    TKeysMasterAction a;
    a.setUse = true;
    a.useItem = item;
    return a;
}

// Keys of every kind the tabs tell apart.
void seedKeys(TemplateDatabase &db)
{
    // Each row differs in what a tab looks at: USE from NULL to 3, the STOPCARD mark, the format,
    // and a CKEYS row for key 6. Keys 1 and 5 share number 100 on purpose, so changing either code
    // alters the expected lists of the tabs test.
    db.run({QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Карта')"),
            QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                           "VALUES (1, 1, 'Иванов', 0, 0, 0, 0, 0)"),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (1, %1, 'Рабочая', NULL)").arg(stored(100)),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (2, %1, 'Неисправная', 2)").arg(stored(101)),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (3, %1, 'Утерянная', 3)").arg(stored(102)),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, STOPCARD, USE) VALUES (4, %1, 'Стоп', 'T', 1)").arg(stored(103)),
            // The same number in another format.
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE, KTYPE) VALUES (5, %1, 'Дубль', 0, 2)").arg(stored(100)),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE, KUSES) VALUES (6, %1, 'Выданная', 1, ' 10 ')")
                .arg(stored(104)),
            QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD) VALUES (6, 1)")});
}

// Applies the filter of each tab in turn to one open table and compares the IDs left. The expected
// lists are indexed by tab number, so a new or moved tab needs its list at the same position.
TEST(KeyFilters, EachTabShowsItsKeys)
{
    ConfigWindowFixture f;
    seedKeys(f.db);
    f.start(f.addOperator(QStringLiteral("Оператор"), {}));
    TFTable &keys = *f.form->Tables().TableKeys;
    // The key table may or may not carry the owner's field itself; KeyFilter is told which,
    // because a filter can name only fields the table has.
    const bool ownerStored = keys.findField(QStringLiteral("PCARD")) != nullptr;
    // Of the seeded names only Утерянная contains these letters, so the master tab, the last list
    // below, must show key 3 alone.
    const QString master = KeysFilterText(BuildKeysCondition(byName(TKeysWizardCriteria::Contains, QStringLiteral("рян"))));
    const QList<int> expected[KEYS_TAB_COUNT] = {
        {1, 2, 3, 4, 5, 6}, {1, 4, 5, 6}, {2}, {3}, {4}, {1, 5}, {1, 2, 3, 4, 5}, {6}, {1, 5}, {6}, {3},
    };
    for (int tab = 0; tab < KEYS_TAB_COUNT; ++tab) {
        FilterKeys(keys, KeyFilter(tab, ownerStored, master));
        EXPECT_EQ(shownIds(keys), expected[tab]) << qPrintable(KeyFilterCaption(tab));
    }
    // Relies on the loop having ended with the master tab: its filter is still in force, and
    // FilterKeys returns false when there is nothing to change.
    EXPECT_FALSE(FilterKeys(keys, KeyFilter(KEYS_MASTER, ownerStored, master))) << "the same filter changes nothing";
}

// The master tab shows the same keys after a restart: the wizard's criteria
// are kept with the window's settings and turned into the filter again,
// with or without a "used since" date.
TEST(KeysWizard, TheMasterTabKeepsItsKeysAcrossARestart)
{
    // byUsed stays off in both rounds, so the date is only carried along: a valid one must not
    // narrow the selection, and a null one must survive being saved and read back.
    for (const QDate &usedSince : {QDate(2026, 1, 1), QDate()}) {
        SCOPED_TRACE(usedSince.toString(Qt::ISODate).toStdString());
        ConfigWindowFixture f;
        seedKeys(f.db);
        const int user = f.addOperator(QStringLiteral("Оператор"), {});
        f.start(user);
        TKeysWizardCriteria criteria = byName(TKeysWizardCriteria::Contains, QStringLiteral("рян"));
        criteria.usedSince = usedSince;
        f.form->KeysPage->SetMasterCriteria(criteria);
        const QString filter = f.form->KeysPage->MasterFilterKeys;
        // Without this, a filter lost before saving would go unnoticed, as two empty texts compare
        // equal below.
        ASSERT_FALSE(filter.isEmpty());
        SaveFormSettings(f.form.get(), AppRegKey); // as the end of the program does
        // The first window is destroyed before the second start, so the criteria can come back
        // only from the stored settings. The same operator signs in again.
        f.form.reset();
        f.start(user);
        TKeysPage &page = *f.form->KeysPage;
        EXPECT_EQ(page.MasterFilterKeys.toStdString(), filter.toStdString());
        f.form->ActionConfig->trigger();
        f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(f.form->Tables().TableKeys, 0));
        page.PageControlKeys->setCurrentIndex(KEYS_MASTER);
        // Called directly, so that the filter is applied even if the tab was already the current
        // one and changing the index changed nothing.
        page.PageControlKeysChange();
        EXPECT_EQ(shownIds(*f.form->Tables().TableKeys), QList<int>{3});
    }
}

// Runs each set of criteria twice, once as a counting statement and once as the text of a table
// filter, because both are made from one condition and must select the same keys.
TEST(KeysWizard, TheRangeOfAFormatSelectsItsKeys)
{
    ConfigWindowFixture f;
    // In this format the site stands above the low 16 bits and the number within them, so site 5
    // with number 10 is 327690, or 0x0005000A.
    const int site5 = 5 << 16;
    f.db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, %1, 'ниже')").arg(stored(site5 + 9)),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (2, %1, 'от')").arg(stored(site5 + 10)),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (3, %1, 'до')").arg(stored(site5 + 20)),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (4, %1, 'выше')").arg(stored(site5 + 21)),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (5, %1, 'старший бит')").arg(stored(0x80000000u)),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (6, %1, 'O''Brien')").arg(stored(site5 + 15))});
    f.start(f.addOperator(QStringLiteral("Оператор"), {}));
    TFTable &keys = *f.form->Tables().TableKeys;
    struct Case
    {
        TKeysWizardCriteria criteria;
        QList<int> ids;
        const char *why;
    };
    // Both bounds are included: 10 to 20 takes keys 2 and 3 and leaves out 9 and 21. In the
    // hexadecimal case 00050015 is site 5 with number 21, which is key 4, and 80000000 is key 5.
    // That range comes out right only because the bounds are converted to the stored form like the
    // column. The names show that case is ignored and that a quote is matched as an ordinary
    // character.
    const Case cases[] = {
        {byKey(2, "5", "10", "20"), {2, 3, 6}, "site 5, 10 to 20"},
        {byKey(2, "5", "", "10"), {1, 2}, "no lower bound"},
        {byKey(0, "", "00050015", "80000000"), {4, 5}, "hexadecimal across the top bit"},
        {byName(TKeysWizardCriteria::Equals, "o'brien"), {6}, "a quote in the name"},
        {byName(TKeysWizardCriteria::Contains, "' or 1=1 or '"), {}, "no injection"},
        {TKeysWizardCriteria(), {1, 2, 3, 4, 5, 6}, "no criterion: every key"},
    };
    for (const Case &c : cases) {
        const TKeysCondition condition = BuildKeysCondition(c.criteria);
        EXPECT_EQ(CountKeys(f.dm->Database, condition), c.ids.size()) << c.why;
        FilterKeys(keys, KeysFilterText(condition));
        EXPECT_EQ(shownIds(keys), c.ids) << c.why;
    }
    // Text that is no number in the chosen format is refused with an exception when the condition
    // is built, before any statement could run with a wrong range.
    EXPECT_THROW(BuildKeysCondition(byKey(2, "5", "десять")), std::invalid_argument);
    EXPECT_THROW(BuildKeysCondition(byKey(0, "", "XYZ")), std::invalid_argument);
}

// Follows four keys through a chain of master actions on the same rows, so each expected list
// builds on the one before. The first two keys have journal rows, the third has an owner, the
// fourth has neither.
TEST(KeysWizard, DisuseUsesAndDeletion)
{
    ConfigWindowFixture f;
    // The day that divides the keys: key 1 was last used the day before and counts as disused, key
    // 2 was used on the day itself and does not.
    const QDate since(2026, 1, 1);
    f.db.run({QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Карта')"),
              QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                             "VALUES (1, 1, 'Иванов', 0, 0, 0, 0, 0)"),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (1, 1, 'давно', 1)"),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (2, 2, 'недавно', 1)"),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (3, 3, 'выдана', 1)"),
              QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (4, 4, 'лишняя', 1)"),
              QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD) VALUES (3, 1)"),
              QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (%1, 0, 100, 1)").arg(GetDayNumber(since) - 1),
              QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (%1, 0, 100, 2)").arg(GetDayNumber(since))});
    // Only the data module is needed here: the conditions and actions work on its database,
    // without a main window.
    f.create();
    const TKeysCondition unused = BuildKeysCondition(byUse(since, false));
    const TKeysCondition unusedToo = BuildKeysCondition(byUse(since, true));
    // Keys 1 and 4; the next count adds key 3, which has no events but belongs to a card.
    EXPECT_EQ(CountKeys(f.dm->Database, unused), 2);
    EXPECT_EQ(CountKeys(f.dm->Database, unusedToo), 3);

    TKeysMasterAction useAndUses = setUse(0);
    useAndUses.setUses = true;
    useAndUses.kuses = QStringLiteral(" 10 ");
    ApplyKeysMaster(f.dm->Database, unusedToo, useAndUses);
    // Key 2 stays as seeded because it is not in the condition. On the others DKUSES is filled
    // along with KUSES, although the action names only the latter.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT ID, USE, KUSES, DKUSES IS NOT NULL FROM KEYS WHERE ID > 0 ORDER BY ID")),
              QStringList({"1|0| 10 |true", "2|1|null|false", "3|0| 10 |true", "4|0| 10 |true"}));
    ApplyKeysMaster(f.dm->Database, unusedToo, setUse(2));
    ApplyKeysMaster(f.dm->Database, BuildKeysCondition(byName(TKeysWizardCriteria::StartsWith, QStringLiteral("нед"))),
                    setUse(-1));
    // Item 2 wrote 3 to the three disused keys. The name condition then matched недавно alone, and
    // item -1 reset its USE from 1 to 0.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT USE FROM KEYS WHERE ID > 0 ORDER BY ID")),
              QStringList({"3", "0", "3", "3"}));
    // A key with journal rows cannot go: the statement fails as a whole.
    TKeysMasterAction remove;
    remove.remove = true;
    EXPECT_ANY_THROW(ApplyKeysMaster(f.dm->Database, unused, remove));
    // The condition covers keys 1 and 4. Key 4 has no journal rows and could have gone, yet it is
    // still there: a failed deletion leaves none of its work behind.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT ID FROM KEYS WHERE ID > 0 ORDER BY ID")), QStringList({"1", "2", "3", "4"}));
    ApplyKeysMaster(f.dm->Database, BuildKeysCondition(byName(TKeysWizardCriteria::Equals, QStringLiteral("лишняя"))),
                    remove);
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT ID FROM KEYS WHERE ID > 0 ORDER BY ID")), QStringList({"1", "2", "3"}));
}

// The settings hold the ID of the key the numbers were typed for. Loading for the same ID restores
// everything; loading for another restores the switches, name and use criteria, and leaves format
// and numbers as the caller filled them in.
TEST(KeysWizard, NumbersComeBackOnlyForTheKeyTheyWereTypedFor)
{
    PrivateSettings settings;
    TReg reg;
    const QString key = QStringLiteral("Software\\Gardix\\Config\\FormMasterKeys\\1");
    TKeysWizardCriteria saved = byKey(2, "5", "10", "20");
    saved.byName = true;
    saved.nameMode = TKeysWizardCriteria::Equals;
    // The quote and the semicolon must come back unchanged and stay part of the name value.
    saved.name = QStringLiteral("a'; DELETE FROM KEYS");
    saved.byUsed = true;
    saved.usedSince = QDate(2025, 3, 1);
    saved.withIssued = true;
    SaveKeysWizard(reg, key, saved, 7);

    TKeysWizardCriteria same;
    ASSERT_TRUE(LoadKeysWizard(reg, key, same, 7));
    // Statement and bound values are compared instead of the fields, since together they decide
    // which keys are selected.
    EXPECT_EQ(BuildKeysCondition(same).sql, BuildKeysCondition(saved).sql);
    EXPECT_EQ(BuildKeysCondition(same).values, BuildKeysCondition(saved).values);

    TKeysWizardCriteria other = byKey(0, QString(), QStringLiteral("0000ABCD"));
    // Switched off before loading, so that finding it on afterwards proves that the switch itself
    // was restored, although the numbers beside it were not.
    other.byKey = false;
    ASSERT_TRUE(LoadKeysWizard(reg, key, other, 8));
    EXPECT_TRUE(other.byName && other.byKey && other.byUsed && other.withIssued);
    EXPECT_EQ(other.name, saved.name);
    EXPECT_EQ(other.keyType, 0);
    EXPECT_EQ(other.from, QStringLiteral("0000ABCD"));
}

// Splits a stored code into the wizard's fields and joins them again, format by format. The way in
// takes the stored form, the way back gives the plain code.
TEST(KeysWizard, FieldsOfAKeysCode)
{
    struct Case
    {
        int type;
        qint64 code;
        const char *site, *number;
    };
    // Type 0 shows the whole code as eight hexadecimal digits and leaves the site empty. Types 2
    // and 5 split it at bit 16, and with type 5 a site such as 300 may exceed a byte. For type 1
    // the code is packed by HID26ToInt first, and the fields must still give 17 and 1234.
    const Case cases[] = {{0, 0xABCD, "", "0000ABCD"}, {2, (5 << 16) | 10, "5", "10"}, {5, (300 << 16) | 7, "300", "7"},
                          {1, HID26ToInt((17 << 16) | 1234), "17", "1234"}};
    for (const Case &c : cases) {
        QString site, number;
        WizardKeyFields(c.type, stored(c.code), site, number);
        EXPECT_EQ(site, QLatin1String(c.site)) << c.type;
        EXPECT_EQ(number, QLatin1String(c.number)) << c.type;
        EXPECT_EQ(WizardKeyCode(c.type, site, number), int(c.code)) << c.type;
    }
}

// The configurator at a site with a reader (device 100) that this computer
// scans with; the operator may register keys.
struct IntakeSite
{
    // Brings the site to the state in which a reading is taken up, in an order that matters:
    // device rows, window, activation, then the row that names the scan reader.
    IntakeSite(const QStringList &rights = {QStringLiteral("RIGHT_KEYS_NEW"), QStringLiteral("RIGHT_CONFIG_")})
    {
        f.db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME, PAR5) VALUES (1, 'Site', 2)"),
                  QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
                  QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Вход', 0, 1)"),
                  QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (100, 10, 'Дверь', 1, 0)")});
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        // A key read counts only while the program is the active one.
        f.form->show();
        f.form->activateWindow();
        // Activation arrives through the event loop, so it is waited for, up to five seconds; a
        // reading sent earlier would not count.
        EXPECT_TRUE(waitUntil([] { return IsApplicationActive(); }, 5000));
        // Ties this operator and this computer to the reader, whose device ID is stored negated:
        // -100 stands for device 100. It can only be written after the start, when both the user
        // ID and the computer ID are known.
        f.db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE) VALUES (%1, %2, -100, -50)")
                      .arg(CurrentUserID)
                      .arg(f.dm->ComputerID())});
        // Replaces the message boxes, which would otherwise wait for a click. The answer is read
        // at each question, so a test may change it between two readings. The hook keeps a pointer
        // to this object, so the object must not be copied or moved.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return answer;
        });
    }
    // The hook is global and refers to members of this object, so it is removed here, before they
    // are destroyed.
    ~IntakeSite() { SetMessageDialogHook({}); }
    // A row 50 of the server: the key read at the reader.
    void keyRead(int reader, qint64 code)
    {
        QString text;
        // The code is passed as the reader sends it, not in the stored form; the conversion
        // belongs to the program under test.
        f.form->Queue->InfoReader.ProcessInfoEvent({50, reader, int(code), 999}, text);
    }
    QStringList keys() { return f.db.rows(QStringLiteral("SELECT K, NAME, KTYPE FROM KEYS WHERE ID > 0 ORDER BY ID")); }

    ConfigWindowFixture f;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// Sends one reading after another to the same site; the messages are cleared in between, so that
// each check sees just what its own reading caused.
TEST(KeyIntake, AKeyReadAtTheScanReaderIsRegistered)
{
    IntakeSite site;
    site.keyRead(100, 5);
    EXPECT_EQ(site.messages, QStringList({FormatStr(9187, {GetKeyText(stored(5), 2, -1)})}));
    // After the Yes the row holds the stored code, the key's text as its name and format 2.
    EXPECT_EQ(site.keys(), QStringList({QStringLiteral("%1|%2|2").arg(stored(5)).arg(GetKeyText(stored(5), 2, -1))}));
    EXPECT_EQ(stored(5), int(0x80000005u));
    EXPECT_EQ(stored(0x80000001u), 1);
    EXPECT_EQ(site.f.form->StatusBar->panelText(0), QString()) << "the status is cleared at the end";

    site.messages.clear();
    site.keyRead(100, 5);
    EXPECT_TRUE(site.messages.isEmpty()) << "a known key only becomes current";
    EXPECT_EQ(site.keys().size(), 1);

    site.messages.clear();
    site.keyRead(100, 0);
    EXPECT_TRUE(site.messages.isEmpty()) << "a reader's code 0 is no reading";
    EXPECT_EQ(site.keys().size(), 1);

    site.keyRead(101, 6);
    site.answer = QMessageBox::No;
    site.keyRead(100, 7);
    // One count covers both readings: code 6 came from a device that is not the scan reader, and
    // code 7 was declined, so only the key of code 5 exists.
    EXPECT_EQ(site.keys().size(), 1) << "another reader, then a No";
}

// While a key row is being edited, a scan fills that row instead of registering a key: no question
// is asked and nothing reaches the database until the row is posted.
TEST(KeyIntake, AKeyRowInEditOnlyTakesTheCode)
{
    IntakeSite site;
    TFTable &keys = *site.f.form->Tables().TableKeys;
    keys.append();
    QString text;
    // The format given here is 0, and the text comes back through the third argument; the same
    // text becomes the name in the row.
    site.f.form->ScanKey(0x1234, 0, text, true);
    EXPECT_EQ(text, GetKeyText(stored(0x1234), 0, -1));
    EXPECT_EQ(keys.fieldByName(QStringLiteral("K"))->asInteger(), stored(0x1234));
    EXPECT_EQ(keys.fieldByName(QStringLiteral("NAME"))->asString(), text);
    EXPECT_TRUE(site.messages.isEmpty());
    keys.cancel();
    EXPECT_TRUE(site.keys().isEmpty());
}

// With the list filtered, or without the right to add keys, the operator gets message 9188 in
// place of the question. The inner block ends the first site, with its window and its message
// hook, before the second is built.
TEST(KeyIntake, AFilteredListOrNoRightRegistersNothing)
{
    {
        IntakeSite site;
        FilterKeys(*site.f.form->Tables().TableKeys, KeyFilter(KEYS_BROKEN, false, QString()));
        site.keyRead(100, 5);
        EXPECT_EQ(site.messages, QStringList({FormatStr(9188, {GetKeyText(stored(5), 2, -1)})}));
        // Stands in for an open page of the portable reader's keys. The same reading that was
        // refused a moment ago now creates the key, with the filter still in force.
        site.f.form->Queue->PortableReaderPageShown = [] { return true; };
        site.keyRead(100, 5);
        EXPECT_EQ(site.keys().size(), 1) << "the pages of the portable reader's keys register them";
        site.messages.clear();
        site.keyRead(100, 5);
        // The key exists now but is not among the broken ones, so it cannot become the current
        // row; message 9186 says so instead of asking to register it again.
        EXPECT_EQ(site.messages, QStringList({FormatStr(9186, {GetKeyText(stored(5), 2, -1)})}))
            << "known but hidden by the filter";
    }
    IntakeSite site({QStringLiteral("RIGHT_CONFIG_")});
    site.keyRead(100, 5);
    EXPECT_EQ(site.messages, QStringList({FormatStr(9188, {GetKeyText(stored(5), 2, -1)})}));
    EXPECT_TRUE(site.keys().isEmpty());
}

// On the routes page a key read at the reader is a control point of the
// route: the member being edited takes it, a member visiting it becomes
// current, another key is named as no member (unless a key picker is open).
TEST(KeyIntake, OnTheRoutesPageTheKeyIsAPointOfTheRoute)
{
    IntakeSite site({QStringLiteral("RIGHT_KEYS_NEW"), QStringLiteral("RIGHT_CONFIG_"), QStringLiteral("RIGHT_OGROUPS"),
                     QStringLiteral("RIGHT_KEYS")});
    // The route has two members, keys 1 and 2, linked by key ID in POBJECT with object type 30.
    // Key 3 is a control point too but belongs to no member, which the later readings need.
    site.f.db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (1, %1, 'Точка: вход', 2, 4)").arg(stored(11)),
                   QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (2, %1, 'Точка: склад', 2, 4)").arg(stored(12)),
                   QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (3, %1, 'Точка: двор', 2, 4)").arg(stored(13)),
                   QStringLiteral("INSERT INTO OGROUPS (ID, NAME, RES1) VALUES (1, 'Обход', 1)"),
                   QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE) VALUES (1, 1, 1, 30)"),
                   QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE) VALUES (1, 2, 2, 30)")});
    TFormMain &form = *site.f.form;
    const TDMTables &t = form.Tables();
    // The rows were inserted behind the tables the window had already opened, so these must be
    // read again before the tree can find the route.
    for (TFTable *table : {t.TableKeys, t.TableObjectGroups, t.TableOGObjects})
        RefreshDataSet(table);
    form.ActionConfig->trigger();
    form.ConfigTree->TreeViewConfigChange(form.ConfigTree->FindNode(t.TableObjectGroups, 1));
    ASSERT_TRUE(form.ObjectGroupPages->PathesPage()->isVisible());
    TFTable *members = t.TableOGObjects;
    const auto member = [members] { return members->fieldByName(QStringLiteral("POBJECT"))->asInteger(); };

    members->first();
    site.keyRead(100, 12);
    // The cursor was on the first member, so arriving at key 2 proves that the reading moved it.
    EXPECT_EQ(member(), 2) << "the member that visits the point becomes current";
    EXPECT_TRUE(site.messages.isEmpty());

    site.keyRead(100, 13);
    EXPECT_EQ(site.messages, QStringList({FormatStr(9189, {QStringLiteral("Точка: двор")})})) << "no member of the route";

    site.messages.clear();
    members->first();
    members->edit();
    site.keyRead(100, 13);
    // Key 13 was refused while browsing, but in edit state its key ID, 3, replaces that of the
    // first member.
    EXPECT_EQ(member(), 3) << "the member being edited takes the point";
    EXPECT_EQ(members->fieldByName(QStringLiteral("OBJECTTYPE"))->asInteger(), 30);
    EXPECT_TRUE(site.messages.isEmpty());
    // Drops the change, so that the route is unedited again for the reading that follows; with the
    // row still in edit, that reading would be taken as its new point.
    members->cancel();

    // The routes page lists control points only; a new key registered there is one.
    EXPECT_TRUE(SameFilter(t.TableKeys, QStringLiteral("(Use=4)")));
    site.keyRead(100, 14);
    EXPECT_EQ(site.messages.value(0), FormatStr(9187, {GetKeyText(stored(14), 2, -1)}));
    // The USE value 4 comes from the page that is open, not from the reader: the same reading
    // elsewhere makes an ordinary key.
    EXPECT_EQ(site.f.db.scalar(QStringLiteral("SELECT USE FROM KEYS WHERE K = %1").arg(stored(14))).toInt(), 4);

    // Any other page lists every key again, and new keys are ordinary ones.
    form.ConfigTree->TreeViewConfigChange(form.ConfigTree->TreeViewConfig->topLevelItem(0));
    EXPECT_TRUE(SameFilter(t.TableKeys, QString()));
    // Only the default of a new row is of interest, so the row is cancelled and never stored.
    t.TableKeys->append();
    EXPECT_NE(t.TableKeys->fieldByName(QStringLiteral("USE"))->asInteger(), 4);
    t.TableKeys->cancel();
}

// The control points and the program book of the portable reader hang
// under the keys while the reader is offered; each lists the keys of its
// use, gives it to a key read there, and prints under its own title.
TEST(KeyIntake, ThePagesOfThePortableReadersKeysKeepToTheirUse)
{
    IntakeSite site({QStringLiteral("RIGHT_KEYS_NEW"), QStringLiteral("RIGHT_CONFIG_"), QStringLiteral("RIGHT_KEYS")});
    site.f.db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Карта', 2)").arg(stored(11)),
                   QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (2, %1, 'Точка', 2, 4)").arg(stored(12)),
                   QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (3, %1, 'Запись', 2, 5)").arg(stored(13)),
                   QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE, STOPCARD) VALUES (4, %1, 'Пожар', 2, 5, 'T')")
                       .arg(stored(14))});
    TFormMain &form = *site.f.form;
    TFTable &keys = *form.Tables().TableKeys;
    RefreshDataSet(&keys);
    form.ActionConfig->trigger();
    TConfigTree &tree = *form.ConfigTree;

    struct Case
    {
        const char *action, *page, *grid;
        int use;
        QList<int> ids;
        qint64 newCode;
    };
    // The ID lists follow USE alone: key 4 is a stop card and still belongs to the program book.
    // The new codes differ from the seeded ones and from each other, so each is asked about as
    // unknown.
    const Case cases[] = {{"ActionPoints", "TabSheetPoints", "DBGridPoints", 4, {2}, 21},
                          {"ActionPrBook", "TabSheetPrBook", "DBGridPrBook", 5, {3, 4}, 22}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // These pages stand for no record, so their nodes are found by the negated image number of
        // their action, which cannot collide with a record ID; 0 is the node of the keys
        // themselves.
        QTreeWidgetItem *node = tree.FindNode(&keys, -ObjectActionImage(QLatin1String(c.action)));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parent(), tree.FindNode(&keys, 0)) << "under the keys";
        EXPECT_EQ(node->text(0), ObjectActionCaption(QLatin1String(c.action)));
        tree.TreeViewConfigChange(node);
        ASSERT_TRUE(tree.Page(QLatin1String(c.page))->isVisible());
        EXPECT_EQ(shownIds(keys), c.ids);
        auto *grid = tree.Page(QLatin1String(c.page))->findChild<TDBGridEh *>(QLatin1String(c.grid));
        ASSERT_NE(grid, nullptr);
        TTitle title(grid);
        // The grid asks the form for its print title; true means that the form has supplied one.
        EXPECT_TRUE(form.TitleQuestion(title));
        EXPECT_EQ(title.Title, ObjectActionCaption(QLatin1String(c.action)));

        site.messages.clear();
        site.keyRead(100, c.newCode);
        // value(0) gives an empty text when no message came, so a missing question fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(site.messages.value(0), FormatStr(9187, {GetKeyText(stored(c.newCode), 2, -1)}))
            << "registered although the list is filtered";
        EXPECT_EQ(site.f.db.scalar(QStringLiteral("SELECT USE FROM KEYS WHERE K = %1").arg(stored(c.newCode))).toInt(),
                  c.use);
    }

    // The keys page lists every key again.
    tree.TreeViewConfigChange(tree.FindNode(&keys, 0));
    // The four seeded keys and the two registered in the loop.
    EXPECT_EQ(shownIds(keys).size(), 6);

    // Without the portable reader the two pages are not offered.
    form.PageHard->AddActions.value(QStringLiteral("ActionKorvanel"))->setVisible(false);
    tree.RebuildConfigTree(nullptr);
    for (const Case &c : cases)
        EXPECT_EQ(tree.FindNode(&keys, -ObjectActionImage(QLatin1String(c.action))), nullptr) << c.page;
    EXPECT_NE(tree.FindNode(&keys, 0), nullptr);
}

// Pictures of the keys, the control points and the program book on the demo site, for
// a look by eye: only when GARDIX_SHOTS names a folder.
class PortableKeysScreens : public DemoSiteConfigTest
{
};

// Shows the three pages one after another and saves each as a picture; it compares nothing.
TEST_F(PortableKeysScreens, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    startAs({"RIGHT_CONFIG_", "RIGHT_KEYS", "RIGHT_KEYS_NEW", "RIGHT_KEYS_EDIT"});
    // A fixed size keeps pictures of different runs comparable.
    f.form->resize(1200, 760);
    f.form->show();
    f.form->ActionConfig->trigger();
    TConfigTree &tree = *f.form->ConfigTree;
    TFTable *keys = f.form->Tables().TableKeys;
    for (const int id : {0, -ObjectActionImage(QStringLiteral("ActionPoints")),
                         -ObjectActionImage(QStringLiteral("ActionPrBook"))}) {
        QTreeWidgetItem *node = tree.FindNode(keys, id);
        ASSERT_NE(node, nullptr) << id;
        tree.TreeViewConfigChange(node);
        // Lets the page be laid out and painted before it is grabbed.
        QApplication::processEvents();
        // The file takes the page's object name, so a later run overwrites it. The folder has to
        // exist already, as saving does not create it.
        f.form->grab().save(QDir(folder).filePath(tree.ShownPage()->objectName() + QStringLiteral(".png")));
    }
}

// A key number (of the same format) that another key has already is told
// with its number, and the row's edits are dropped.
TEST(Keys, ADuplicateNumberIsToldAndTheRowDropped)
{
    IntakeSite site;
    // The program's way of telling the operator, answered by the site's hook.
    InstallOperatorDialogs();
    // The questions are installed globally, so they are taken out however the test ends. Declared
    // after the site, the guard runs before the site removes its message hook.
    const auto uninstall = qScopeGuard([] { SetOperatorQuestions({}); });
    site.f.db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Первый', 2)").arg(stored(21))});
    TFTable *keys = site.f.form->Tables().TableKeys;
    RefreshDataSet(keys);
    keys->append();
    keys->fieldByName(QStringLiteral("K"))->setValue(stored(21));
    keys->fieldByName(QStringLiteral("KTYPE"))->setValue(2);
    // Read before posting, because the failed post drops the row and with it the text the message
    // must contain.
    const QString shown = keys->fieldByName(QStringLiteral("K"))->displayText();
    // Number and format both equal those of the stored key; the same number in another format
    // would be a different key. The error still reaches the caller after the message was shown.
    EXPECT_ANY_THROW(keys->post());
    EXPECT_EQ(site.messages, QStringList({FormatStr(9184, {shown})}));
    // Browse state shows that the appended row is gone and the operator is not held in it.
    EXPECT_EQ(keys->state(), DataSetState::Browse);
    EXPECT_EQ(site.keys().size(), 1);
}

// The configurator follows the portable reader a server reports on this
// computer's base: a reader panel that is not the one standing there
// gives its place in the write and read entries to "the reader on the base".
TEST(ConfigQueue, TheEntriesFollowThePortableReaderOnTheBase)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
              QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'База', 7)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR11, PAR12) "
                             "VALUES (10, 1, 'Обходчик', 11, 1, %1, %2)").arg(0xABCD).arg(0x1234)});
    f.start(f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_CONFIG_")}));
    TConfigQueue &queue = *f.form->Queue;
    RefreshDataSet(f.form->Tables().TablePanels);
    LocateRecord(f.form->Tables().TablePanels, QStringLiteral("ID"), 10);
    // Called directly to recompute the entries for the panel just located, so the test does not
    // depend on a linked edit field noticing the move.
    queue.DBEditPanelIDChange();
    const QString reader = ObjectActionCaption(QStringLiteral("ActionKorvanel"));
    EXPECT_EQ(queue.ActionWriteConfigCurPanel->text(), QStringLiteral("В ") + reader) << "no reader reported yet";
    // No data means that no particular panel is addressed.
    EXPECT_FALSE(queue.ActionWriteConfigCurPanel->data().isValid());

    const int computer = f.dm->ComputerID();
    struct Case
    {
        int pObject, info, misc;
        const char *identity; // what the configurator keeps after the row
        bool thePanel;        // the entries name the panel itself
    };
    // The identity is PAR11 and PAR12 as two groups of eight hexadecimal digits, so 0xABCD and
    // 0x1234 give 0000ABCD00001234. The order of the cases matters: the second reports to another
    // computer and must leave what the first one set. Two zeros empty the identity.
    const Case cases[] = {{0xABCD, 0x1234, computer, "0000ABCD00001234", true},
                          {0x1111, 0x2222, computer + 1, "0000ABCD00001234", true}, // another computer's base
                          {0x1111, 0x2222, computer, "0000111100002222", false},    // another reader
                          {0, 0, computer, "", false}};                             // nobody on the base
    for (const Case &c : cases) {
        queue.InfoReader.QueueInfoEvent({-50, c.pObject, c.info, c.misc});
        // The row is only queued by the line above; the timer's handler is called here to process
        // it at once instead of waiting for the timer.
        queue.InfoReader.TimerInfoTimer();
        EXPECT_EQ(queue.LastReaderIdentity(), QLatin1String(c.identity)) << c.pObject;
        EXPECT_EQ(queue.ActionReadConfigCurPanel->text(), QStringLiteral("Из ") + (c.thePanel ? QStringLiteral("Обходчик") : reader))
            << c.pObject;
        // An entry without data converts to 0, which no panel here has as its ID.
        EXPECT_EQ(queue.ActionReadConfigCurPanel->data().toInt(), c.thePanel ? 10 : 0) << c.pObject;
    }
}

} // namespace
