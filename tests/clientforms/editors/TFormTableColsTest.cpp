#include "TFormTableCols.h"

#include "AppLifecycle.h"
#include "Dialogs.h"
#include "EditorsFixture.h"
#include "FormSettings.h"
#include "GridRegKey.h"
#include "Reg.h"
#include "TableToolsHost.h"
#include "TTreeCols.h"
#include "TreeData.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// A grid with three declared columns over a table of three keys.
class ColumnDialog : public SettingsCase
{
protected:
    ColumnDialog() { declareColumns(keys.grid); }

    static void declareColumns(TDBGridEh *grid)
    {
        for (const char *name : {"ID", "K", "NAME"})
            grid->addColumn(QLatin1String(name))->setTitleCaption(QLatin1String(name));
    }
    TColumnEh *column(const char *name) const { return keys.grid->columnByField(QLatin1String(name)); }

    // Opens the dialog on the grid and runs `act` inside its modal loop;
    // `act` must close it.
    int run(const std::function<void(TFormTableCols &)> &act, int tag = 0)
    {
        TFormTableCols dialog(&keys.form, tag);
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.ShowProperty(keys.grid);
    }

    static QTreeWidgetItem *node(TFormTableCols &dialog, const QString &text)
    {
        const auto found = dialog.TreeViewCols->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    static void tick(QTreeWidgetItem *node, bool on) { node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }

    KeysForm keys{3};
};

} // namespace

// Apply changes the grid at once; Cancel afterwards drops only what came
// after Apply. What was applied is stored with the form for this user and
// comes back for him alone.
TEST_F(ColumnDialog, ApplyThenCancelKeepsTheAppliedLayoutWhichPersistsPerUser)
{
    const int result = run([&](TFormTableCols &dialog) {
        tick(node(dialog, "K"), false);
        node(dialog, "NAME")->setText(0, QStringLiteral("Название"));
        dialog.EditName->setText(QStringLiteral("Ключи"));
        dialog.CheckBoxTitles->setChecked(false);
        dialog.ButtonApply->click();
        EXPECT_TRUE(dialog.isVisible());
        tick(node(dialog, "ID"), false);
        dialog.ButtonCancel->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(column("K")->isVisible());
    EXPECT_TRUE(column("ID")->isVisible());
    EXPECT_EQ(column("NAME")->titleCaption(), QStringLiteral("Название"));
    EXPECT_EQ(keys.grid->toolTip(), QStringLiteral("Ключи"));
    EXPECT_FALSE(keys.grid->options() & TDBGridEh::dgTitles);

    SaveFormSettings(&keys.form, AppRegKey);
    for (int user : {7, 8}) {
        ChangeProgramState({.userId = user});
        QWidget form;
        form.setObjectName(QStringLiteral("FormKeys"));
        auto *grid = new TDBGridEh(&form);
        grid->setObjectName(QStringLiteral("GridKeys"));
        declareColumns(grid);
        LoadFormSettings(&form, AppRegKey);
        const bool own = user == 7;
        EXPECT_EQ(grid->columnByField(QStringLiteral("K"))->isVisible(), !own) << user;
        EXPECT_EQ(grid->columnByField(QStringLiteral("NAME"))->titleCaption(),
                  own ? QStringLiteral("Название") : QStringLiteral("NAME"))
            << user;
        EXPECT_EQ(bool(grid->options() & TDBGridEh::dgTitles), !own) << user;
    }
}

TEST_F(ColumnDialog, OkAppliesTicksTitlesAndOptionsAndCloses)
{
    const int result = run([&](TFormTableCols &dialog) {
        // The window is wide enough for its check boxes' captions.
        for (const QCheckBox *box : {dialog.CheckBoxColLines, dialog.CheckBoxRowLines})
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_TRUE(dialog.CheckBoxTitles->isChecked());
        EXPECT_EQ(GetNodeState(dialog.TreeViewCols->topLevelItem(0)), csChecked);
        tick(node(dialog, "ID"), false);
        EXPECT_EQ(GetNodeState(dialog.TreeViewCols->topLevelItem(0)), csPartly);
        dialog.CheckBoxRowLines->setChecked(false);
        dialog.ButtonOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(column("ID")->isVisible());
    EXPECT_TRUE(column("K")->isVisible());
    EXPECT_FALSE(keys.grid->options() & TDBGridEh::dgRowLines);
    EXPECT_TRUE(keys.grid->options() & TDBGridEh::dgColLines);
}

// A "group|name" title is listed as one line of words, and keeps its group
// in the grid unless the user renames it.
TEST_F(ColumnDialog, GroupedTitlesAreListedAsWords)
{
    column("NAME")->setTitleCaption(QStringLiteral("Документы|Паспорт"));
    column("K")->setTitleCaption(QStringLiteral("Документы|Полис"));
    const int result = run([&](TFormTableCols &dialog) {
        EXPECT_EQ(node(dialog, QStringLiteral("Документы|Паспорт")), nullptr);
        ASSERT_NE(node(dialog, QStringLiteral("Документы: Паспорт")), nullptr);
        node(dialog, QStringLiteral("Документы: Полис"))->setText(0, QStringLiteral("Полис ОМС"));
        dialog.ButtonOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(column("NAME")->titleCaption(), QStringLiteral("Документы|Паспорт"));
    EXPECT_EQ(column("K")->titleCaption(), QStringLiteral("Полис ОМС"));
}

// The grid's host hears of every change the dialog applies, and of none
// when it is cancelled.
TEST_F(ColumnDialog, TheHostIsToldOfEachAppliedChange)
{
    int told = 0;
    keys.grid->onLayoutChanged = [&told](TDBGridEh &) { ++told; };
    run([&](TFormTableCols &dialog) {
        tick(node(dialog, "K"), false);
        dialog.ButtonApply->click();
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(column("K")->isVisible()) << "told after the change";
        dialog.ButtonOk->click();
    });
    EXPECT_EQ(told, 2);
    run([&](TFormTableCols &dialog) { dialog.ButtonCancel->click(); });
    EXPECT_EQ(told, 2);
}

namespace {

// A host that puts NAME under a group node of its own and leaves K out.
class GroupingHost : public MainFormBase, public TableToolsHost
{
public:
    bool TreeColsQuestion(TTreeCols &question) override
    {
        if (!question.Field)
            return false;
        const QString name = question.Field->fieldName();
        if (name == QLatin1String("K")) {
            question.NewNode = nullptr;
            return true;
        }
        if (name == QLatin1String("NAME")) {
            QTreeWidgetItem *group = AddTreeNode(question.TreeView, question.NewNode, QStringLiteral("Группа"), {},
                                                 nullptr, 0, 0, -1);
            question.NewNode = new QTreeWidgetItem(group);
            return true;
        }
        return false;
    }
};

} // namespace

// Group nodes cannot be renamed and are no columns; a column the host left
// out keeps what it had, whatever happens to the rest.
TEST_F(ColumnDialog, HostGroupsColumnsAndLeavesSomeOut)
{
    GroupingHost host;
    SetMainForm(&host);
    run([&](TFormTableCols &dialog) {
        EXPECT_EQ(node(dialog, "K"), nullptr);
        QTreeWidgetItem *group = node(dialog, QStringLiteral("Группа"));
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(node(dialog, "NAME")->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(node(dialog, "NAME")->parent(), group);
        tick(dialog.TreeViewCols->topLevelItem(0), false); // the whole tree
        EXPECT_EQ(GetNodeState(node(dialog, "NAME")), csUnchecked);
        group->setText(0, QStringLiteral("Другое"));
        dialog.ButtonOk->click();
    });
    SetMainForm(nullptr);
    EXPECT_FALSE(column("ID")->isVisible());
    EXPECT_FALSE(column("NAME")->isVisible());
    EXPECT_TRUE(column("K")->isVisible());
    EXPECT_EQ(column("NAME")->titleCaption(), QStringLiteral("NAME"));
}

// A colour chosen for the columns recolours every column on Yes; on No only
// the grid's own colour changes.
TEST_F(ColumnDialog, ColourForAllColumnsOnlyOnYes)
{
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        const QColor before = column("K")->color();
        const QColor chosen = answer == QMessageBox::Yes ? QColor(Qt::yellow) : QColor(Qt::cyan);
        QString asked;
        SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
            asked = text;
            return answer;
        });
        run([&](TFormTableCols &dialog) {
            QTimer::singleShot(0, [chosen] {
                auto *colors = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(colors, nullptr);
                colors->setCurrentColor(chosen);
                colors->accept();
            });
            dialog.ButtonColor->click();
            dialog.ButtonOk->click();
        });
        SetMessageDialogHook(nullptr);
        EXPECT_EQ(asked, QStringLiteral("Установить этот цвет у всех колонок ?"));
        EXPECT_EQ(keys.grid->color(), chosen);
        for (const char *name : {"ID", "K", "NAME"})
            EXPECT_EQ(column(name)->color(), answer == QMessageBox::Yes ? chosen : before) << name;
    }
}

// Print mode asks only which columns to print: the stored "Print" ticks
// come first, "Из таблицы" ticks the columns the grid shows, and OK stores
// the ticks where the column keys exist without touching the grid.
TEST_F(ColumnDialog, PrintModeReadsAndStoresThePrintTicks)
{
    SaveFormSettings(&keys.form, AppRegKey); // the grid's column keys exist from now on
    const QString key = GridRegKey(keys.grid);
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\K"), false));
        reg.WriteBool(QStringLiteral("Print"), false);
        reg.DeleteKey(key + QStringLiteral("\\NAME"));
    }
    column("ID")->setVisible(false);
    QList<TColumnCopy> copies;
    const int result = run(
        [&](TFormTableCols &dialog) {
            EXPECT_FALSE(dialog.PanelCommon->isVisible());
            EXPECT_TRUE(dialog.ButtonAsTable->isVisible());
            EXPECT_EQ(GetNodeState(node(dialog, "K")), csUnchecked);
            EXPECT_EQ(GetNodeState(node(dialog, "ID")), csUnchecked);
            dialog.ButtonAsTable->click();
            EXPECT_EQ(GetNodeState(node(dialog, "K")), csChecked);
            EXPECT_EQ(GetNodeState(node(dialog, "ID")), csUnchecked);
            tick(node(dialog, "NAME"), false);
            dialog.ButtonOk->click();
            copies = dialog.curColumns;
        },
        1);
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ((QList<bool>{copies[0].visible, copies[1].visible, copies[2].visible}), (QList<bool>{false, true, false}));
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\K"), false));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Print")));
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\ID"), false));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Print")));
    EXPECT_FALSE(reg.KeyExists(key + QStringLiteral("\\NAME")));
    EXPECT_TRUE(column("NAME")->isVisible());
}
