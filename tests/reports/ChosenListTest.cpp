// The chosen owners and keys of the report generator's filter pages.
#include "ReportsWindowFixture.h"

#include "ClientDataSet.h"
#include "CreateAddFields.h"
#include "DatasetRoutines.h"
#include "TTreeCols.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Sends the ShortcutOverride ahead of the KeyPress, the order in which Qt delivers a real key.
// sendEvent hands both straight to the widget, so no focus is needed, and their effects can be
// checked as soon as this returns.
void press(QWidget *widget, int key)
{
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &override);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(ReportsChosenLists, AnOwnerAddedTwiceIsOneRowAndTheFilterFollowsTheList)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    m.PageControl->setCurrentWidget(m.TabSheetEvents);
    ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), 101));
    m.ActionAddCard->trigger();
    // The add takes the owners table's current record, which the two triggers leave no chance to
    // change, so the same ID is offered twice and must stay one row.
    m.ActionAddCard->trigger();
    EXPECT_EQ(m.ChosenCards->Ids(), QList<int>{101});
    EXPECT_EQ(m.ChosenCards->Table->fieldByName(QStringLiteral("CFIO"))->asString(), QStringLiteral("Иванов Иван"));
    EXPECT_TRUE(m.ActionFilterSCards->isChecked()) << "a first row switches the filter on";
    EXPECT_TRUE(m.ActionFilterCards->isChecked());
    EXPECT_EQ(m.PageControl->currentWidget(), m.TabSheetCards) << "and shows its page";
    m.ActionRunExecute();
    // Hours count on from the fixture's first day, newest row first: 10 and 8 are owner 101's rows
    // on that day.
    EXPECT_EQ(f.shownHours(), (QList<int>{10, 8}));

    // A double click in the owners grid chooses its row.
    ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), 102));
    EXPECT_TRUE(m.OpenRowQuestion(m.Tables().TableCards));
    m.ActionRunExecute();
    // The second owner adds 9 and 32, the latter being 24 + 8, or 08:00 on the following day.
    EXPECT_EQ(f.shownHours(), (QList<int>{32, 10, 9, 8}));

    // The owners grid follows the chosen row.
    ASSERT_TRUE(m.ChosenCards->GoTo(101));
    // Owner 101 sits in row 0, and selecting a row that is already current signals no change.
    // Going through row 1 makes the return to row 0 a real move, which brings the owners table
    // back from 102.
    m.ChosenCards->Grid->selectRow(1);
    m.ChosenCards->Grid->selectRow(0);
    EXPECT_EQ(m.Tables().TableCards->fieldByName(QStringLiteral("ID"))->asInteger(), 101);

    // One press removes one row, so two presses empty the list of 101 and 102.
    press(m.ChosenCards->Grid, Qt::Key_Delete);
    press(m.ChosenCards->Grid, Qt::Key_Delete);
    EXPECT_FALSE(m.ChosenCards->HasRows());
    EXPECT_FALSE(m.ActionFilterSCards->isChecked()) << "the last row removed switches the filter off";
    m.ActionRunExecute();
    // With the owners' switch off, all seven seeded rows of the period are back.
    EXPECT_EQ(f.shownHours().size(), 7);
}

TEST(ReportsChosenLists, AllKeysAreChosenAndF5EmptiesTheListOnlyAfterAYes)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Both locals are captured by reference: the texts gather in asked, and changing answer later
    // changes the reply without setting the hook again.
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return answer;
    });

    press(m.ChosenKeys->Grid, Qt::Key_F5);
    EXPECT_TRUE(asked.isEmpty()) << "an empty list asks nothing";

    ASSERT_TRUE(LocateRecord(m.Tables().TableKeys, QStringLiteral("ID"), 202));
    m.ActionAddKeys->trigger();
    QList<int> keys = m.ChosenKeys->Ids();
    // The order of the chosen keys is not part of the check, so they are sorted before comparing.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<int>{201, 202, 203}));
    EXPECT_EQ(m.Tables().TableKeys->fieldByName(QStringLiteral("ID"))->asInteger(), 202) << "the keys grid stays";
    EXPECT_TRUE(m.ActionFilterSKeys->isChecked());
    ASSERT_TRUE(m.ChosenKeys->GoTo(203));
    m.ChosenKeys->RemoveCurrent();
    m.ActionRunExecute();
    // Without key 203 the rows 11, 12 and 13 of the period's seven drop out, since they match
    // neither 201 nor 202.
    EXPECT_EQ(f.shownHours(), (QList<int>{32, 10, 9, 8}));

    press(m.ChosenKeys->Grid, Qt::Key_F5);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Очистить список карт ?")});
    EXPECT_EQ(m.ChosenKeys->Ids().size(), 2) << "no keeps the list";
    answer = QMessageBox::Yes;
    press(m.ChosenKeys->Grid, Qt::Key_F5);
    EXPECT_FALSE(m.ChosenKeys->HasRows());
    EXPECT_FALSE(m.ActionFilterSKeys->isChecked());
    // The hook refers to this test's locals, so it is cleared before they go.
    SetMessageDialogHook({});
}

} // namespace

namespace {

TEST(ReportsChosenLists, TheOwnerTreeShowsTheCurrentOwnersVisibleNodes)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    // Only the top-level nodes are opened again, which leaves the second level visible and
    // everything deeper hidden.
    m.TreeViewCards->collapseAll();
    for (int i = 0; i < m.TreeViewCards->topLevelItemCount(); ++i)
        m.TreeViewCards->topLevelItem(i)->setExpanded(true);
    // Иванов: group, firm and post are visible; his department lies in the collapsed firm.
    ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), 102));
    // Coming from 102 makes this a change of record even if the table started on 101.
    ASSERT_TRUE(LocateRecord(m.Tables().TableCards, QStringLiteral("ID"), 101));
    QStringList selected;
    for (QTreeWidgetItem *node : m.TreeViewCards->selectedItems())
        selected << node->text(0);
    // selectedItems promises no order.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Бухгалтер"), QStringLiteral("Вектор"), QStringLiteral("Сотрудники")}));
}

TEST(ReportsChosenLists, ExtraFieldColumnsAreGroupedInTheColumnDialog)
{
    ReportsWindowFixture f;
    f.startSeeded();
    TFormMain &m = *f.form;
    QTreeWidget tree;
    QTreeWidgetItem *root = new QTreeWidgetItem(&tree, {QStringLiteral("Колонки")});
    Field *extra = m.Tables().QueryEvents->findField(AddFieldName(10));
    ASSERT_NE(extra, nullptr);
    TTreeCols question(&tree, m.DBGridEvents, extra);
    // NewNode works both ways: it goes in as the proposed parent and comes back as a node placed
    // under the group.
    question.NewNode = root;
    ASSERT_TRUE(m.TreeColsQuestion(question));
    QTreeWidgetItem *group = question.NewNode->parent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), root);
    EXPECT_LT(GetNodeImage(group), 0) << "never taken for a column";
    // The first call replaced NewNode, so the root is set again; the second answer must then find
    // the existing group instead of making another.
    question.NewNode = root;
    ASSERT_TRUE(m.TreeColsQuestion(question));
    EXPECT_EQ(question.NewNode->parent(), group) << "one group for every extra field";

    // An ordinary field is declined, so the form adds no grouping for it.
    TTreeCols plain(&tree, m.DBGridEvents, m.Tables().QueryEvents->findField(QStringLiteral("CFIO")));
    EXPECT_FALSE(m.TreeColsQuestion(plain));
}

} // namespace
