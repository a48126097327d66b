// The access-level wizard on a real database: a site of two controllers
// (one in a group), three readers and an exit button, and level 5 of
// readers 31 and 32 in time zone 3.
#include "CardsWindowFixture.h"

#include "DMTables.h"
#include "FormSelectAccessLevels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each test gets its own seeded database, a started cards window and a wizard whose tree is
// already built. Tests set the wizard's boxes with tick, turn them into a level with resolve, and
// check the returned ID against the rows in ALEVELS and ALDEVS.
class AccessLevelWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.seedSite();
        // The zones and levels 1 and 2 may already be there after seedSite, so they are written
        // with UPDATE OR INSERT. The plain INSERTs below need their IDs to be free, and run
        // parents first: controller, panel, device, then the level's rows.
        f.db.run({"UPDATE OR INSERT INTO TZONES (ID, NAME) VALUES (2, 'Всегда') "
                  "MATCHING (ID)",
                  "UPDATE OR INSERT INTO TZONES (ID, NAME) VALUES (3, 'Рабочее "
                  "время') MATCHING (ID)",
                  "UPDATE OR INSERT INTO ALEVELS (ID, NAME) VALUES (1, 'Нет "
                  "доступа') MATCHING (ID)",
                  "UPDATE OR INSERT INTO ALEVELS (ID, NAME) VALUES (2, 'Полный "
                  "доступ') MATCHING (ID)",
                  "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (11, 'Корпус "
                  "А|Проходная', 0)",
                  "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (12, 'Склад', 2)",
                  "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR1, PAR3) "
                  "VALUES (21, 11, 'Турникет', 1, 0, 0)",
                  "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR1, PAR3) "
                  "VALUES (22, 12, 'Ворота', 2, 0, 0)",
                  "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES "
                  "(31, 21, 'Вход', 1, 0)",
                  "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES "
                  "(32, 21, 'Выход', 1, 0)",
                  "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES "
                  "(33, 22, 'Склад', 1, 0)",
                  "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES "
                  "(34, 22, 'Кнопка', 2, 0)",
                  "INSERT INTO ALEVELS (ID, NAME) VALUES (5, 'Проходная')",
                  "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE, ISPIN) VALUES "
                  "(5, 31, 3, 'F')",
                  "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE, ISPIN) VALUES "
                  "(5, 32, 3, 'F')"});
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
        const TDMTables &t = f.form->Tables();
        wizard = std::make_unique<TFormSelectAccessLevels>(
            TAccessLevelTables{&f.dm->Database, t.TableAccessLevels, t.TableALDevices});
        // The tree is built last, when the site's rows are in the database and the window's tables
        // exist.
        wizard->BuildTree(nullptr);
    }
    // Sets the whole choice, not a change to it: the three readers are cleared first, so a second
    // call in the same test inherits no ticks. Only 31, 32 and 33 may be passed, since the node is
    // used without a null check.
    void tick(std::initializer_list<int> readers, int zone, bool pin = false)
    {
        for (const int reader : {31, 32, 33})
            wizard->ReaderNode(reader)->setCheckState(0, Qt::Unchecked);
        for (const int reader : readers)
            wizard->ReaderNode(reader)->setCheckState(0, Qt::Checked);
        wizard->DBLookupComboBoxTimeZones->setCurrentIndex(wizard->DBLookupComboBoxTimeZones->findData(zone));
        wizard->CheckBoxIsPIN->setChecked(pin);
    }
    // With obj 0 a matching level is looked for and a new one made if there is none; a non-zero
    // obj names the level to rewrite, and doAppend false forbids making one.
    int resolve(int obj = 0, bool doAppend = true)
    {
        const TDMTables &t = f.form->Tables();
        return ResolveAccessLevel({&f.dm->Database, t.TableAccessLevels, t.TableALDevices}, wizard->Choice(), obj,
                                  doAppend);
    }
    int levelCount() { return f.db.scalar("SELECT COUNT(*) FROM ALEVELS").toInt(); }

    // Declared before the wizard so that it is destroyed after it: the wizard works on this
    // fixture's database and tables.
    CardsWindowFixture f;
    std::unique_ptr<TFormSelectAccessLevels> wizard;
};

TEST_F(AccessLevelWizard, TheTreeHoldsOnlyReadersUnderTheirControllersAndGroups)
{
    EXPECT_NE(wizard->ReaderNode(31), nullptr);
    EXPECT_EQ(wizard->ReaderNode(34), nullptr) << "an exit button is no reader";
    // Three steps up from reader 31: panel 21, controller 11, then the group. The controller's
    // stored name holds both, with the bar parting group from controller.
    EXPECT_EQ(wizard->ReaderNode(31)->parent()->parent()->parent()->text(0), QStringLiteral("Корпус А"));
    EXPECT_EQ(wizard->ReaderNode(31)->parent()->parent()->text(0), QStringLiteral("Проходная"));

    wizard->ShowLevel(5);
    EXPECT_EQ(wizard->Choice().readers, (QList<int>{31, 32}));
    EXPECT_EQ(wizard->Choice().timeZone, 3);
}

TEST_F(AccessLevelWizard, DefaultLevelsAndMatchesWriteNothing)
{
    const int levels = levelCount();
    // Nothing ticked gives level 1 whatever the zone; level 2 needs all three readers together
    // with zone 2 and no PIN.
    tick({}, 2);
    EXPECT_EQ(resolve(), 1) << "nothing ticked";
    tick({31, 32, 33}, 2);
    EXPECT_EQ(resolve(), 2) << "everything, zone 2, no PIN";
    tick({31, 32}, 3);
    EXPECT_EQ(resolve(), 5) << "the same readers, zone and PIN as level 5";
    EXPECT_EQ(levelCount(), levels);
}

TEST_F(AccessLevelWizard, AnotherSetMakesANewLevelNamedAfterTheLargestId)
{
    const int levels = levelCount();
    tick({31}, 3); // a subset of level 5 does not match it
    const int made = resolve();
    EXPECT_NE(made, 5);
    EXPECT_EQ(levelCount(), levels + 1);
    // The largest ID before the call was 5, hence the 6 in the name.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT NAME FROM ALEVELS WHERE ID=%1").arg(made)).toString(),
              QStringLiteral("Новый 6"));
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT PDEVICE, PTIMEZONE, ISPIN FROM ALDEVS WHERE PALEVEL=%1").arg(made)),
              QStringList{"31|3|F"});

    // Level 5 had two rows without PIN; the rewrite must leave three, all with PIN, so the old
    // rows are replaced and not merely added to.
    tick({31, 32, 33}, 3, true);
    EXPECT_EQ(resolve(5, false), 5) << "rewritten in place";
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM ALDEVS WHERE PALEVEL=5 AND ISPIN='T'").toInt(), 3);
    // Reader 33 alone in zone 3 equals no existing level, so the 0 below cannot come from a match.
    tick({33}, 3);
    EXPECT_EQ(resolve(77, false), 0) << "a level to rewrite that is gone gives 0";
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM ALDEVS WHERE PALEVEL=77").toInt(), 0);
}

} // namespace
