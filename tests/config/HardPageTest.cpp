// The hardware page of the configurator on a real database, offscreen.
#include "ConfigWindowFixture.h"
#include "DemoSiteConfigTest.h"

#include "DMTables.h"
#include "DataSetTableModel.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "EInputError.h"
#include "HardPage.h"
#include "HardwareKinds.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"
#include "ConfigQueue.h"
#include "FormSelectObject.h"
#include "HardTreeDelegate.h"
#include "TColumnEh.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TDBLookupComboBox.h"
#include "TDBText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// A small site: a serial controller in a folder with an access panel (two
// readers and a door sensor with a sound), a guard panel behind it, a VMNET
// controller at the top level, an access zone and a guard zone.
const QStringList siteRows = {
    "INSERT INTO SYSTEMS (ID, NAME, PAR5) VALUES (1, 'Объект', 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Корпус А|Линия 1', 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Линия VMNET', 5)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (1, 1, 'Проходная', 0, 1)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (2, 1, 'Охрана проходной', 8, 2, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (1, 1, 'Вход', 1, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (2, 1, 'Выход', 1, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, SOUND) VALUES (3, 1, 'Датчик двери 2', 2, 5, 'RIFF')",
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
                          {"RIGHT_HARD", "RIGHT_HARD_VIEW", "RIGHT_HARD_NEW", "RIGHT_HARD_EDIT", "RIGHT_HARD_DEL",
                           "RIGHT_AZONES", "RIGHT_GZONES"}));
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

// A name too long for its column, then another node: the refusal is told in
// our words, the tree stays on the row with the text kept and the program
// goes on; cancelled, the row is as stored and the tree moves freely again.
TEST(ConfigHardPage, ARefusedNameKeepsTheNodeAndTheTypedText)
{
    HardPageFixture f;
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    QTreeWidgetItem *exitNode = page.TreeViewHard->currentItem();
    TFTable *devices = f.form->Tables().TablePanelDevices;
    devices->edit();
    const QString longName(80, QChar(u'Ж'));
    devices->fieldByName("NAME")->setValue(longName);
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    EXPECT_EQ(page.TreeViewHard->currentItem(), exitNode);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("Исправьте"))) << f.messages[0].toStdString();
    EXPECT_TRUE(IsEditing(devices));
    EXPECT_EQ(devices->fieldByName("NAME")->asString(), longName);
    if (const QString shots = qEnvironmentVariable("GARDIX_SHOTS"); !shots.isEmpty()) {
        f.form->resize(1200, 760);
        f.form->grab().save(QDir(shots).filePath("HardPageRefusedName.png"));
    }
    CancelTable(devices);
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    EXPECT_EQ(devices->fieldByName("NAME")->asString(), QStringLiteral("Вход"));
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM PDEVICES WHERE ID=2").toString(), QStringLiteral("Выход"));
}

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
    for (QAction *action : page.ActionMoveHardN)
        if (action->isVisible())
            targets << action->text();
    EXPECT_EQ(targets, QStringList{"Линия VMNET"}) << "controllers in folders are no targets";
    page.ActionMoveHardN.value(0)->trigger();
    EXPECT_EQ(f.messages.value(0), "Переместить Проходная к Линия VMNET ?");
    EXPECT_EQ(f.db.rows("SELECT ID, PCONTROLLER FROM PANELS ORDER BY ID"), (QStringList{"1|2", "2|2"}));
    EXPECT_EQ(page.TreeViewHard->currentItem()->text(0), "Проходная");
    EXPECT_EQ(page.TreeViewHard->currentItem()->parent()->text(0), "Линия VMNET");

    // Another program moves it back: the refresh rebuilds the tree.
    f.db.run({"UPDATE PANELS SET PCONTROLLER = 1"});
    RefreshDataSet(f.form->Tables().TablePanels);
    EXPECT_EQ(findItem(page.TreeViewHard, "Проходная")->parent()->text(0), "Линия 1");
}

// The operator's answer in the object picker: the node of that caption, or a cancel.
class PickerAnswer
{
public:
    explicit PickerAnswer(const QString &caption)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, caption] {
            auto *picker = qobject_cast<TFormSelectObject *>(QApplication::activeModalWidget());
            if (!picker)
                return;
            m_timer.stop();
            kind = picker->kind();
            for (QTreeWidgetItemIterator it(picker->TreeViewObjects()); *it; ++it) {
                offered << (*it)->text(0);
                if ((*it)->text(0) == caption)
                    picker->TreeViewObjects()->setCurrentItem(*it);
            }
            if (!caption.isEmpty())
                picker->ActionOkExecute();
            if (picker->isVisible())
                picker->ActionCancelExecute();
        });
        m_timer.start(10);
    }
    QStringList offered;
    int kind = 0;

private:
    QTimer m_timer;
};

TEST(ConfigHardPage, ZoneBoxesPickThroughTheObjectPickerAndKeepOneLinkPerDevice)
{
    HardPageFixture f;
    THardPage &page = f.page();
    f.form->show();
    f.form->activateWindow();
    QApplication::setActiveWindow(f.form.get());
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    {
        PickerAnswer answer("Офис");
        page.ComboAZInR->showPopup();
        EXPECT_EQ(answer.kind, 3) << "access zones";
        EXPECT_TRUE(answer.offered.contains("Офис")) << answer.offered.join(", ").toStdString();
    }
    EXPECT_EQ(f.db.rows("SELECT PDEVICE, PAZONE FROM AZIDEVS"), QStringList{"1|1"});
    EXPECT_EQ(page.ComboAZInR->currentText(), "Офис");
    {
        // The same zone again changes nothing; a cancel neither.
        PickerAnswer same("Офис");
        page.ComboAZInR->showPopup();
        PickerAnswer cancel("");
        page.ComboAZInR->showPopup();
    }
    EXPECT_EQ(f.db.rows("SELECT PDEVICE, PAZONE FROM AZIDEVS"), QStringList{"1|1"});
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    EXPECT_EQ(page.ComboAZInR->currentIndex(), -1) << "another device shows its own link";
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    EXPECT_EQ(page.ComboAZInR->currentText(), "Офис");
    page.ComboAZInR->parentWidget()->findChild<QPushButton *>()->click();
    EXPECT_TRUE(f.db.rows("SELECT PDEVICE FROM AZIDEVS").isEmpty());
    EXPECT_EQ(page.ComboAZInR->currentIndex(), -1);

    // A loop's guard zone comes from the guard zones.
    QApplication::setActiveWindow(f.form.get());
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Шлейф 1"));
    {
        PickerAnswer answer("Периметр");
        page.ComboGZS->showPopup();
        EXPECT_EQ(answer.kind, 6);
    }
    EXPECT_EQ(f.db.rows("SELECT PDEVICE, PGZONE FROM GZDEVS"), QStringList{"4|1"});
}

TEST(ConfigHardPage, ZoneBoxesStayClosedWithoutTheEditRight)
{
    ConfigWindowFixture f;
    f.db.run(siteRows);
    f.start(f.addOperator(QStringLiteral("Наблюдатель"), {"RIGHT_HARD", "RIGHT_HARD_VIEW"}));
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    THardPage &page = *f.form->PageHard;
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    PickerAnswer answer("Офис");
    page.ComboAZInR->showPopup();
    EXPECT_EQ(answer.kind, 0) << "no picker opens";
    EXPECT_TRUE(f.db.rows("SELECT PDEVICE FROM AZIDEVS").isEmpty());
}

// The lists of the pages follow the controller's kind and the panel's model,
// and a choice in them is stored as its code.
TEST(ConfigHardPage, ListsFollowTheKindAndModelAndStoreCodes)
{
    HardPageFixture f;
    THardPage &page = f.page();
    const auto items = [&](const char *name) {
        QStringList texts;
        auto *box = page.PageControlHard->findChild<TDBComboBox *>(name);
        for (int i = 0; box && i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Проходная"));
    EXPECT_EQ(items("DBComboBoxPanelType").value(0), GetPanelTypeName(CommonLibID(), 0));
    EXPECT_EQ(items("DBComboBoxPanelType").size(), 6);
    EXPECT_EQ(items("DBComboBoxReader"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(items("DBComboBoxPanelGuardType"),
              (QStringList{GetPanelTypeName(CommonLibID(), 8), GetPanelTypeName(CommonLibID(), 9)}));
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Линия VMNET"));
    EXPECT_EQ(items("DBComboBoxPanelType").value(0), GetPanelTypeName(CommonLibID(), 30))
        << "a VMNET line offers its own model first";
    // A VM3100NET reader takes no PIN; a GARDIX Q5 reader does.
    f.db.run({"INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (3, 2, 'Турникет', 30, 1)",
              "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (6, 3, 'Считыватель турникета', 1, 0)"});
    RefreshDataSet(f.form->Tables().TablePanels);
    const auto pinEnabled = [&](const char *reader) {
        QTreeWidgetItem *item = findItem(page.TreeViewHard, reader);
        EXPECT_TRUE(item) << reader;
        page.TreeViewHard->setCurrentItem(item);
        EXPECT_EQ(f.shownPage(), "TabSheetReader") << reader;
        for (TDBCheckBox *box : page.PageControlHard->currentWidget()->findChildren<TDBCheckBox *>())
            if (box->text() == QStringLiteral("Поддержка ПИН-кода"))
                return box->isEnabled();
        return false;
    };
    EXPECT_FALSE(pinEnabled("Считыватель турникета"));
    EXPECT_TRUE(pinEnabled("Вход"));

    // The second reader goes to port 3 through its list.
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    auto *port = page.PageControlHard->currentWidget()->findChild<TDBComboBox *>("DBComboBoxReader");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->currentText(), "2");
    TFTable *devices = f.form->Tables().TablePanelDevices;
    devices->edit();
    port->setCurrentIndex(port->findText("3"));
    emit port->activated(port->currentIndex()); // as the operator's pick
    port->updateRecord();
    devices->post();
    EXPECT_EQ(f.db.scalar("SELECT ADDR FROM PDEVICES WHERE ID = 2").toInt(), 2);
}

namespace {

// The control a label of the shown page stands for.
// The control a label's shortcut key goes to.
QWidget *labelled(THardPage &page, const QString &label)
{
    for (QLabel *text : page.PageControlHard->currentWidget()->findChildren<QLabel *>())
        if (text->text() == label && text->buddy())
            return text->buddy()->focusProxy() ? text->buddy()->focusProxy() : text->buddy();
    return nullptr;
}

// A site with a device of every kind and a portable reader's base.
const QStringList everyKindRows = {
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (5, 1, 'Реле замка', 3, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (6, 2, 'Клавиатура 1', 6, 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Видео', 12)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE) VALUES (4, 3, 'Камера у входа', 17)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (7, 4, 'Камера 1', 7, 0)",
    "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (4, 'База жезлов', 7)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR2) VALUES (5, 4, 'Жезл', 11, 1, 10)",
};

class EveryKindFixture : public HardPageFixture
{
public:
    EveryKindFixture()
    {
        db.run(everyKindRows);
        RefreshDataSet(form->Tables().TableControllers);
    }
    // The row's column as stored.
    QVariant stored(const char *table, int id, const char *column)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(column, table).arg(id));
    }
    void show(const char *node)
    {
        QTreeWidgetItem *item = findItem(page().TreeViewHard, QString::fromUtf8(node));
        ASSERT_TRUE(item) << node;
        page().TreeViewHard->setCurrentItem(item);
    }
};

struct TShownRow
{
    const char *node;
    const char *table;
    int id;
};

} // namespace

// Every field of a device with names is a list of them: a name picked is
// stored as its code, the next node saving the row.
TEST(ConfigHardPage, DeviceFieldsWithNamesStoreTheCodeOfTheNameChosen)
{
    EveryKindFixture f;
    const int app = CommonLibID();
    struct Case
    {
        TShownRow row;
        QString label;
        QString name;
        const char *column;
        int code;
    };
    const TShownRow reader{"Вход", "PDEVICES", 1}, input{"Датчик двери 2", "PDEVICES", 3},
        loop{"Шлейф 1", "PDEVICES", 4}, keypad{"Клавиатура 1", "PDEVICES", 6}, camera{"Камера 1", "PDEVICES", 7};
    const Case cases[] = {
        {reader, "Режим работы", GetReaderModeName(app, 2), "PAR2", 2},
        {reader, "Формат карт", GetKeyTypeName(app, 1), "PAR3", 1},
        {reader, "Контроль повторного входа", GetAPBModeName(app, 2), "PAR4", 2},
        {reader, "Требуемое количество карт", "3", "PAR5", 3},
        {reader, "Подтверждение прохода", GetConfirmModeName(app, 2), "PAR13", 2},
        {input, "Состояние", "Нормально разомкнутый", "PAR20", 0},
        {input, "Тип", "Нормально замкнутый", "PAR20", 1},
        {loop, "&Тип", GetShleifTypeName(app, 1), "PAR35", 1},
        {loop, "Режим работы", "Режим 3", "PAR14", 2},
        {loop, "Логика работы", "Вход/выход", "PAR36", 1},
        {loop, "Время интегрирования", "300 мс", "PAR39", 1},
        {loop, "Тактика работы", "Взятие по времени", "PAR38", 1},
        {keypad, "&Тип", GetPyronixTypeName(app, 0), "PAR25", 0},
        {camera, "Режим отображения", "RGB", "PAR23", 0},
    };
    for (const Case &c : cases) {
        const std::string what = c.label.toStdString() + " " + c.column;
        f.show(c.row.node);
        auto *list = qobject_cast<TDBComboBox *>(labelled(f.page(), c.label));
        ASSERT_TRUE(list) << what;
        const int index = list->findText(c.name);
        ASSERT_GE(index, 0) << what << ": " << c.name.toStdString() << " offered";
        list->setCurrentIndex(index);
        emit list->activated(index); // as the operator's pick
        f.show("Линия VMNET");
        EXPECT_EQ(f.stored(c.row.table, c.row.id, c.column).toInt(), c.code) << what;
        f.show(c.row.node);
        EXPECT_EQ(list->currentText(), c.name) << what << " shown again from the stored row";
    }
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
}

// A number outside its column's bounds is refused as the edit is left, by
// a message that names the field and its bounds; the stored row keeps its
// value. A value inside them is stored.
TEST(ConfigHardPage, NumberFieldsRefuseValuesOutsideTheirBoundsNamingTheField)
{
    EveryKindFixture f;
    struct Case
    {
        TShownRow row;
        QString label;
        QString typed;
        const char *column;
        QString bounds; // in the refusal; empty: the value is taken
        QVariant stored;
    };
    const TShownRow reader{"Вход", "PDEVICES", 1}, input{"Датчик двери 2", "PDEVICES", 3},
        output{"Реле замка", "PDEVICES", 5}, loop{"Шлейф 1", "PDEVICES", 4}, keypad{"Клавиатура 1", "PDEVICES", 6},
        camera{"Камера 1", "PDEVICES", 7}, panel{"Проходная", "PANELS", 1}, controller{"Линия 1", "CONTROLS", 1},
        portable{"Жезл", "PANELS", 5};
    const QVariant unchanged;
    // Seconds as the program shows them, in the Russian form whatever the
    // locale: in quanta of the panel model, or thousandths.
    const double q = GetTIMES(CommonLibID(), 0);
    const auto quanta = [q](int stored) { return QString::number((stored - 1) * q, 'f', 1).replace(u'.', u','); };
    const Case cases[] = {
        {reader, "Время прохода, с", "256", "PAR19", "от 0 до 255", unchanged},
        {reader, "Время прохода, с", "30", "PAR19", {}, 30},
        {reader, "Время шунтирования КПВ, с", "0", "PAR21", "от " + quanta(2) + " до " + quanta(65535), unchanged},
        {reader, "Смещение ПИН для взятия под охрану", "40000", "PAR9", "от -32768 до 32767", unchanged},
        {reader, "Смещение ПИН для снятия с охраны", "-5", "PAR10", {}, -5},
        {reader, "Время на выход при постановке, с", "0", "PAR29", "от 1 до 255", unchanged},
        {input, "Время шунтирования, с", "-1", "PAR21", "от " + quanta(2), unchanged},
        {input, "Время открытой двери, с", "300", "PAR29", "от 1 до 255", unchanged},
        {output, "Длительность импульса, с", "99999", "PAR30", "до " + quanta(65535), unchanged},
        {output, "Длительность импульса, с", quanta(11), "PAR30", {}, 11},
        {loop, "Таймер входа, с", "100", "PAR15", "от 1 до 99", unchanged},
        {loop, "Таймер выхода, с", "0", "PAR16", "от 1 до 99", unchanged},
        {loop, "Таймер паузы, с", "100", "PAR17", "от 0 до 99", unchanged},
        {keypad, "Громкость", "256", "PAR28", "от 0 до 255", unchanged},
        {keypad, "Яркость", "-1", "PAR27", "от 0 до 255", unchanged},
        {keypad, "Контрастность", "200", "PAR26", {}, 200},
        {camera, "&Канал", "2000", "ADDR", "от 1 до 1024", unchanged},
        {camera, "&Канал", "3", "ADDR", {}, 2},
        {panel, "Интервал перехода в автономный режим, с", "-5", "PAR2", "от 15 до 255", unchanged},
        {panel, "Одновременно обрабатывать не более, событий", "-999999", "PAR4", "от 0 до 1000000", unchanged},
        {panel, "Одновременно обрабатывать не более, событий", "abc", "PAR4", "не целое число", unchanged},
        {panel, "Мониторинг событий не старше, с", "2147483648", "PAR5", "от 0 до 1000000", unchanged},
        {panel, "&Адрес", "80", "ADDR", "от 00 до 7F", unchanged},
        {controller, "Период опроса панелей, с", "0", "PAR2", "от 0,01 до 3600", unchanged},
        {controller, "Период опроса панелей, с", "0,5", "PAR2", {}, 500},
        {controller, "Период опроса панелей, с", "0.25", "PAR2", {}, 250},
        {portable, "Мин. интервал обработки одинаковых событий, с", "0", "PAR2", {}, 0},
    };
    for (const Case &c : cases) {
        const std::string what = c.label.toStdString() + " " + c.typed.toStdString();
        f.show(c.row.node);
        const QVariant before = f.stored(c.row.table, c.row.id, c.column);
        auto *edit = qobject_cast<TDBEdit *>(labelled(f.page(), c.label));
        ASSERT_TRUE(edit) << what << " on " << f.shownPage().toStdString();
        f.messages.clear();
        edit->setText(c.typed);
        edit->setModified(true);
        edit->updateRecordOnExit(edit); // the edit is left
        const QString bare = QString(c.label).remove(u'&').section(QStringLiteral(", "), 0, 0);
        if (c.bounds.isEmpty()) {
            EXPECT_TRUE(f.messages.isEmpty()) << what << ": " << f.messages.join('\n').toStdString();
        } else {
            ASSERT_EQ(f.messages.size(), 1) << what;
            EXPECT_TRUE(f.messages[0].contains(QStringLiteral("«%1»").arg(bare))) << f.messages[0].toStdString();
            EXPECT_TRUE(f.messages[0].contains(c.bounds)) << f.messages[0].toStdString();
            EXPECT_EQ(edit->text(), c.typed) << what << ": the typed text is kept to correct";
            for (TFTable *table : {f.form->Tables().TableControllers, f.form->Tables().TablePanels,
                                   f.form->Tables().TablePanelDevices})
                if (IsEditing(table))
                    CancelTable(table);
        }
        f.show("Линия VMNET");
        EXPECT_EQ(f.stored(c.row.table, c.row.id, c.column), c.stored.isValid() ? c.stored : before) << what;
    }
}

// The base of the portable readers offers the full reset of a reader only
// in development mode; ticked, it is stored as 1.
TEST(ConfigHardPage, TheFullResetOfAReaderIsOfferedInDevelopmentModeOnly)
{
    EveryKindFixture f;
    f.form->show();
    f.show("База жезлов");
    const auto reset = [&]() -> TDBCheckBox * {
        for (TDBCheckBox *box : f.page().PageControlHard->currentWidget()->findChildren<TDBCheckBox *>())
            if (box->text() == QStringLiteral("Полный сброс жезла"))
                return box;
        return nullptr;
    };
    ASSERT_TRUE(reset());
    EXPECT_FALSE(reset()->isVisible()) << "the program was started without DEVELOPMENT_MODE_ON";
    f.page().ShowDevelopment(true);
    EXPECT_TRUE(reset()->isVisible());
    reset()->click();
    f.show("Линия VMNET");
    EXPECT_EQ(f.stored("CONTROLS", 4, "PAR20").toInt(), 1);
}

// Pictures of an input's, a loop's and a camera's page with a list dropped
// down, and of a refused value's message: only when GARDIX_SHOTS names a
// folder (under an X server, where lists and messages are windows of their own).
TEST(ConfigHardPage, DeviceListsAndARefusalScreenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    EveryKindFixture f;
    f.form->resize(1200, 760);
    f.form->show();
    const auto screen = [&](const QString &name) {
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
    };
    const QList<std::pair<const char *, QString>> lists = {
        {"Датчик двери 2", "Состояние"}, {"Шлейф 1", "Логика работы"}, {"Камера 1", "Режим отображения"}};
    for (const auto &[node, label] : lists) {
        f.show(node);
        auto *list = qobject_cast<TDBComboBox *>(labelled(f.page(), label));
        ASSERT_TRUE(list) << node;
        list->showPopup();
        screen(f.shownPage() + QStringLiteral("List.png"));
        list->hidePopup();
    }
    f.show("Проходная");
    SetMessageDialogHook({}); // the real message, pictured and closed
    auto *edit = qobject_cast<TDBEdit *>(labelled(f.page(), QStringLiteral("Интервал перехода в автономный режим, с")));
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("-5"));
    edit->setModified(true);
    // Pictured once the message is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *message = QApplication::activeModalWidget();
        if (!message || !message->isVisible())
            return;
        poll.stop();
        screen(QStringLiteral("PanelRefusedValue.png"));
        message->close();
    });
    poll.start(20);
    edit->updateRecordOnExit(edit);
    CancelTable(f.form->Tables().TablePanels);
}

// A link's modes follow the device it links to: a sensor for an input, the
// output modes for an output, and an output link left as a sensor is pulsed.
TEST(ConfigHardPage, LinkGridsOfferTheModesOfTheLinkedDevice)
{
    HardPageFixture f;
    f.db.run({"INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (5, 1, 'Замок', 3, 0)",
              "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (1, 3, 0, 8)",
              "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (1, 5, 0, 8)"});
    for (TFTable *table : {f.form->Tables().TablePanelDevices, f.form->Tables().TablePanelConnectDevices})
        RefreshDataSet(table);
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Выход"));
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    auto *grid = page.PageControlHard->currentWidget()->findChild<TDBGridEh *>("DBGridPanelConnectDevices");
    ASSERT_TRUE(grid);
    TFTable *links = f.form->Tables().TablePanelConnectDevices;
    const auto modes = [](const QList<int> &codes) {
        QStringList names;
        for (int code : codes)
            names << GetOutModeName(CommonLibID(), code);
        return names;
    };
    ASSERT_TRUE(LocateRecord(links, "PCDEVICE", 3));
    EXPECT_EQ(grid->columnByField("MODE")->pickList(), modes({9, 8}));
    ASSERT_TRUE(LocateRecord(links, "PCDEVICE", 5));
    EXPECT_EQ(grid->columnByField("MODE")->pickList(), modes({9, 0, 1, 2, 3}));
    // The grid names the linked device instead of the row's IDs.
    EXPECT_EQ(links->fieldByName("LDEVICE")->asString(), "Замок");
    EXPECT_EQ(grid->columnByField("LDEVICE")->index(), 0);
    for (const char *hidden : {"PDEVICE", "PCDEVICE", "CTYPE", "PAR1"})
        EXPECT_FALSE(grid->columnByField(hidden)->isVisible()) << hidden;
    links->edit();
    // The operator goes to the mode cell of the row.
    const int row = grid->dataModel()->activeRow();
    grid->setCurrentIndex(grid->model()->index(row, 0));
    grid->setCurrentIndex(grid->model()->index(row, grid->columnByField("MODE")->index()));
    links->post();
    EXPECT_EQ(f.db.scalar("SELECT MODE FROM PCDEVS WHERE PCDEVICE = 5").toInt(), 2);
}

// The names a link grid's device column offers, as its drop-down lists them.
QStringList offeredDevices(Field *linkedDevice)
{
    TDBLookupComboBox list;
    list.setField(linkedDevice);
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.itemText(i);
    return names;
}

// Beside the small site: an output, an exit button and an inactive input of
// the access panel, a keypad on the guard panel behind it, a camera, a lock
// of another controller's panel and a VM3100NET panel whose ports decide.
const QStringList linkRows = {
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (5, 1, 'Замок', 3, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (6, 1, 'Кнопка', 4, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR1) VALUES (7, 1, 'Старый датчик', 2, 6, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (8, 2, 'Клавиатура', 6, 0)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (3, 2, 'Камеры', 7, 1)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (9, 3, 'Камера 1', 7, 0)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (4, 2, 'Склад', 0, 2)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (10, 4, 'Замок склада', 3, 0)",
    "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (5, 2, 'Турникет', 30, 3)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (11, 5, 'Считыватель 30', 1, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (12, 5, 'Вход 2', 2, 2)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (13, 5, 'Вход 6', 2, 6)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (14, 5, 'Реле 0', 3, 0)",
    "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (15, 5, 'Реле 2', 3, 2)",
};

// Each link grid offers only the devices its links may take: of the device's
// own panel (a keypad: of the panel its panel stands behind; a camera: of
// every panel), of the kinds and ports that suit, confirmations from active
// inputs only.
TEST(ConfigHardPage, LinkGridsOfferOnlyTheDevicesALinkMayTake)
{
    HardPageFixture f;
    f.db.run(linkRows);
    const TDMTables &t = f.form->Tables();
    for (TFTable *table : {t.TableControllers, t.TablePanels, t.TablePanelDevices})
        RefreshDataSet(table);
    struct Case
    {
        const char *device;
        TFTable *links;
        QStringList offered;
    };
    const QStringList accessPanel = {"Датчик двери 2", "Старый датчик", "Замок", "Кнопка"};
    const Case cases[] = {
        {"Вход", t.TablePanelConnectDevices, accessPanel},
        {"Вход", t.TablePanelConnectDevicesAlarm, accessPanel},
        {"Вход", t.TablePanelConfirmDevices, {"Датчик двери 2"}},
        {"Датчик двери 2", t.TablePanelConnectDevices, accessPanel},
        {"Считыватель 30", t.TablePanelConnectDevices, {"Считыватель 30", "Вход 6", "Реле 0"}},
        {"Клавиатура", t.TablePanelConnectDevicesGuard,
         {"Вход", "Выход", "Датчик двери 2", "Старый датчик", "Замок", "Кнопка"}},
        {"Камера 1", t.TablePanelConnectDevicesVideo,
         {"Вход", "Выход", "Датчик двери 2", "Замок", "Кнопка", "Шлейф 1", "Клавиатура", "Камера 1", "Замок склада",
          "Считыватель 30", "Вход 2", "Вход 6", "Реле 0", "Реле 2"}},
        {"Датчик двери 2", t.TablePanelConfirmDevices, {"Датчик двери 2"}},
    };
    THardPage &page = f.page();
    for (const Case &c : cases) {
        page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, c.device));
        EXPECT_EQ(offeredDevices(c.links->fieldByName("LDEVICE")), c.offered)
            << c.device << " " << c.links->objectName().toStdString();
    }
}

// An input's door-closing check names the inputs that confirm the closing.
TEST(ConfigHardPage, AnInputsClosingCheckListsItsConfirmations)
{
    HardPageFixture f;
    f.db.run({"UPDATE PDEVICES SET PAR8 = 1 WHERE ID = 3",
              "INSERT INTO PCCDEVS (PDEVICE, PCDEVICE, T) VALUES (3, 3, '00:00:05')"});
    for (TFTable *table : {f.form->Tables().TablePanelDevices, f.form->Tables().TablePanelConfirmDevices})
        RefreshDataSet(table);
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Датчик двери 2"));
    auto *grid = page.PageControlHard->currentWidget()->findChild<TDBGridEh *>("DBGridPanelConfirmDevicesIn");
    ASSERT_TRUE(grid);
    EXPECT_FALSE(page.PageControlHard->currentWidget()->findChild<QWidget *>("PanelCheckDoorIn")->isHidden());
    EXPECT_EQ(grid->columnByField("LDEVICE")->titleCaption(), "Подтверждение закрытия от");
    EXPECT_EQ(f.form->Tables().TablePanelConfirmDevices->fieldByName("LDEVICE")->asString(), "Датчик двери 2");
}

// A device chosen in a link grid is stored as the link, and the grid names it.
TEST(ConfigHardPage, ALinkStoresTheChosenDevice)
{
    HardPageFixture f;
    f.db.run(linkRows);
    const TDMTables &t = f.form->Tables();
    RefreshDataSet(t.TablePanelDevices);
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Вход"));
    TFTable *links = t.TablePanelConnectDevices;
    TDBLookupComboBox list;
    list.setField(links->fieldByName("LDEVICE"));
    links->append();
    list.setCurrentIndex(list.findText("Замок"));
    emit list.activated(list.currentIndex()); // as the operator's pick
    links->post();
    EXPECT_EQ(f.db.scalar("SELECT PCDEVICE FROM PCDEVS WHERE PDEVICE = 1 AND CTYPE = 0").toInt(), 5);
    EXPECT_EQ(links->fieldByName("LDEVICE")->asString(), "Замок");
    EXPECT_EQ(list.findText("Замок склада"), -1);
}

TEST(ConfigHardPage, MoveTargetsAreTheMenusFixedActionsAndThePopupsItems)
{
    HardPageFixture f;
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Линия 3', 0)"});
    RefreshDataSet(f.form->Tables().TableControllers);
    THardPage &page = f.page();
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Проходная"));
    QStringList shown;
    for (QAction *action : page.ActionMoveHardN)
        if (action->isVisible())
            shown << action->objectName() + "=" + action->text();
    EXPECT_EQ(shown, (QStringList{"ActionMoveHard1=Линия 3", "ActionMoveHard2=Линия VMNET"}));
    EXPECT_EQ(page.ActionMoveHardN.size(), 16);
    QStringList popup;
    for (QAction *item : page.PopupMenuItemMoveHard->actions())
        popup << item->text();
    EXPECT_EQ(popup, (QStringList{"Линия 3", "Линия VMNET"}));
    page.ActionMoveHardN[0]->trigger();
    EXPECT_EQ(f.messages.value(0), "Переместить Проходная к Линия 3 ?");
    EXPECT_EQ(f.db.scalar("SELECT PCONTROLLER FROM PANELS WHERE ID = 1").toInt(), 3);

    // A controller is no target of panels while nothing but a controller is selected.
    page.TreeViewHard->setCurrentItem(findItem(page.TreeViewHard, "Линия 3"));
    for (QAction *action : page.ActionMoveHardN)
        EXPECT_FALSE(action->isVisible());
}

// What the service works on shows in bold; a device with a sound carries its picture.
TEST(ConfigHardPage, MarksWhatTheServiceWorksOnAndRowsWithASound)
{
    HardPageFixture f;
    THardPage &page = f.page();
    const auto bold = [&](const char *caption) { return findItem(page.TreeViewHard, caption)->font(0).bold(); };
    EXPECT_FALSE(bold("Линия 1"));
    page.SetWorkingOn(1, 1);
    EXPECT_TRUE(bold("Линия 1"));
    EXPECT_TRUE(bold("Проходная"));
    EXPECT_FALSE(bold("Линия VMNET"));
    EXPECT_FALSE(bold("Корпус А")) << "the folder";
    RefreshDataSet(f.form->Tables().TablePanels);
    EXPECT_TRUE(bold("Проходная")) << "a rebuild keeps the mark";
    page.SetWorkingOn(2, 0);
    EXPECT_FALSE(bold("Проходная"));
    EXPECT_TRUE(bold("Линия VMNET"));

    auto *drawing = dynamic_cast<THardTreeDelegate *>(page.TreeViewHard->itemDelegate());
    ASSERT_TRUE(drawing);
    QTreeWidgetItem *sensor = findItem(page.TreeViewHard, "Датчик двери 2");
    QTreeWidgetItem *reader = findItem(page.TreeViewHard, "Вход");
    page.TreeViewHard->expandAll();
    page.TreeViewHard->setCurrentItem(sensor);
    const QModelIndex sensorIndex = page.TreeViewHard->currentIndex();
    page.TreeViewHard->setCurrentItem(reader);
    const QModelIndex readerIndex = page.TreeViewHard->currentIndex();
    EXPECT_TRUE(drawing->hasSound(sensorIndex));
    EXPECT_FALSE(drawing->hasSound(readerIndex));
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

// A picture of a reader's link grid with its device list dropped down, on the
// demo site: only when GARDIX_SHOTS names a folder (under an X server, where
// the drop-down is a window of its own).
class LinkGridScreens : public DemoSiteConfigTest
{
};

TEST_F(LinkGridScreens, Screenshot)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    startAs({"RIGHT_HARD", "RIGHT_HARD_VIEW", "RIGHT_HARD_NEW", "RIGHT_HARD_EDIT", "RIGHT_HARD_DEL"});
    f.form->resize(1200, 760);
    f.form->show();
    f.form->PageControl->setCurrentWidget(f.form->PageHard);
    const int reader = f.db.scalar("SELECT FIRST 1 ID FROM PDEVICES WHERE DTYPE = 1 ORDER BY ID").toInt();
    ASSERT_TRUE(f.form->PageHard->SelectNode(THardSource::Devices, reader));
    auto *grid = f.form->PageHard->PageControlHard->currentWidget()->findChild<TDBGridEh *>("DBGridPanelConnectDevices");
    ASSERT_TRUE(grid);
    f.form->Tables().TablePanelConnectDevices->append();
    QApplication::processEvents();
    const QModelIndex cell = grid->model()->index(grid->dataModel()->activeRow(), grid->columnByField("LDEVICE")->index());
    grid->setCurrentIndex(cell);
    // The editor the grid gives the cell, in the cell.
    auto *list = new TDBLookupComboBox(grid->viewport());
    list->setGeometry(grid->visualRect(cell));
    list->setField(f.form->Tables().TablePanelConnectDevices->fieldByName("LDEVICE"));
    list->show();
    list->showPopup();
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath("LinkGridDevices.png"));
    list->hidePopup();
    CancelTable(f.form->Tables().TablePanelConnectDevices);
    // A door sensor whose closing is checked, with its confirmations.
    const int sensor = f.db.scalar("SELECT FIRST 1 ID FROM PDEVICES WHERE DTYPE = 2 ORDER BY ID").toInt();
    f.db.run({QStringLiteral("UPDATE PDEVICES SET PAR8 = 1 WHERE ID = %1").arg(sensor)});
    RefreshDataSet(f.form->Tables().TablePanelDevices);
    ASSERT_TRUE(f.form->PageHard->SelectNode(THardSource::Devices, sensor));
    auto *tabs = f.form->PageHard->PageControlHard->currentWidget()->findChild<QTabWidget *>();
    if (tabs)
        tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("InputClosingCheck.png"));
}

// "Удалить" of the hardware goes through the table tools' delete: their
// question names the row; "No" keeps it, "Yes" removes the row and its node.
TEST(HardPageDelete, GoesThroughTheTableToolsDelete)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Entrance', 0, 1)")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_HARD", "RIGHT_HARD_EDIT", "RIGHT_HARD_DEL"}));
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    THardPage &page = *f.form->PageHard;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return answer;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    const auto panels = [&] { return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM PANELS WHERE ID = 10")).toInt(); };
    for (const auto given : {QMessageBox::No, QMessageBox::Yes}) {
        asked.clear();
        answer = given;
        ASSERT_TRUE(page.SelectNode(THardSource::Panels, 10));
        ASSERT_TRUE(page.ActionDeleteHard->isEnabled());
        page.ActionDeleteHard->trigger();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked.first().contains(QStringLiteral("Entrance"))) << asked.first().toStdString();
        EXPECT_EQ(panels(), given == QMessageBox::Yes ? 0 : 1);
    }
    EXPECT_FALSE(page.SelectNode(THardSource::Panels, 10)) << "the node went with the row";
}

// The portable reader's identity on its panel page: a click on the shown ID
// offers the identity of the reader a server reported on this computer's
// base. "Да" takes it over into the row (stored as the two words of the
// serial number), "Нет" keeps the row's and opens the edit, "Отмена" opens
// nothing; with no reader on the base the edit opens without a question.
TEST(HardPageReaderIdentity, TheClickOffersTheReaderOnTheBase)
{
    struct Case
    {
        bool readerOnBase;
        QMessageBox::StandardButton answer;
        bool asked, editOpen;
        const char *stored; // PAR11 and PAR12 after the post
    };
    const Case cases[] = {{true, QMessageBox::Yes, true, true, "0000ABCD00001234"},
                          {true, QMessageBox::No, true, true, "0000111100002222"},
                          {true, QMessageBox::Cancel, true, false, "0000111100002222"},
                          {false, QMessageBox::Yes, false, true, "0000111100002222"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << (c.readerOnBase ? "" : ", base empty"));
        ConfigWindowFixture f;
        f.db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Объект')"),
                  QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR9) VALUES (1, 'База', 7, 1)"),
                  QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR11, PAR12) "
                                 "VALUES (10, 1, 'Обходчик', 11, 1, %1, %2)").arg(0x1111).arg(0x2222)});
        f.start(f.addOperator(QStringLiteral("Техник"), {"RIGHT_HARD", "RIGHT_HARD_VIEW", "RIGHT_HARD_EDIT"}));
        QStringList asked;
        const QString shots = qEnvironmentVariable("GARDIX_SHOTS");
        const bool shoot = !shots.isEmpty() && c.readerOnBase && c.answer == QMessageBox::Yes;
        SetMessageDialogHook([&](const QString &text, QMessageBox::Icon kind) {
            asked << text;
            if (shoot)
                CreateAppMessageDialog(text, kind, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                    ->grab()
                    .save(QDir(shots).filePath("ReaderIdentityQuestion.png"));
            return c.answer;
        });
        const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
        THardPage &page = *f.form->PageHard;
        f.form->resize(1200, 760);
        f.form->PageControl->setCurrentWidget(&page);
        ASSERT_TRUE(page.SelectNode(THardSource::Panels, 10));
        ASSERT_EQ(page.PageControlHard->currentWidget()->objectName(), QStringLiteral("TabSheetKorvanel"));
        if (c.readerOnBase) {
            f.form->Queue->InfoReader.QueueInfoEvent({-50, 0xABCD, 0x1234, f.dm->ComputerID()});
            f.form->Queue->InfoReader.TimerInfoTimer();
        }
        QWidget *sheet = page.PageControlHard->currentWidget();
        auto *text = sheet->findChild<TDBText *>(QStringLiteral("DBTextKRID"));
        auto *edit = sheet->findChild<TDBEdit *>(QStringLiteral("DBEditKRID"));
        ASSERT_TRUE(text && edit);
        EXPECT_EQ(text->text(), QStringLiteral("0000111100002222"));
        text->click();
        EXPECT_EQ(asked, c.asked ? QStringList{QStringLiteral("Ввести ID <0000ABCD00001234> с подключенного устройства ?")}
                                 : QStringList{});
        EXPECT_EQ(edit->isVisibleTo(sheet), c.editOpen);
        EXPECT_EQ(text->isVisibleTo(sheet), !c.editOpen);
        EXPECT_EQ(edit->text(), QLatin1String(c.stored)) << "both words of the identity are shown";
        if (shoot)
            f.form->grab().save(QDir(shots).filePath("ReaderIdentityTaken.png"));
        TFTable *panels = f.form->Tables().TablePanels;
        if (IsEditing(panels))
            panels->post();
        const auto word = [&](const char *column) {
            const quint32 value = f.db.scalar(QStringLiteral("SELECT %1 FROM PANELS WHERE ID = 10").arg(column)).toUInt();
            return QStringLiteral("%1").arg(value, 8, 16, QChar('0')).toUpper();
        };
        EXPECT_EQ(word("PAR11") + word("PAR12"), QLatin1String(c.stored));
    }
}

namespace {

// Two portable readers on a base; the first one's page is shown.
class ReaderIdentityFixture : public ConfigWindowFixture
{
public:
    ReaderIdentityFixture()
    {
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Объект')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR9) VALUES (1, 'База', 7, 1)"),
                QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR11, PAR12) "
                               "VALUES (10, 1, 'Обходчик', 11, 1, %1, %2)").arg(0x1111).arg(0x2222),
                QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR11, PAR12) "
                               "VALUES (11, 1, 'Обходчик 2', 11, 2, %1, %2)").arg(0x3333).arg(0x4444)});
        start(addOperator(QStringLiteral("Техник"), {"RIGHT_HARD", "RIGHT_HARD_VIEW", "RIGHT_HARD_EDIT"}));
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        form->resize(1200, 760);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->PageControl->setCurrentWidget(&page());
        EXPECT_TRUE(page().SelectNode(THardSource::Panels, 10));
        QWidget *sheet = page().PageControlHard->currentWidget();
        text = sheet->findChild<TDBText *>(QStringLiteral("DBTextKRID"));
        edit = sheet->findChild<TDBEdit *>(QStringLiteral("DBEditKRID"));
    }
    ~ReaderIdentityFixture() { SetMessageDialogHook({}); }

    THardPage &page() { return *form->PageHard; }
    // Opens the identity edit and types over its text, the focus in it.
    void typeIdentity(const QString &typed)
    {
        text->click();
        ASSERT_TRUE(edit->isVisible());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        QApplication::processEvents();
    }
    QString stored(int panel)
    {
        const auto word = [&](const char *column) {
            const quint32 value =
                db.scalar(QStringLiteral("SELECT %1 FROM PANELS WHERE ID = %2").arg(QLatin1String(column)).arg(panel))
                    .toUInt();
            return QStringLiteral("%1").arg(value, 8, 16, QChar('0')).toUpper();
        };
        return word("PAR11") + word("PAR12");
    }
    int currentPanel() { return page().CurrentNode() ? page().CurrentNode()->pObject : 0; }

    TDBText *text = nullptr;
    TDBEdit *edit = nullptr;
    QStringList messages;
};

struct TypedIdentity
{
    const char *typed;
    bool taken;
};

// Anything but sixteen hexadecimal digits is no identity; empty clears it.
const TypedIdentity typedIdentities[] = {
    {"0000abcd00001234", true}, {"", true}, {"xyz", false}, {"0000ABCD0000123G", false}, {"12345", false},
    {"0000ABCD000012345", false},
};

} // namespace

// Leaving the identity edit writes what was typed; what is no identity is
// refused with a message of ours, the typed text stays open for correction
// and nothing of it is stored.
TEST(HardPageReaderIdentity, LeavingTheEditRefusesWhatIsNoIdentity)
{
    for (const TypedIdentity &c : typedIdentities) {
        SCOPED_TRACE(c.typed);
        ReaderIdentityFixture f;
        ASSERT_TRUE(f.text && f.edit);
        f.typeIdentity(QLatin1String(c.typed));
        f.page().TreeViewHard->setFocus();
        QApplication::processEvents();
        TFTable *panels = f.form->Tables().TablePanels;
        if (c.taken) {
            EXPECT_EQ(f.messages.join('\n').toStdString(), "");
            ASSERT_TRUE(PostTable(panels));
            EXPECT_EQ(f.stored(10).toStdString(), c.typed[0] ? QString::fromLatin1(c.typed).toUpper().toStdString()
                                                             : "0000000000000000");
            EXPECT_FALSE(f.edit->isVisible()) << "back to the text";
            continue;
        }
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages.first().contains(QStringLiteral("16 шестнадцатеричных цифр")))
            << f.messages.first().toStdString();
        EXPECT_TRUE(f.edit->isVisible()) << "open for correction";
        EXPECT_EQ(f.edit->text().toStdString(), c.typed);
        f.messages.clear();
        EXPECT_THROW(PostTable(panels), EInputError) << "the typed text is refused again, not stored as 0";
        EXPECT_EQ(f.stored(10).toStdString(), "0000111100002222");
    }
}

// Another reader chosen in the tree while the edit is open: what was typed
// is written to the reader it was typed for, and the new reader's identity
// shows as text. What is no identity keeps the tree on its reader, with the
// edit open.
TEST(HardPageReaderIdentity, ChoosingAnotherReaderWritesWhatWasTyped)
{
    // The edit's own refusals are told above; here one of each road.
    for (const TypedIdentity &c : {typedIdentities[0], typedIdentities[2]}) {
        SCOPED_TRACE(c.typed);
        ReaderIdentityFixture f;
        ASSERT_TRUE(f.text && f.edit);
        f.typeIdentity(QLatin1String(c.typed));
        ASSERT_TRUE(f.page().SelectNode(THardSource::Panels, 11));
        QApplication::processEvents();
        if (c.taken) {
            EXPECT_EQ(f.messages.join('\n').toStdString(), "");
            EXPECT_EQ(f.currentPanel(), 11);
            EXPECT_EQ(f.stored(10).toStdString(), "0000ABCD00001234");
            EXPECT_FALSE(f.edit->isVisible());
            EXPECT_TRUE(f.text->isVisible());
            EXPECT_EQ(f.text->text().toStdString(), "0000333300004444");
            continue;
        }
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.currentPanel(), 10) << "the tree stays on the reader typed for";
        EXPECT_TRUE(f.edit->isVisible());
        EXPECT_EQ(f.edit->text().toStdString(), c.typed);
        EXPECT_EQ(f.stored(10).toStdString(), "0000111100002222");
        EXPECT_EQ(f.stored(11).toStdString(), "0000333300004444");
    }
}

// The same by a click in the tree, which first takes the focus from the
// edit: the refused text stays with the reader it was typed for, and the
// page goes on showing that reader's row.
TEST(HardPageReaderIdentity, AClickOnAnotherReaderKeepsTheRefusedTextWithItsReader)
{
    ReaderIdentityFixture f;
    ASSERT_TRUE(f.text && f.edit);
    f.typeIdentity(QStringLiteral("xyz"));
    QTreeWidget *tree = f.page().TreeViewHard;
    const QList<QTreeWidgetItem *> other = tree->findItems(QStringLiteral("Обходчик 2"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(other.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other.first()).center());
    QApplication::processEvents();
    EXPECT_FALSE(f.messages.isEmpty());
    EXPECT_EQ(f.currentPanel(), 10);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->currentItem()}) << "the click's node is not shown chosen";
    EXPECT_EQ(f.form->Tables().TablePanels->fieldByName(QStringLiteral("ID"))->asInteger(), 10)
        << "the page shows the reader the tree shows";
    EXPECT_TRUE(f.edit->isVisible());
    EXPECT_EQ(f.edit->text().toStdString(), "xyz");
    EXPECT_EQ(f.stored(10).toStdString(), "0000111100002222");
    EXPECT_EQ(f.stored(11).toStdString(), "0000333300004444");
}
