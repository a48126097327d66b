// The hardware page of the configurator on a real database, offscreen.
#include "ConfigWindowFixture.h"

#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "HardPage.h"
#include "HardwareKinds.h"
#include "TDBEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A small site: a serial controller in a folder with an access panel (two
// readers and a door sensor), a guard panel behind it, a VMNET controller
// at the top level, an access zone and a guard zone.
const QStringList siteRows = {
    "INSERT INTO SYSTEMS (ID, NAME, PAR5) VALUES (1, 'Объект', 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Корпус А|Линия 1', 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Линия VMNET', 5)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (1, 1, 'Проходная', 0, 1)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (2, 1, 'Охрана проходной', 8, 2, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (1, 1, 'Вход', 1, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (2, 1, 'Выход', 1, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (3, 1, 'Датчик двери 2', 2, 5)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR35) VALUES (4, 2, 'Шлейф 1', 5, 0, 0)",
    "INSERT INTO AZONES (ID, NAME) VALUES (1, 'Офис')",
    "INSERT INTO GZONES (ID, NAME) VALUES (1, 'Периметр')",
};

class HardPageFixture : public ConfigWindowFixture
{
public:
    HardPageFixture()
    {
        db.run(siteRows);
        start(addOperator(QStringLiteral("Техник"),
                          {"RIGHT_HARD", "RIGHT_HARD_VIEW", "RIGHT_HARD_NEW", "RIGHT_HARD_EDIT", "RIGHT_HARD_DEL"}));
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
    }
    ~HardPageFixture() { SetMessageDialogHook({}); }

    THardPage &page() { return *form->PageHard; }
    QStringList captions(QTreeWidgetItem *parent = nullptr)
    {
        QStringList result;
        const int n = parent ? parent->childCount() : page().TreeViewHard->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            result << (parent ? parent->child(i) : page().TreeViewHard->topLevelItem(i))->text(0);
        return result;
    }
    QString shownPage() { return page().PageControlHard->currentWidget()->objectName(); }
    QStringList messages;
};

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> items = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return items.value(0);
}

} // namespace

TEST(ConfigHardPage, ShowsTheSiteAndOpensThePageOfEachNode)
{
    HardPageFixture f;
    THardPage &page = f.page();
    EXPECT_EQ(f.captions(), (QStringList{"Корпус А", "Линия VMNET"}));
    QTreeWidgetItem *panel = findItem(page.TreeViewHard, "Проходная");
    ASSERT_TRUE(panel);
    EXPECT_EQ(f.captions(panel), (QStringList{"Вход", "Выход", "Охрана проходной"}));
    EXPECT_EQ(f.captions(panel->child(1)), QStringList{"Датчик двери 2"}) << "port 5 belongs to the second reader";

    struct Case
    {
        const char *node, *page;
    };
    for (const Case &c : {Case{"Линия 1", "TabSheetController"}, Case{"Линия VMNET", "TabSheetControllerVM3100"},
                          Case{"Проходная", "TabSheetPanel"}, Case{"Охрана проходной", "TabSheetPanelGuard"},
                          Case{"Выход", "TabSheetReader"}, Case{"Шлейф 1", "TabSheetShleif"},
                          Case{"Корпус А", "TabSheetNull"}}) {
        page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, c.node));
        EXPECT_EQ(f.shownPage(), c.page) << c.node;
    }
    // The page's fields show the current row.
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    EXPECT_EQ(f.form->Tables().TablePanelDevices->fieldByName("NAME")->asString(), "Выход");
    EXPECT_FALSE(page.ActionMoveHard->isEnabled());
    EXPECT_TRUE(page.ActionDevices->isEnabled());
    // A loop shows its standard-logic parts only.
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Шлейф 1"));
    QWidget *loopPage = page.PageControlHard->currentWidget();
    EXPECT_TRUE(loopPage->findChild<QWidget *>("PanelLogicShleif")->isVisibleTo(loopPage));
    EXPECT_FALSE(loopPage->findChild<QWidget *>("PanelModeShleif")->isVisibleTo(loopPage));
}

TEST(ConfigHardPage, AddsWhatTheControllerKindAllowsAndSelectsTheNewNode)
{
    HardPageFixture f;
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Линия VMNET"));
    EXPECT_TRUE(page.AddActions.value("ActionPanelVM3100NET")->isEnabled());
    EXPECT_FALSE(page.AddActions.value("ActionPanelK04")->isEnabled());
    EXPECT_FALSE(page.AddActions.value("ActionPanelGSMN12")->isEnabled());
    page.AddActions.value("ActionPanelVM3100NET")->trigger();
    const QVariant panel = f.db.scalar("SELECT ID FROM PANELS WHERE PTYPE = 30");
    ASSERT_TRUE(panel.isValid());
    EXPECT_EQ(f.shownPage(), "TabSheetPanel");
    EXPECT_EQ(page.TreeViewHard->currentItem()->text(0), "Панель доступа");
    EXPECT_GT(page.TreeViewHard->currentItem()->childCount(), 0) << "its devices hang under it";

    // A device added by hand is selected on its page.
    page.AddActions.value("ActionReader")->trigger();
    EXPECT_EQ(f.shownPage(), "TabSheetReader");
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT MAX(ADDR) FROM PDEVICES WHERE PPANEL = %1 AND DTYPE = 1")
                              .arg(panel.toInt())).toInt(),
              2);

    // The menu offers a guard panel here, but the kind refuses it: it says why and writes nothing.
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Линия VMNET"));
    EXPECT_FALSE(page.AddActions.value("ActionPanelGSMN12")->isEnabled());
    const int panels = f.db.scalar("SELECT COUNT(*) FROM PANELS").toInt();
    page.AddActions.value("ActionPanelN12")->trigger();
    EXPECT_EQ(f.messages.value(0), "К данному типу контроллера невозможно подключить панель ОПС!");
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM PANELS").toInt(), panels);

    page.AddActions.value("ActionControllerKR")->trigger();
    EXPECT_EQ(f.shownPage(), "TabSheetControllerKR");
    EXPECT_EQ(page.TreeViewHard->currentItem()->text(0), "GX-KR-PU");
}

TEST(ConfigHardPage, MovesAPanelAndRebuildsWhenAnotherProgramMovesOne)
{
    HardPageFixture f;
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Проходная"));
    QStringList targets;
    for (QAction *action : page.MenuMoveHard->actions())
        targets << action->text();
    EXPECT_EQ(targets, QStringList{"Линия VMNET"}) << "controllers in folders are no targets";
    page.MenuMoveHard->actions().value(0)->trigger();
    EXPECT_EQ(f.messages.value(0), "Переместить Проходная к Линия VMNET ?");
    EXPECT_EQ(f.db.rows("SELECT ID, PCONTROLLER FROM PANELS ORDER BY ID"), (QStringList{"1|2", "2|2"}));
    EXPECT_EQ(page.TreeViewHard->currentItem()->text(0), "Проходная");
    EXPECT_EQ(page.TreeViewHard->currentItem()->parent()->text(0), "Линия VMNET");

    // Another program moves it back: the refresh rebuilds the tree.
    f.db.run({"UPDATE PANELS SET PCONTROLLER = 1"});
    RefreshDataSet(f.form->Tables().TablePanels);
    EXPECT_EQ(findItem(page.TreeViewHard, "Проходная")->parent()->text(0), "Линия 1");
}

TEST(ConfigHardPage, ZoneBoxesKeepOneLinkPerDevice)
{
    HardPageFixture f;
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    page.ComboAZInR->setCurrentIndex(page.ComboAZInR->findText("Офис"));
    emit page.ComboAZInR->activated(page.ComboAZInR->currentIndex());
    EXPECT_EQ(f.db.rows("SELECT PDEVICE, PAZONE FROM AZIDEVS"), QStringList{"1|1"});
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    EXPECT_EQ(page.ComboAZInR->currentIndex(), -1) << "another device shows its own link";
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    EXPECT_EQ(page.ComboAZInR->currentText(), "Офис");
    page.ComboAZInR->parentWidget()->findChild<QPushButton *>()->click();
    EXPECT_TRUE(f.db.rows("SELECT PDEVICE FROM AZIDEVS").isEmpty());
}

// Pictures of the page for a look by eye: only when GARDIX_SHOTS names a folder.
TEST(ConfigHardPage, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    HardPageFixture f;
    f.form->resize(1200, 760);
    f.form->show();
    THardPage &page = f.page();
    page.TreeViewHard->expandAll();
    for (const char *node : {"Линия 1", "Проходная", "Охрана проходной", "Вход", "Датчик двери 2", "Шлейф 1"}) {
        page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, node));
        QApplication::processEvents();
        f.form->grab().save(QDir(folder).filePath(f.shownPage() + ".png"));
    }
}
