// The configurator hosted by the portable-reader client (KANDREL_ON on the
// command line, so this test's process starts again as that program; the
// executable holds this one case), offscreen.
#include "ConfigWindowFixture.h"

#include "CommonTexts.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "HardPage.h"
#include "StatusBarPanels.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TestApplication.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Seeds one row of each kind to keep and one to hide, opens the window once, and then reads
// tables, grid, menu and tree without changing anything, so the groups of checks do not depend on
// each other.
TEST(HostedConfigFormMain, ShowsOnlyThePortableReadersPartOfTheSite)
{
    // Comes before the fixture, so that the database and the window are created in the process
    // that already has KANDREL_ON on its command line.
    StartAsProgram(QStringLiteral("Config"), {QStringLiteral("KANDREL_ON")});
    ConfigWindowFixture f;
    // A line controller and a portable reader; the reader's controller kind is 7.
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Линия', 2)",
              "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Переносной считыватель', 7)",
              "INSERT INTO HOLIDS (NAME, D, HTYPE) VALUES ('Новый год', 1, 0)",
              // A guard with his key and a key nobody holds.
              "INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Карта')",
              "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
              "VALUES (1, 1, 'Петров', 'Иван', 'Ильич', 0, 0, 0, 0, 0)",
              "INSERT INTO KEYS (ID, K, NAME) VALUES (1, 11, 'Жезл обхода')",
              "INSERT INTO KEYS (ID, K, NAME) VALUES (2, 12, 'Свободный')",
              "INSERT INTO CKEYS (PKEY, PCARD) VALUES (1, 1)"});
    // The rows above are inserted before the window starts, so the tables find them on opening and
    // need no refresh.
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();

    t.TableControllers->first();
    QStringList controllers;
    for (; !t.TableControllers->eof(); t.TableControllers->next())
        controllers << t.TableControllers->fieldByName(QStringLiteral("NAME"))->asString();
    // The whole list is compared, so the line controller of CTYPE 2 must be absent as well as the
    // reader of CTYPE 7 present.
    EXPECT_EQ(controllers, QStringList{QStringLiteral("Переносной считыватель")});
    for (TFTable *table : {t.TableAccessLevels, t.TableAccessZones, t.TableAccessGroups, t.TableGuardLevels,
                           t.TableGuardZones, t.TableHolidays, t.TablePanelConnectDevices, t.TablePanelConfirmDevices})
        EXPECT_FALSE(table->isActive()) << table->objectName().toStdString();
    EXPECT_TRUE(t.TableCards->isActive()) << "the card owners of the reader's keys";
    // The keys are read with their owners, the owners with their keys.
    EXPECT_EQ(t.TableKeys->viewName(), QStringLiteral("VKEYSCARD"));
    EXPECT_EQ(t.TableCards->viewName(), QStringLiteral("VCARDSKEYS"));
    ASSERT_TRUE(LocateRecord(t.TableKeys, QStringLiteral("ID"), 1));
    // LCARD is the owner's three name fields joined by blanks: key 1 leads through its CKEYS row
    // to card 1, which gives Петров, Иван and Ильич.
    EXPECT_EQ(t.TableKeys->fieldByName(QStringLiteral("LCARD"))->asString(), QStringLiteral("Петров Иван Ильич"));
    ASSERT_TRUE(LocateRecord(t.TableKeys, QStringLiteral("ID"), 2));
    // Key 2 has no CKEYS row. The view must still return it, with an empty owner; a view that
    // dropped keys without owners would already fail at the locate above.
    EXPECT_TRUE(t.TableKeys->fieldByName(QStringLiteral("LCARD"))->asString().isEmpty());
    auto *keysGrid = form.findChild<TDBGridEh *>(QStringLiteral("DBGridKeys"));
    ASSERT_TRUE(keysGrid);
    EXPECT_TRUE(keysGrid->columnByField(QStringLiteral("LCARD"))->isVisible());
    EXPECT_EQ(keysGrid->columnByField(QStringLiteral("PCARD")), nullptr) << "the owner by name, not by id";
    // Only the portable reader's part of the add menu.
    for (const char *group : {"ActionController", "ActionPanel", "ActionPanelGuard", "ActionDevices", "ActionBarcode",
                              "ActionITV", "ActionVideo", "ActionMass"})
        EXPECT_FALSE(form.PageHard->GroupActions.value(group)->isVisible()) << group;
    EXPECT_TRUE(form.PageHard->GroupActions.value("ActionKR")->isVisible());
    // The hardware tree shows the portable reader's controller alone.
    QTreeWidget *tree = form.PageHard->TreeViewHard;
    // An assertion that ends the test, because the next line dereferences item 0 and an empty tree
    // has none.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Переносной считыватель"));

    EXPECT_EQ(form.ActionMenuItemFile->title(), GetStr(2009));
    // Asked of the menu's action, which carries its place in the menu bar; the visibility of a
    // QMenu itself only tells whether it is popped up.
    EXPECT_FALSE(form.ActionMenuItemHelp->menuAction()->isVisible());
    EXPECT_FALSE(form.ActionHelp->isEnabled());
    EXPECT_FALSE(form.ActionAbout->isEnabled());
    EXPECT_FALSE(form.ActionExit->isVisible());
    EXPECT_FALSE(form.ActionActiveUsers->isVisible());
    // isHidden tells that the bar itself was hidden; isVisible would also be false for a bar whose
    // window has not been shown.
    EXPECT_TRUE(form.StatusBar->isHidden());
    // A null result means that no such toolbar exists below the form, since findChild also finds
    // hidden children.
    EXPECT_EQ(form.findChild<QToolBar *>(QStringLiteral("ActionToolBarConfig")), nullptr);
    EXPECT_TRUE(form.ActionWriteConfig->shortcut().isEmpty());
    EXPECT_TRUE(form.ActionReadConfig->shortcut().isEmpty());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
