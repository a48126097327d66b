// The configuration tree and its pages on a real database, offscreen: the
// branches an operator sees, the rights of right types as stored and read by
// the other programs, the holiday dialog, reaction steps and event sounds.
#include "ConfigWindowFixture.h"
#include "DemoSiteConfigTest.h"

#include "ActionStepKinds.h"
#include "ActionsPage.h"
#include "TDBComboBox.h"
#include "TDBNavigator.h"
#include "TDBEdit.h"
#include "TableState.h"
#include "Dialogs.h"
#include "ExceptionHandler.h"
#include "CommonNames.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "ConfigTree.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EventNamesPage.h"
#include "SoundActions.h"
#include "FormEdActionStep.h"
#include "HardPage.h"
#include "HolidaysPage.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "DataSetTableModel.h"
#include "FormMasterHolidays.h"
#include "FormSelectAccessLevels.h"
#include "TTT.h"
#include "ReactionScript.h"
#include "RightTypesPage.h"
#include "RightsCheck.h"
#include "RightsTree.h"
#include "TreeData.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QSpinBox>
#include <QDir>
#include <QScopeGuard>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <memory>

#include <gtest/gtest.h>

namespace {

QStringList branchCaptions(const TConfigTree &tree)
{
    QStringList captions;
    QTreeWidgetItem *root = tree.TreeViewConfig->topLevelItem(0);
    // The root is tested in the loop condition, so a tree without a top node gives an empty list
    // instead of a null access.
    for (int i = 0; root && i < root->childCount(); ++i)
        captions << root->child(i)->text(0);
    return captions;
}

// What the grid's visible columns show, in order, joined by ";" (their captions unless told).
QString shownColumns(const TDBGridEh *grid, const std::function<QString(const TColumnEh &)> &text =
                                                [](const TColumnEh &column) { return column.titleCaption(); })
{
    QStringList shown;
    // Hidden columns are skipped, so an expected string lists what an operator sees without
    // opening the column dialog. The order is that of the grid's own column list.
    for (const TColumnEh *column : grid->columns())
        if (column->isVisible())
            shown << text(*column);
    return shown.join(';');
}

// A WAV file of some thousand bytes; its bytes.
QByteArray writeWav(const QString &name)
{
    // The length 16 is given because the literal holds zero bytes: "RIFF" is 4 bytes, the size
    // field 4 and "WAVEfmt " 8. Without it the array would end at the first zero, after 5 bytes.
    QByteArray wav("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    // 7 has no common factor with 256, so the 4000 bytes run through all byte values, zero
    // included. A store that cut the data at a zero or converted it as text would change it. With
    // the 16 bytes before them the file has 4016 bytes.
    for (int i = 0; i < 4000; ++i)
        wav.append(char(i * 7 % 256));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    // The QFile closes itself on return, so the bytes are on disk by the time the caller goes on
    // to load the file.
    return wav;
}

// Starts the window for an operator who may see time zones and event names, and checks the tree by
// its nodes: FindNode with id 0 gives the node of a whole list, and null when the branch was left
// out. The rights to operators, right types and replications go to a second operator first, since
// a right nobody holds would open its branch to this one too.
TEST(ConfigTree, BranchesFollowTheOperatorsRights)
{
    ConfigWindowFixture f;
    // No ids are given, and the checks below rely on the order of these rows: the two built-in
    // zones become 1 and 2, and the site's own zone becomes 3.
    f.db.run({QStringLiteral("INSERT INTO TZONES (NAME) VALUES ('Никогда')"),
              QStringLiteral("INSERT INTO TZONES (NAME) VALUES ('Всегда')"),
              QStringLiteral("INSERT INTO TZONES (NAME) VALUES ('Рабочее время')")});
    // Another right type holds the operators' rights, so that they are not free.
    f.addOperator(QStringLiteral("Другой"), {"RIGHT_USERS", "RIGHT_RIGHTS", "RIGHT_REPLS"});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_TZONES", "RIGHT_EVNAMES"}));
    const TConfigTree &tree = *f.form->ConfigTree;
    const TDMTables &t = f.form->Tables();
    ASSERT_EQ(tree.TreeViewConfig->topLevelItemCount(), 1);
    EXPECT_EQ(branchCaptions(tree).size(), 2) << branchCaptions(tree).join(',').toStdString();
    EXPECT_EQ(tree.FindNode(t.TableUsers, 0), nullptr);
    EXPECT_EQ(tree.FindNode(t.TableAccessZones, 0), nullptr);
    ASSERT_NE(tree.FindNode(t.TableEventNames, 0), nullptr);

    // The built-in zones 1 and 2 are listed but open no page; the site's do.
    const auto pageOf = [&](int id) {
        // Calls the tree's change handler directly, so no focus or click is needed. ShownPage() is
        // dereferenced even for a zone without a page, so it has to return a widget then as well;
        // an empty object name is what tells "no page" here.
        f.form->ConfigTree->TreeViewConfigChange(tree.FindNode(t.TableTimeZones, id));
        return tree.ShownPage()->objectName();
    };
    EXPECT_EQ(pageOf(3), QStringLiteral("TabSheetTimeZones"));
    EXPECT_EQ(t.TableTimeZones->fieldByName(QStringLiteral("ID"))->asInteger(), 3);
    EXPECT_TRUE(pageOf(1).isEmpty());
    EXPECT_TRUE(pageOf(2).isEmpty());
    // Follows the visit of zone 2: a node without a page must also clear the title left by the
    // page shown before it.
    EXPECT_TRUE(tree.LabelTitle->text().isEmpty());

    // A new zone rebuilds its branch; the rest of the tree stays.
    AppendRecordSQL(t.TableTimeZones, {QVariant(), QStringLiteral("Выходные")});
    // The row was written by SQL, past the open table, so the refresh is what brings it in and
    // makes the tree rebuild the branch. The 3 rows from the start and this one give the 4
    // children expected below.
    RefreshDataSet(t.TableTimeZones);
    EXPECT_EQ(tree.FindNode(t.TableTimeZones, 0)->childCount(), 4);
    // Nodes are looked up anew after the refresh, since pointers taken earlier may belong to items
    // the rebuild replaced.
    ASSERT_NE(tree.FindNode(t.TableEventNames, 0), nullptr);
}

// The counterpart of the test above: here no second operator holds RIGHT_USERS or RIGHT_RIGHTS, so
// the no-holder rule opens their branches although this operator has just the right to the
// configuration.
TEST(ConfigTree, WithoutAnyRightTypeHoldingThemTheOperatorsBranchesAreFreeAndHoldTheDatabaseUsers)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_"}));
    const TDMTables &t = f.form->Tables();
    QTreeWidgetItem *users = f.form->ConfigTree->FindNode(t.TableUsers, 0);
    ASSERT_NE(users, nullptr);
    // Connected as the database's default user, the database users come
    // first under the operators, then the right types.
    ASSERT_EQ(users->childCount(), 2);
    EXPECT_EQ(users->child(0)->text(0), QStringLiteral("Пользователи базы данных"));
    // The second child is recognised by the table in its node data, not by its caption, so a
    // reworded caption does not break the check.
    EXPECT_EQ(GetTreeData(users->child(1)).DataSource, t.TableRightTypes);
    EXPECT_GE(users->child(1)->childCount(), 1) << "one node per right type";
    // The parent of the operators' node has as many children as the root has branches, which fits
    // the operators being a branch of the root. The next check makes sure the database users are
    // not a branch beside them.
    EXPECT_EQ(users->parent()->childCount(), branchCaptions(*f.form->ConfigTree).size());
    EXPECT_FALSE(branchCaptions(*f.form->ConfigTree).contains(QStringLiteral("Пользователи базы данных")));
}

// Ticks written by the page are what the other programs read as rights.
TEST(ConfigTree, TicksOfARightTypeRoundTripAndAnotherProgramAgrees)
{
    ConfigWindowFixture f;
    // The administrator holds the rights asked about, so that nobody holds them by the no-holder rule.
    const int admin = f.addOperator(QStringLiteral("Админ"), {"RIGHT_CONFIG_", "RIGHT_USERS", "RIGHT_RIGHTS",
                                                             "RIGHT_TZONES", "RIGHT_HOLIDAYS"});
    const int clerk = f.addOperator(QStringLiteral("Кадровик"), {});
    // Rights belong to the right type and not to the operator, so the test needs the id of the
    // type that addOperator made for the clerk. The page is opened on that type, and the stored
    // text is read from it.
    const int clerkType = f.db.scalar(QStringLiteral("SELECT PRIGHTTYPE FROM USERS WHERE ID = %1").arg(clerk)).toInt();
    f.start(admin);
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    // The starting point: without this, the true answer after the post could have been there all
    // along.
    EXPECT_FALSE(UserHoldsRight(f.dm->Database, clerk, QString(), QStringLiteral("RIGHT_TZONES")));

    form.ConfigTree->TreeViewConfigChange(form.ConfigTree->FindNode(t.TableRightTypes, clerkType));
    ASSERT_EQ(form.ConfigTree->ShownPage(), form.RightTypesPage);
    QTreeWidget *rights = form.RightTypesPage->TreeViewRights;
    QTreeWidgetItem *tzones = nullptr;
    const QList<RightEntry> entries = GetRightEntries(CommonAppMain);
    // The two lists run in parallel: entry i of GetRightEntries belongs to node i of
    // FixedRightEntries. The node of a right is therefore found by the index of its name, and a
    // change to the order of one list has to be made in the other.
    const QList<QTreeWidgetItem *> fixed = FixedRightEntries(rights);
    for (int i = 0; i < entries.size(); ++i)
        if (QLatin1String(entries[i].name) == QLatin1String("RIGHT_TZONES"))
            tzones = fixed[i];
    ASSERT_NE(tzones, nullptr);
    EXPECT_EQ(GetNodeState(tzones), csUnchecked);
    // SetNodeState sets this one node and SetSubtreeState carries the state to those below it. The
    // changes alone must put the right types table into edit, which is checked next; otherwise the
    // post would have nothing to write.
    SetNodeState(tzones, csChecked); // as the table tools tick a click: with its children
    SetSubtreeState(tzones, csChecked);
    EXPECT_TRUE(IsEditing(t.TableRightTypes));
    ASSERT_TRUE(PostTable(t.TableRightTypes));

    const QString stored = f.db.scalar(QStringLiteral("SELECT CAST(RIGHTS AS VARCHAR(8000)) FROM RTYPES WHERE ID = %1").arg(clerkType)).toString();
    // An entry is stored as id/0/state, and a tick made on the page has state 2. The spaces on
    // both sides belong to the search: without them 5/0/2 would also be found inside 15/0/2.
    EXPECT_TRUE(stored.contains(QStringLiteral(" %1/0/2 ").arg(GetRightIDByName(CommonAppMain, QStringLiteral("RIGHT_TZONES")))))
        << stored.toStdString();
    EXPECT_FALSE(f.db.scalar(QStringLiteral("SELECT DRIGHTS FROM RTYPES WHERE ID = %1").arg(clerkType)).isNull());
    // Asks the database and not the page, the way another program learns of the right.
    // RIGHT_HOLIDAYS, held by the administrator and never ticked for the clerk, has to stay
    // refused, so a post that granted too much would fail here.
    EXPECT_TRUE(UserHoldsRight(f.dm->Database, clerk, QString(), QStringLiteral("RIGHT_TZONES")));
    EXPECT_FALSE(UserHoldsRight(f.dm->Database, clerk, QString(), QStringLiteral("RIGHT_HOLIDAYS")));
    // Shown again from the database, the tick is where it was.
    RefreshDataSet(t.TableRightTypes);
    // The node pointer from before the refresh is used again, so the nodes of the fixed entries
    // have to be updated in place; rebuilding them would leave this pointer dangling.
    EXPECT_EQ(GetNodeState(tzones), csChecked);
}

// Older sites' rights texts mark granted entries with state 0: the right is
// held, shown ticked, and a save that leaves the ticks alone keeps the text.
TEST(ConfigTree, AnOlderRightsTextOfStateZeroGrantsShowsTickedAndSurvivesAnUntouchedSave)
{
    ConfigWindowFixture f;
    // A right without rights under it: its tick is its own, not its children's.
    const QList<RightEntry> entries = GetRightEntries(CommonAppMain);
    int leaf = -1;
    // The entries are listed in tree order with their depth, so an entry has nothing under it when
    // the next one is not deeper. With depths 0, 1, 2, 2 the first match is index 2: its successor
    // has depth 2 as well. The last entry is never tried, because it has no successor to compare
    // with.
    for (int i = 0; i + 1 < entries.size() && leaf < 0; ++i)
        if (entries[i].level > 0 && entries[i + 1].level <= entries[i].level && entries[i].name)
            leaf = i;
    // Stops the test when no such entry was found, since -1 would be used as an index on the next
    // line.
    ASSERT_GE(leaf, 0);
    const QString right = QString::fromLatin1(entries[leaf].name);
    const int admin = f.addOperator(QStringLiteral("Админ"), {"RIGHT_CONFIG_", "RIGHT_USERS", "RIGHT_RIGHTS", right});
    // The last argument is the state written for each granted right: 0 here gives entries ending
    // in /0/0, where a tick made on the page is stored as /0/2.
    const int clerk = f.addOperator(QStringLiteral("Кадровик"), {right}, 0);
    const int clerkType = f.db.scalar(QStringLiteral("SELECT PRIGHTTYPE FROM USERS WHERE ID = %1").arg(clerk)).toInt();
    // Reads the text from the database on each call, so that the comparison after the post sees
    // what was really stored and not a copy held by the window.
    const auto storedRights = [&] {
        return f.db.scalar(QStringLiteral("SELECT CAST(RIGHTS AS VARCHAR(8000)) FROM RTYPES WHERE ID = %1").arg(clerkType))
            .toString();
    };
    const QString older = storedRights();
    // Makes sure the text really is of the older form; otherwise the rest of the test would pass
    // without showing anything about it.
    ASSERT_TRUE(older.contains(QStringLiteral("/0/0 ")));
    f.start(admin);
    EXPECT_TRUE(UserHoldsRight(f.dm->Database, clerk, QString(), right));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    form.ConfigTree->TreeViewConfigChange(form.ConfigTree->FindNode(t.TableRightTypes, clerkType));
    ASSERT_EQ(form.ConfigTree->ShownPage(), form.RightTypesPage);
    // value() returns a null pointer when the list is shorter than the index, where [] would read
    // past its end.
    EXPECT_EQ(GetNodeState(FixedRightEntries(form.RightTypesPage->TreeViewRights).value(leaf)), csChecked) << right.toStdString();

    // Only the name is changed, which is enough to make the post write the row. If the post built
    // the rights text from the ticks each time, /0/0 would come back as /0/2 and the comparison
    // below would fail.
    t.TableRightTypes->edit();
    t.TableRightTypes->fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("Кадры"));
    ASSERT_TRUE(PostTable(t.TableRightTypes));
    EXPECT_EQ(storedRights(), older) << "the ticks were not touched";
    EXPECT_TRUE(UserHoldsRight(f.dm->Database, clerk, QString(), right));
}

// Drives the holiday dialog without showing it: a row is inserted, the dialog is built on it, its
// controls are set, and Finish() plays the button pressed. A yearly holiday is stored as the day
// number of its date in year 1, a one-off holiday as that of its full date, so the stored number
// alone tells them apart.
TEST(ConfigTree, HolidayDialogKeepsYearlyAndOneOffDays)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_HOLIDAYS", "RIGHT_HOLIDAYS_NEW",
                                                       "RIGHT_HOLIDAYS_EDIT"}));
    TFTable *holidays = f.form->Tables().TableHolidays;
    struct Case
    {
        QDate day;
        bool yearly;        // ticked by the operator
        bool yearlyOffered; // the box can be ticked
        // The number expected in HOLIDS.D: 9 May 2026 kept yearly becomes the number of 9 May of
        // year 1, while 12 June 2026 keeps its own year.
        int storedD;
    };
    const Case cases[] = {
        {QDate(2026, 5, 9), true, true, GetDayNumber(QDate(1, 5, 9))},
        {QDate(2026, 6, 12), false, true, GetDayNumber(QDate(2026, 6, 12))},
        // Year 1 has no 29 February: kept as the one-off date even when asked yearly.
        {QDate(2028, 2, 29), true, false, GetDayNumber(QDate(2028, 2, 29))},
    };
    for (const Case &c : cases) {
        holidays->insert();
        // The day is written to the row before the dialog is built, as well as being passed to it,
        // so the row already carries a date when the dialog reads it.
        holidays->fieldByName(QStringLiteral("D"))->setValue(GetDayNumber(c.day));
        TFormMasterHolidays dialog(*holidays, c.day, true);
        EXPECT_EQ(dialog.Box().windowTitle(), QStringLiteral("Ввести новый праздник"));
        EXPECT_EQ(dialog.CheckBoxYearly->isEnabled(), c.yearlyOffered) << c.day.toString().toStdString();
        dialog.EditName->setText(QStringLiteral("Праздник"));
        // The box is set only where an operator could set it. For 29 February it stays as the
        // dialog left it, and the one-off date has to come from the dialog's own decision.
        if (c.yearlyOffered)
            dialog.CheckBoxYearly->setChecked(c.yearly);
        ASSERT_TRUE(dialog.Finish(QMessageBox::Ok));
        // The id is read after Finish() has posted the row, and the value is fetched by SQL, so
        // the check covers the stored row and not the table's buffer.
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT D FROM HOLIDS WHERE ID = %1")
                                  .arg(holidays->fieldByName(QStringLiteral("ID"))->asInteger())).toInt(),
                  c.storedD)
            << c.day.toString().toStdString();
    }
    // A yearly holiday edited with the box unticked moves to the shown year.
    LocateRecord(holidays, QStringLiteral("D"), GetDayNumber(QDate(1, 5, 9)));
    // Opened with the date in 2027 although the row holds a year 1 number: the date passed in
    // supplies the year when the box is unticked, so the row moves from 0001-05-09 to 2027-05-09.
    TFormMasterHolidays dialog(*holidays, QDate(2027, 5, 9), true);
    EXPECT_TRUE(dialog.CheckBoxYearly->isChecked());
    dialog.CheckBoxYearly->setChecked(false);
    ASSERT_TRUE(dialog.Finish(QMessageBox::Ok));
    EXPECT_EQ(holidays->fieldByName(QStringLiteral("D"))->asInteger(), GetDayNumber(QDate(2027, 5, 9)));
    // Cancelled, nothing is stored.
    holidays->insert();
    TFormMasterHolidays cancelled(*holidays, QDate(2026, 1, 7), true);
    // Cancel returns false and also has to end the insert begun above; a row left in edit could be
    // posted by a later step.
    EXPECT_FALSE(cancelled.Finish(QMessageBox::Cancel));
    EXPECT_FALSE(IsEditing(holidays));
    // Three inserts were confirmed in the loop, the edit changed one of those rows, and the
    // cancelled one added none.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM HOLIDS")).toInt(), 3);
}

// For each kind of step, a row is inserted, the editor is switched to the kind, the values are
// written and posted, and the row is then compared column by column in the database. After that a
// second editor opened on the same row has to show the kind that was stored.
TEST(ConfigTree, EachReactionStepKindStoresItsColumns)
{
    QTemporaryDir scripts;
    QFile script(scripts.filePath(QStringLiteral("notify.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // The script is made executable for its owner, since a reaction script is a program to be run.
    // The file is closed first, so its text is written out before the folder is used.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // The folder is set through a free function and so outlives the window of this test; the last
    // line of the test sets it back to empty for the tests that follow.
    SetReactionScriptsFolder(scripts.path());

    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO ACTIONS (NAME) VALUES ('Тревога')")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableActions, QStringLiteral("NAME"), QStringLiteral("Тревога")));
    struct Case
    {
        int kind;
        TStepValues values;
        // A short form: each "||" is widened before the query so that a bar separates the values.
        // "ACT||PAR1" becomes ACT || '|' || PAR1, and a delay step reads as "2|2500".
        const char *columns; // the row's columns that hold the step
        const char *expected;
    };
    // The object goes to PAR3, the command to PAR4 and the program number to PAR5. The expected
    // "5|1|134|3" is thus kind 5, device 1, StartProgramCommand, which is 134, and program 3.
    TStepValues device;
    device.object = 1;
    device.command = StartProgramCommand;
    device.programNumber = 3;
    // The same two fields as for a device, object and command, but a different kind sends them to
    // PAR6 and PAR7. That is why the kind is passed along with the values when they are written.
    TStepValues zone;
    zone.object = 1;
    zone.command = 141;
    TStepValues delay;
    delay.delay = 2500;
    TStepValues event;
    event.event = 16;
    event.comment = 2;
    event.eventObject = 1;
    TStepValues run;
    run.script = QStringLiteral("notify.sh");
    // The quotes inside test the escaping. PARAM holds the script name, a comma and the parameters
    // in quotes with inner quotes doubled, so %EVENT% "%OBJECT%" is stored as "%EVENT%
    // ""%OBJECT%""" and has to come back in its first form.
    run.parameters = QStringLiteral("%EVENT% \"%OBJECT%\"");
    const Case cases[] = {
        {stepDelay, delay, "ACT||PAR1", "2|2500"},
        {stepDevice, device, "ACT||PAR3||PAR4||PAR5", "5|1|134|3"},
        {stepAccessZone, zone, "ACT||PAR6||PAR7", "7|1|141"},
        {stepEvent, event, "ACT||PAR20||PAR21||PAR22", "12|16|2|1"},
        {stepScript, run, "ACT||CAST(PARAM AS VARCHAR(100))", "14|notify.sh,\"%EVENT% \"\"%OBJECT%\"\"\""},
    };
    int lastN = 0;
    for (const Case &c : cases) {
        t.TableActionSteps->insert();
        // The editor is built on the row just inserted, so the insert has to come first. The
        // const_cast is needed because Tables() hands out a const reference while the editor takes
        // a changeable one.
        TFormEdActionStep editor(const_cast<TDMTables &>(t), true);
        editor.SetKind(c.kind);
        ASSERT_EQ(editor.Kind(), c.kind);
        WriteStepValues(*t.TableActionSteps, c.kind, c.values);
        ASSERT_TRUE(PostTable(t.TableActionSteps));
        const int id = t.TableActionSteps->fieldByName(QStringLiteral("ID"))->asInteger();
        // Widens the short column list; see the example at the columns field above.
        const QString columns = QString::fromLatin1(c.columns).replace(QStringLiteral("||"), QStringLiteral(" || '|' || "));
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT %1 FROM ASTEPS WHERE ID = %2").arg(columns).arg(id)).toString(),
                  QString::fromUtf8(c.expected))
            << c.kind;
        // The columns of other kinds stay 0, and each new step sorts last.
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT PAR13 + PAR16 + PAR19 + PAR26 + PAR30 FROM ASTEPS WHERE ID = %1").arg(id)).toInt(), 0);
        const int n = f.db.scalar(QStringLiteral("SELECT N FROM ASTEPS WHERE ID = %1").arg(id)).toInt();
        // lastN starts at 0, so the first step has to get a number of at least 1 and each later
        // one a greater number than the step before it.
        EXPECT_GT(n, lastN);
        lastN = n;
        // Read back, the editor shows what was stored.
        TFormEdActionStep shown(const_cast<TDMTables &>(t), true);
        EXPECT_EQ(shown.Kind(), c.kind);
        const TStepValues back = shown.Values();
        // Script and device steps are the ones whose values are read back here: the script for its
        // quoting, the device for the program number that goes with StartProgramCommand. For the
        // other kinds the stored columns checked above have to do.
        if (c.kind == stepScript) {
            EXPECT_EQ(back.script, run.script);
            EXPECT_EQ(back.parameters, run.parameters);
        } else if (c.kind == stepDevice) {
            EXPECT_EQ(back.command, StartProgramCommand);
            EXPECT_EQ(back.programNumber, 3);
        }
    }
    // The script choice offers only the installed scripts.
    TFormEdActionStep editor(const_cast<TDMTables &>(t), true);
    // The folder holds one file, so one entry is expected. The table still stands on the script
    // step posted last, so its own script must not be added a second time.
    EXPECT_EQ(editor.ComboBoxScript->count(), 1);
    EXPECT_EQ(editor.ComboBoxScript->itemText(0), QStringLiteral("notify.sh"));
    SetReactionScriptsFolder(QString());
}

// A stored step shows its object by name, and OK on an untouched step
// writes nothing: not the object, nor one the list no longer holds.
TEST(ConfigTree, TheStepEditorShowsItsObjectAndKeepsAnUntouchedStep)
{
    ConfigWindowFixture f;
    // Two device steps with the same command: the first names device 1, which exists, the second
    // device 99, which does not. The controller and the panel are there because the device hangs
    // on them.
    f.db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME) VALUES (1, 'Линия')"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME) VALUES (1, 1, 'Панель')"),
              QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (1, 1, 'Вход в офис')"),
              QStringLiteral("INSERT INTO ACTIONS (ID, NAME) VALUES (1, 'Выключение')"),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR3, PAR4) VALUES (1, 1, %1, 1, 132)").arg(stepDevice),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR3, PAR4) VALUES (1, 2, %1, 99, 132)").arg(stepDevice)});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableActions, QStringLiteral("NAME"), QStringLiteral("Выключение")));
    t.TablePanelDevices->close(); // as on the reactions page, where the hardware is not loaded
    for (const int n : {1, 2}) {
        ASSERT_TRUE(LocateRecord(t.TableActionSteps, QStringLiteral("N"), n));
        TFormEdActionStep editor(const_cast<TDMTables &>(t), true);
        // The name is checked for the first step only, since device 99 has no name to show. OK has
        // to succeed for both.
        if (n == 1) {
            EXPECT_EQ(editor.ComboBoxObject->currentText(), QStringLiteral("Вход в офис"));
        }
        EXPECT_TRUE(editor.ButtonOkClick());
    }
    // Both steps have to keep their numbers. An editor that wrote back what its list shows would
    // lose the 99, as the list has no entry for it.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT N, PAR3, PAR4 FROM ASTEPS ORDER BY N")), (QStringList{"1|1|132", "2|99|132"}));
}

// A new operator gets a right type from the list in the grid's cell; one
// without a right type is refused with a word of ours.
TEST(ConfigTree, ANewOperatorIsGivenARightTypeAndNeedsOne)
{
    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_USERS", "RIGHT_RIGHTS"}));
    const TDMTables &t = f.form->Tables();
    f.form->ActionConfig->trigger();
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableUsers, 0));
    // Takes the first grid found on the page shown, so the page of the operators has to be open
    // before this line.
    auto *grid = f.form->ConfigTree->ShownPage()->findChild<TDBGridEh *>();
    ASSERT_NE(grid, nullptr);
    QStringList messages;
    // Takes the place of the message box, which would otherwise wait for a click: the text is kept
    // for the checks and OK is answered at once.
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Ok;
    });
    // The hook holds a reference to the local list of messages. The guard is declared after that
    // list and so runs before it is destroyed, also when an ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { SetMessageDialogHook(nullptr); });

    t.TableUsers->append();
    t.TableUsers->fieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("Новый"));
    // RunGuarded turns the failed post into a message and a false result. The refused row stays in
    // the table unposted, and the steps below complete that same row instead of starting another.
    EXPECT_FALSE(RunGuarded([&] { PostTable(t.TableUsers); }, t.TableUsers)) << "no right type";
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE NAME = 'Новый'")).toInt(), 0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("Полномочие"))) << messages.last().toStdString();

    TColumnEh *column = grid->columnByField(QStringLiteral("LRIGHTTYPE"));
    ASSERT_NE(column, nullptr);
    int section = 0;
    // The model counts the columns as shown, which need not match the grid's list of columns, so
    // the section is found by comparing columns. The count bounds the search in case the column is
    // not shown.
    while (section < grid->model()->columnCount() && grid->columnAtSection(section) != column)
        ++section;
    const QModelIndex cell = grid->model()->index(grid->dataModel()->activeRow(), section);
    // Asks the delegate for the cell's editor directly, so neither focus nor a key press is
    // needed. The test owns the editor and deletes it before the window, as the pointer was
    // declared after the fixture.
    std::unique_ptr<QWidget> editor(grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(), cell));
    auto *list = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(list, nullptr) << "the right type is chosen from a list";
    const int rightType = f.db.scalar(QStringLiteral("SELECT MIN(ID) FROM RTYPES WHERE ID > 0")).toInt();
    const QString name = f.db.scalar(QStringLiteral("SELECT NAME FROM RTYPES WHERE ID = %1").arg(rightType)).toString();
    list->showPopup();
    const int index = list->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand. Without it, code that waits for the operator's choice would not
    // run.
    emit list->activated(index);
    list->hidePopup();
    // The cell belongs to the looked-up name LRIGHTTYPE, but the choice has to land as an id in
    // PRIGHTTYPE, the column that is stored.
    EXPECT_EQ(t.TableUsers->fieldByName(QStringLiteral("PRIGHTTYPE"))->asInteger(), rightType);
    EXPECT_TRUE(PostTable(t.TableUsers));
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT PRIGHTTYPE FROM USERS WHERE NAME = 'Новый'")).toInt(), rightType);
}

// The step editor's navigator goes through the reaction's steps; leaving a
// step whose controls were changed asks first: Cancel stays, No drops the
// change and goes on.
TEST(ConfigTree, TheStepEditorsNavigatorAsksBeforeLeavingAChangedStep)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO ACTIONS (ID, NAME) VALUES (1, 'Тревога')"),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR1) VALUES (1, 1, %1, 1000)").arg(stepDelay),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR1) VALUES (1, 2, %1, 2000)").arg(stepDelay)});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableActions, QStringLiteral("NAME"), QStringLiteral("Тревога")));
    // The editor shows the step the table stands on, so the table is moved to the first one before
    // the editor is built.
    t.TableActionSteps->first();
    TFormEdActionStep editor(const_cast<TDMTables &>(t), true);
    EXPECT_EQ(editor.EditDelay->value(), 1000);
    editor.DBNavigator->click(TDBNavigator::Button::Next);
    EXPECT_EQ(editor.EditDelay->value(), 2000) << "the next step shows";

    QStringList messages;
    // The hook captures this by reference, so changing it between clicks changes the next answer
    // without setting a new hook.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        messages << text;
        return answer;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook(nullptr); });
    editor.EditDelay->setValue(2500);
    editor.DBNavigator->click(TDBNavigator::Button::Prior);
    // One message in all, so the first move to the next step, made with nothing changed, was not
    // followed by a question either.
    EXPECT_EQ(messages, QStringList{GetStrW(9315)});
    EXPECT_EQ(editor.EditDelay->value(), 2500) << "Cancel stays on the step";
    answer = QMessageBox::No;
    editor.DBNavigator->click(TDBNavigator::Button::Prior);
    EXPECT_EQ(editor.EditDelay->value(), 1000);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTEPS WHERE PAR1 = 2500")).toInt(), 0)
        << "the change was dropped";
    editor.DBNavigator->click(TDBNavigator::Button::Next);
    // The two questions are those answered with Cancel and No. Dropping the change must also clear
    // the mark that the controls were changed, or this move would ask a third time.
    EXPECT_EQ(messages.size(), 2) << "an unchanged step is left without a question";
}

// The reaction's object picker offers the kind of object the event names;
// the key picker needs the right to the keys.
TEST(ConfigTree, AReactionsPickersFollowTheEventAndTheKeysRight)
{
    for (const bool keysRight : {true, false}) {
        // A fresh database and window for each pass, since the rights are given at the start and
        // the second pass must not find the key chosen in the first.
        ConfigWindowFixture f;
        f.db.run({QStringLiteral("INSERT INTO ACTIONS (NAME) VALUES ('Тревога')"),
                  QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, 5, 'Ключ охраны')")});
        QStringList rights = {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"};
        if (keysRight)
            rights << "RIGHT_KEYS";
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        QStringList messages;
        SetMessageDialogHook([&messages](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        const auto unhook = qScopeGuard([] { SetMessageDialogHook(nullptr); });
        TActionsPage &page = *f.form->ActionsPage;
        TFTable *actions = f.form->Tables().TableActions;
        ASSERT_TRUE(LocateRecord(actions, QStringLiteral("NAME"), QStringLiteral("Тревога")));
        // A value that no case expects, so a picker that was never called is noticed. Neighbouring
        // cases also expect different kinds, so a value left from the case before fails as well.
        int askedKind = -99;
        // Stands in for the picker window: it notes the kind of object asked for and returns a
        // node with id 7, which has to arrive in POBJECT below.
        page.selectObject = [&askedKind](QWidget *, int, int kind) {
            askedKind = kind;
            TTreeData chosen;
            chosen.PObject = 7;
            return chosen;
        };
        page.selectKey = [](QWidget *, int) { return 1; };
        struct Case
        {
            // The event usually settles the kind, but event 135 stands for a command, and there
            // the comment names the object: 135 with comment 140 asks for kind 3, an access zone.
            int event, comment, kind;
        };
        // A panel, an access zone (a reaction's command), a controller, a guard zone, a device.
        for (const Case &c : {Case{90, 0, 0}, Case{135, 140, 3}, Case{16, 0, -4}, Case{117, 0, 6}, Case{50, 0, 1}}) {
            actions->edit();
            actions->fieldByName(QStringLiteral("EVENT"))->setValue(c.event);
            actions->fieldByName(QStringLiteral("COMMENTTYPE"))->setValue(c.comment);
            page.DBLookupComboBoxActionObjectDropDown();
            EXPECT_EQ(askedKind, c.kind) << c.event << "/" << c.comment;
            EXPECT_EQ(actions->fieldByName(QStringLiteral("POBJECT"))->asInteger(), 7);
            // Drops the changes, so that each case starts from the stored reaction and the key
            // picker below finds the row out of edit.
            actions->cancel();
        }
        page.DBLookupComboBoxActionKeyDropDown();
        if (keysRight) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(actions->fieldByName(QStringLiteral("PKEY"))->asInteger(), 1);
            EXPECT_EQ(page.EditActionKey->text(), QStringLiteral("Ключ охраны"));
            ASSERT_TRUE(PostTable(actions));
        } else {
            EXPECT_EQ(messages.size(), 1) << "the no-right message";
            EXPECT_TRUE(actions->fieldByName(QStringLiteral("PKEY"))->isNull());
        }
    }
}

// The hot keys offered are the ones the monitor starts reactions by: the
// chosen entry is stored as its shortcut value.
TEST(ConfigTree, AReactionsHotKeyIsStoredAsTheMonitorReadsIt)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO ACTIONS (NAME) VALUES ('Тревога')")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"}));
    TFTable *actions = f.form->Tables().TableActions;
    ASSERT_TRUE(LocateRecord(actions, QStringLiteral("NAME"), QStringLiteral("Тревога")));
    auto *hotKey = f.form->ActionsPage->findChild<TDBComboBox *>(QStringLiteral("DBComboBoxActionPAR5"));
    ASSERT_NE(hotKey, nullptr);
    EXPECT_EQ(hotKey->itemText(0), QStringLiteral("F1"));
    // The list runs in blocks of twelve function keys, so index 12 opens the second block. The 48
    // entries checked next are four such blocks.
    EXPECT_EQ(hotKey->itemText(12), QStringLiteral("Shift+F1"));
    ASSERT_EQ(hotKey->count(), 48);
    actions->edit();
    Field *stored = actions->fieldByName(QStringLiteral("PAR5"));
    for (int index = 0; index < hotKey->count(); ++index) {
        // setText takes the entry as it is shown and has the field turn it into the stored number,
        // the same way as a choice in the box. The number must equal the shortcut for the same
        // index, so the order of the list and of GetShortCut must stay in step.
        stored->setText(hotKey->itemText(index));
        EXPECT_EQ(stored->asInteger(), GetShortCut(index)) << hotKey->itemText(index).toStdString();
    }
    actions->cancel();
}

// Loads a WAV into an event, posts it, saves it to a second file and compares the bytes. On the
// way it checks when the sound actions are enabled, which depends on the page shown, on the
// operator's rights and on whether there is a sound. The file dialogs are replaced by functions
// that return paths.
TEST(ConfigTree, AnEventSoundLoadedAndSavedIsByteIdentical)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.wav")), out = folder.filePath(QStringLiteral("out.wav"));
    const QByteArray wav = writeWav(in);

    ConfigWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_EVNAMES", "RIGHT_EVNAMES_EDIT",
                                                       "RIGHT_EVSOUND_LOAD", "RIGHT_EVSOUND_SAVE"}));
    TEventNamesPage &page = *f.form->EventNamesPage;
    TSoundActions &sound = *f.form->SoundActions;
    TFTable *names = f.form->Tables().TableEventNames;
    ASSERT_TRUE(HasRecords(names));
    f.form->ActionConfig->trigger();
    // The configuration opens on the system page, so the actions have no target yet although the
    // operator has the right to load a sound.
    EXPECT_FALSE(sound.ActionLoadSound->isEnabled()) << "the system page has no sound";
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(names, 0));
    ASSERT_EQ(f.form->ConfigTree->ShownPage(), &page);
    EXPECT_TRUE(sound.ActionLoadSound->isEnabled());
    EXPECT_FALSE(sound.ActionSaveSound->isEnabled()) << "nothing to save yet";
    EXPECT_FALSE(sound.ActionPlaySound->isEnabled());
    // The grid: the code, the name with the icon of the event's object class,
    // its category and times; the sound column waits in the column dialog.
    TDBGridEh *grid = page.DBGridEventNames;
    EXPECT_EQ(shownColumns(grid, [](const TColumnEh &c) { return c.fieldName() + '=' + c.titleCaption(); }),
              "ID=Код;NAME=Событие;CEVENTTYPE=Категория;PRIORITY=Приоритет;"
              "TVIEW=Время просмотра (мс.);TCHECK=Время подтвержд. (мс.)");
    // Asks the grid how it would draw the current row's cell, without painting it. The result is
    // turned into an image because icons cannot be compared with each other, while images are
    // compared by their pixels.
    const auto iconIn = [grid](const char *field) {
        TCellParams cell;
        grid->currentCellParams(grid->columnByField(QString::fromLatin1(field)), cell);
        return cell.icon.toImage();
    };
    const int event = names->fieldByName(QStringLiteral("ID"))->asInteger();
    EXPECT_EQ(iconIn("NAME"), ImageListApp().image(GetDeviceImageIndexByEvent(event, 0)).toImage());
    EXPECT_TRUE(iconIn("SOUND").isNull()) << "no sound yet";
    sound.openWAVDialog = [&] { return in; };
    sound.ActionLoadSound->trigger();
    // Loading only changes the row. The post that follows stores the sound, and until then the
    // operator can still cancel.
    EXPECT_TRUE(IsEditing(names)) << "posting is the operator's";
    ASSERT_TRUE(PostTable(names));
    EXPECT_FALSE(iconIn("SOUND").isNull()) << "the sound's mark";
    EXPECT_TRUE(sound.ActionSaveSound->isEnabled());
    EXPECT_TRUE(sound.ActionPlaySound->isEnabled());
    // There is a sound now, so what keeps this off is the missing RIGHT_EVSOUND_DEL, which is left
    // out of the rights at the start for this check.
    EXPECT_FALSE(sound.ActionDeleteSound->isEnabled()) << "no right to clear";
    sound.saveWAVDialog = [&] { return out; };
    sound.ActionSaveSound->trigger();
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), wav);

    // A cancelled colour choice leaves the row as it was.
    page.chooseColor = [](const QColor &) { return QColor(); };
    page.ActionEventColor->trigger();
    EXPECT_FALSE(IsEditing(names));
    page.chooseColor = [](const QColor &) { return QColor(0x12, 0x34, 0x56); };
    page.ActionEventColor->trigger();
    ASSERT_TRUE(PostTable(names));
    // The colour is stored with red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give
    // 0x563412, the reverse of the usual RRGGBB order.
    EXPECT_EQ(names->fieldByName(QStringLiteral("COLOR"))->asInteger(), 0x563412);
}

// A stored sound step opens on its sound page: a WAV loaded there and
// posted comes back byte for byte, and a clear empties PARAM; a picture
// step shows its picture. Without the edit permission nothing is loaded.
TEST(ConfigTree, AStepsSoundAndPictureAreKeptInItsParam)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.wav")), out = folder.filePath(QStringLiteral("out.wav"));
    const QByteArray wav = writeWav(in);
    // The picture is made in memory and saved as PNG, which loses nothing, so the pixel read back
    // at the end can be compared exactly.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    ConfigWindowFixture f;
    // The picture is written straight into PARAM as a hexadecimal literal, so the picture step is
    // tested for showing alone. The sound step starts with no PARAM, which is what the first check
    // of the play action needs.
    f.db.run({QStringLiteral("INSERT INTO ACTIONS (ID, NAME) VALUES (1, 'Тревога')"),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT) VALUES (1, 1, %1)").arg(stepSound),
              QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PARAM, DPARAM) VALUES (1, 2, %1, x'%2', "
                             "'2026-11-02 08:00')").arg(stepPicture).arg(QString::fromLatin1(png.toHex()))});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"}));
    TDMTables &t = const_cast<TDMTables &>(f.form->Tables());
    ASSERT_TRUE(LocateRecord(t.TableActions, QStringLiteral("NAME"), QStringLiteral("Тревога")));
    t.TableActionSteps->first();
    {
        // Each editor has its own block, so the first is gone before the second is built. What the
        // second one saves to the file therefore comes from the stored row and not from the first
        // editor's memory.
        TFormEdActionStep editor(t, true);
        ASSERT_EQ(editor.Kind(), stepSound);
        TSoundActions &sound = *editor.SoundActions;
        // The operator holds no sound right here: in the step editor the permission passed as its
        // second argument decides, as the last lines of the test show with false.
        EXPECT_TRUE(sound.ActionLoadSound->isEnabled());
        EXPECT_FALSE(sound.ActionPlaySound->isEnabled()) << "no sound yet";
        sound.openWAVDialog = [&] { return in; };
        sound.ActionLoadSound->trigger();
        EXPECT_TRUE(sound.ActionSaveSound->isEnabled());
        ASSERT_TRUE(editor.ButtonOkClick());
    }
    // The length in bytes is compared in the database, 4016 for this file, so a sound cut at a
    // zero byte or widened as text would be seen even before it is saved again.
    EXPECT_EQ(f.db.scalar("SELECT OCTET_LENGTH(PARAM) FROM ASTEPS WHERE N = 1").toInt(), wav.size());
    EXPECT_EQ(f.db.scalar("SELECT ACT FROM ASTEPS WHERE N = 1").toInt(), stepSound) << "OK keeps the kind";
    {
        TFormEdActionStep editor(t, true);
        editor.SoundActions->saveWAVDialog = [&] { return out; };
        editor.SoundActions->ActionSaveSound->trigger();
        QFile saved(out);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), wav);

        // Clearing a sound asks first, and the answer is Yes. The hook is set only for this block
        // and is removed by the guard when the block ends.
        SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
        const auto unhook = qScopeGuard([] { SetMessageDialogHook(nullptr); });
        editor.SoundActions->ActionDeleteSound->trigger();
        ASSERT_TRUE(editor.ButtonOkClick());
        // The column has to be null and not merely empty, since null is what marks a step without
        // a sound.
        EXPECT_TRUE(f.db.scalar("SELECT PARAM FROM ASTEPS WHERE N = 1").isNull());

        // Goes on in the same editor from the cleared sound step to the picture step. OK has
        // already posted the clear, so leaving the step has no change to ask about.
        editor.DBNavigator->click(TDBNavigator::Button::Next);
        EXPECT_EQ(editor.Kind(), stepPicture);
        EXPECT_EQ(editor.PageControlKinds->currentWidget(), editor.ImageStep);
        ASSERT_FALSE(editor.ImageStep->pixmap().isNull());
        EXPECT_EQ(editor.ImageStep->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    }
    t.TableActionSteps->first();
    // The table stands on the sound step again, so the kind of step would allow loading; only the
    // false given as the permission can turn the action off.
    TFormEdActionStep readOnly(t, false);
    EXPECT_FALSE(readOnly.SoundActions->ActionLoadSound->isEnabled());
}

// The same actions on the hardware view: a panel's or a device's page makes
// its row the target; a controller has none. A loaded sound marks the node
// before the row is posted.
TEST(ConfigTree, HardwareSoundsFollowTheNodeShown)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.wav"));
    writeWav(in);

    ConfigWindowFixture f;
    // Panel 10 and device 100 have ids that differ from each other and from the controller's, so
    // an action that used the right id on the wrong table would find no row.
    f.db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
              QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
              QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Вход', 0, 1)"),
              QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (100, 10, 'Дверь', 1, 0)")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_HARD", "RIGHT_EVNAMES",
                                                       "RIGHT_HSOUND_LOAD"}));
    TSoundActions &sound = *f.form->SoundActions;
    THardPage &hard = *f.form->PageHard;
    f.form->ActionHard->trigger();
    // The states in a fixed order: load, save, delete, play. Reading the lists below depends on
    // it.
    const auto enabled = [&sound] {
        return QList<bool>{sound.ActionLoadSound->isEnabled(), sound.ActionSaveSound->isEnabled(),
                           sound.ActionDeleteSound->isEnabled(), sound.ActionPlaySound->isEnabled()};
    };
    ASSERT_TRUE(hard.SelectNode(THardSource::Controllers, 1));
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, false})) << "a controller has no sound";
    ASSERT_TRUE(hard.SelectNode(THardSource::Panels, 10));
    // Of the sound rights the operator has only the one to load hardware sounds, and the panel has
    // no sound yet, so loading alone is open.
    EXPECT_EQ(enabled(), (QList<bool>{true, false, false, false}));
    ASSERT_TRUE(hard.SelectNode(THardSource::Devices, 100));
    EXPECT_EQ(enabled(), (QList<bool>{true, false, false, false}));

    sound.openWAVDialog = [&] { return in; };
    sound.ActionLoadSound->trigger();
    TFTable *devices = f.form->Tables().TablePanelDevices;
    // The action has to put the device's own row into edit, with the table standing on device 100,
    // because the post below writes whatever row is current.
    EXPECT_TRUE(IsEditing(devices));
    EXPECT_EQ(devices->fieldByName(QStringLiteral("ID"))->asInteger(), 100);
    EXPECT_TRUE(GetTreeData(hard.TreeViewHard->currentItem()).Types.testFlag(TNodeType::ntSound))
        << "marked before the post";
    // Now there is a sound. Saving and deleting stay off for want of their rights, while playing
    // comes on.
    EXPECT_EQ(enabled(), (QList<bool>{true, false, false, true})) << "playing needs no right";
    ASSERT_TRUE(PostTable(devices));
    EXPECT_FALSE(f.db.scalar("SELECT SOUND FROM PDEVICES WHERE ID = 100").isNull());

    // The event names page of the configuration is the other target; the
    // hardware rights do not reach it.
    f.form->ActionConfig->trigger();
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(f.form->Tables().TableEventNames, 0));
    // All four are off although RIGHT_HSOUND_LOAD is held: the target is now an event name, which
    // has load, save and delete rights of its own, and the operator was given none of them.
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, false}));
}

// The step grid of the demo reaction: each step's number, kind and value,
// with the icon of the object class its command or event names.
class ReactionStepGrid : public DemoSiteConfigTest
{
};

// Walks the demo reaction's five steps in order and compares number, kind, value and icon with a
// table of expected rows. Names of devices, zones, events and commands are looked up the same way
// as the window does, so the demo data can be renamed without breaking the test.
TEST_F(ReactionStepGrid, ShowsEachStepsNumberKindAndValue)
{
    startAs({"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT"});
    f.form->ActionConfig->trigger();
    TDMTables &t = const_cast<TDMTables &>(f.form->Tables());
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableActions, 1));
    TDBGridEh *grid = f.form->ActionsPage->DBGridActionSteps;
    EXPECT_EQ(shownColumns(grid), "№;Действие;Значение");

    const QString device = f.db.scalar("SELECT NAME FROM PDEVICES WHERE ID = 1").toString();
    const QString zone = f.db.scalar("SELECT NAME FROM GZONES WHERE ID = 1").toString();
    // An iconEvent of -1 means that the cell shows no icon. A device command has no event of its
    // own and is looked up as event 135 with the command as its comment, so command 132 gives 135
    // and 132.
    struct Row { int kind; QString value; int iconEvent, iconComment; };
    const Row rows[] = {
        {stepDelay, "3000", -1, 0},
        {stepDevice, GetCommentNameW(132) + ": " + device, 135, 132},
        {stepEvent, GetEventNameW(117) + "/" + GetCommentNameW(0) + ": " + zone, 117, 0},
        {stepSound, "", -1, 0},
        {stepPicture, "", -1, 0},
    };
    TFTable *steps = t.TableActionSteps;
    steps->first();
    // The loop variable must be a reference: the expected number is worked out below from its
    // address within the array, and a copy would not lie in the array. For the third row the
    // difference is 2, which gives number 3.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_FALSE(steps->eof());
        EXPECT_EQ(steps->fieldByName(QStringLiteral("CN"))->asInteger(), int(&row - rows) + 1);
        EXPECT_EQ(steps->fieldByName(QStringLiteral("ACT"))->displayText(), GetActionTypeName(CommonLibID(), row.kind));
        EXPECT_EQ(steps->fieldByName(QStringLiteral("LOBJECT"))->asString(), row.value);
        TCellParams cell;
        grid->currentCellParams(grid->columnByField(QStringLiteral("LOBJECT")), cell);
        if (row.iconEvent < 0)
            EXPECT_TRUE(cell.icon.isNull());
        else
            EXPECT_EQ(cell.icon.toImage(),
                      ImageListApp().image(GetDeviceImageIndexByEvent(row.iconEvent, row.iconComment)).toImage());
        steps->next();
    }
}

// The zone, group and level pages name what their rows hold by id, and the
// device list their grids choose from follows the page: readers for access
// zones and levels, loops and alarm inputs for guard zones.
class LinkPages : public DemoSiteConfigTest
{
};

// Opens each page through its node and compares the first row of a grid, as shown, with the
// expected text. It then checks the filter the page has put on the device list,
// TableLFPanelDevices. That list is shared by the pages, so its filter has to change with each
// page shown.
TEST_F(LinkPages, NameWhatTheirRowsHoldAndNarrowTheDeviceChoice)
{
    startAs({"RIGHT_CONFIG_", "RIGHT_TZONES", "RIGHT_ALEVELS", "RIGHT_AZONES", "RIGHT_AGROUPS", "RIGHT_GZONES",
             "RIGHT_GGROUPS", "RIGHT_GLEVELS"});
    f.form->ActionConfig->trigger();
    TDMTables &t = const_cast<TDMTables &>(f.form->Tables());
    // Filters are compared as text through SameFilter. This one is used for access zones and
    // access levels, and the one below for guard zones.
    const QString readers = "(Par1=0)and(DType=1)and(Par2<>1)";
    const QString guardInputs = "(Par1=0)and((DType=5)or(DType=2 and(Addr=6 or Addr=7 or Addr=8 or Addr=9)))";
    struct Case
    {
        TFTable *list;
        int id;
        const char *grid;
        QString columns;   // caption=value of the first row, by visible column
        QString devices;   // the device list's filter
    };
    // The ids are those of rows that have a page. Time zones and levels start with built-in rows
    // that open none, which is why they use 3 or 4 where the others use 1.
    const Case cases[] = {
        {t.TableAccessZones, 1, "DBGridAZInDevices", "Входное устройство=Вход в офис", readers},
        {t.TableAccessZones, 1, "DBGridAZOutDevices", "Выходное устройство=Выход из офиса", readers},
        {t.TableAccessGroups, 1, "DBGridAGZones", "Зона доступа=Офис", "(Par1=0)"},
        {t.TableGuardZones, 1, "DBGridGZDevices", "Шлейф=Шлейф окна", guardInputs},
        {t.TableGuardGroups, 1, "DBGridGGZones", "Раздел ОПС=Офис под охраной", "(Par1=0)"},
        {t.TableAccessLevels, 4, "DBGridALDevices",
         "Устройство=Вход в офис;Временная зона=Рабочее время;Исп. ПИН=Нет", readers},
        {t.TableGuardLevels, 3, "DBGridGLDevices", "Раздел ОПС=Офис под охраной;Устройство=Вход в офис;Действие=Нет;№=1",
         "(Par1=0)and(((DType=1)and(Par2<>1))or(DType=5)or(DType=6))"},
        {t.TableTimeZones, 4, "DBGridTZIntervals",
         "Временной интервал=Будни;с=08:00:00;по=20:00:00;Дни недели|Пн=Да;Дни недели|Вт=Да;Дни недели|Ср=Да;"
         "Дни недели|Чт=Да;Дни недели|Пт=Да;Дни недели|Сб=Нет;Дни недели|Вс=Нет;Исключения|Праздник=Нет;"
         "Исключения|Запрещено=Да",
         "(Par1=0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grid);
        QTreeWidgetItem *node = f.form->ConfigTree->FindNode(c.list, c.id);
        ASSERT_NE(node, nullptr);
        f.form->ConfigTree->TreeViewConfigChange(node);
        auto *grid = f.form->findChild<TDBGridEh *>(QString::fromLatin1(c.grid));
        ASSERT_NE(grid, nullptr);
        // The grid's rows depend on the node shown, so they are taken after the change of page,
        // and the first row is selected before the fields are read.
        DataSet *rows = grid->dataSource();
        ASSERT_TRUE(HasRecords(rows));
        rows->first();
        // Reads the display text of each field, not its stored value, so an id that was not turned
        // into a name shows up as a number and fails the comparison.
        EXPECT_EQ(shownColumns(grid, [](const TColumnEh &column) {
                      return column.titleCaption() + '=' + column.field()->displayText();
                  }),
                  c.columns);
        // Checked inside the loop, because showing the next node replaces the filter.
        EXPECT_TRUE(SameFilter(t.TableLFPanelDevices, c.devices));
    }
    // The flags of the intervals and the PIN flag are ticked in their cells.
    const QStringList boxes = {"MO", "TU", "WE", "TH", "FR", "SA", "SU", "HOLIDAY1", "HOLIDAY2"};
    auto *intervals = f.form->findChild<TDBGridEh *>(QStringLiteral("DBGridTZIntervals"));
    for (const QString &flag : boxes)
        EXPECT_TRUE(intervals->columnByField(flag)->showsCheckBoxes()) << flag.toStdString();
    EXPECT_TRUE(f.form->findChild<TDBGridEh *>(QStringLiteral("DBGridALDevices"))
                    ->columnByField(QStringLiteral("ISPIN"))->showsCheckBoxes());
    // The times open their picker (F4).
    for (const char *time : {"TFROM", "TTO"})
        EXPECT_EQ(intervals->columnByField(QLatin1String(time))->buttonStyle(), TColumnEh::ButtonStyle::Ellipsis);
}

// The operators show their right type by name; choosing another one stores its id.
TEST_F(LinkPages, OperatorsShowTheirRightTypeByName)
{
    startAs({"RIGHT_CONFIG_", "RIGHT_USERS", "RIGHT_USERS_EDIT"});
    f.form->ActionConfig->trigger();
    TDMTables &t = const_cast<TDMTables &>(f.form->Tables());
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableUsers, 0));
    auto *grid = f.form->findChild<TDBGridEh *>(QStringLiteral("DBGridUsers"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(shownColumns(grid), "Имя пользователя;Пароль;Полномочие");

    TFTable *users = t.TableUsers;
    ASSERT_TRUE(LocateRecord(users, QStringLiteral("NAME"), QStringLiteral("Оператор")));
    const auto typeName = [&](int id) { return f.db.scalar(QStringLiteral("SELECT NAME FROM RTYPES WHERE ID = %1").arg(id)); };
    const int before = users->fieldByName(QStringLiteral("PRIGHTTYPE"))->asInteger();
    EXPECT_EQ(users->fieldByName(QStringLiteral("LRIGHTTYPE"))->asString(), typeName(before).toString());
    // Some other right type than the present one, so that the change can be seen. Ids of 0 and
    // below are left out, as in the test of a new operator.
    const int other = f.db.scalar(QStringLiteral("SELECT MIN(ID) FROM RTYPES WHERE ID <> %1 AND ID > 0").arg(before)).toInt();
    users->edit();
    users->fieldByName(QStringLiteral("PRIGHTTYPE"))->setValue(other);
    // The name has to follow the id before the row is posted, so the grid shows the new choice
    // while the operator is still editing.
    EXPECT_EQ(users->fieldByName(QStringLiteral("LRIGHTTYPE"))->asString(), typeName(other).toString());
    ASSERT_TRUE(PostTable(users));
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT PRIGHTTYPE FROM USERS WHERE NAME = 'Оператор'")).toInt(), other);
}

// Pictures of the reactions page and the step editor on the demo site, for
// a look by eye: only when GARDIX_SHOTS names a folder.
class ReactionScreens : public DemoSiteConfigTest
{
};

// Opens page after page and saves a picture of each. Events are processed before the pictures of
// the window are taken, so that a page just shown is laid out and painted. Nothing is compared
// with earlier pictures: apart from a few lookups, the test fails only if something breaks on the
// way.
TEST_F(ReactionScreens, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    startAs({"RIGHT_CONFIG_", "RIGHT_ACTIONS", "RIGHT_ACTIONS_EDIT", "RIGHT_KEYS", "RIGHT_EVNAMES",
             "RIGHT_EVSOUND_LOAD", "RIGHT_EVSOUND_SAVE", "RIGHT_EVSOUND_DEL", "RIGHT_HARD", "RIGHT_HSOUND_LOAD",
             "RIGHT_TZONES", "RIGHT_ALEVELS", "RIGHT_AZONES", "RIGHT_AGROUPS", "RIGHT_GZONES", "RIGHT_GGROUPS",
             "RIGHT_GLEVELS", "RIGHT_USERS", "RIGHT_HOLIDAYS", "RIGHT_RIGHTS"});
    f.form->resize(1200, 760);
    f.form->show();
    f.form->ActionConfig->trigger();
    TDMTables &t = const_cast<TDMTables &>(f.form->Tables());
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableActions, 1));
    // The object and key as the pickers would give them.
    TActionsPage &page = *f.form->ActionsPage;
    page.selectObject = [](QWidget *, int, int) {
        TTreeData chosen;
        chosen.PObject = 1;
        return chosen;
    };
    page.selectKey = [](QWidget *, int) { return 1; };
    page.DBLookupComboBoxActionObjectDropDown();
    page.DBLookupComboBoxActionKeyDropDown();
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetActions.png"));
    // Drops the object and key chosen for the picture, so the demo reaction stays as it was and
    // the row is not left in edit when the next page is shown.
    CancelTable(t.TableActions);
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableEventNames, 0));
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetEventNames.png"));
    // The sound column as the column dialog shows it.
    TColumnEh *soundColumn = f.form->EventNamesPage->DBGridEventNames->columnByField(QStringLiteral("SOUND"));
    // The column is hidden by default, so it is shown for this one picture and hidden again before
    // the other pages are visited.
    soundColumn->setVisible(true);
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetEventNames-sound.png"));
    soundColumn->setVisible(false);
    for (TFTable *list : {t.TableUsers, t.TableHolidays}) {
        f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(list, 0));
        QApplication::processEvents();
        f.form->grab().save(QDir(folder).filePath(f.form->ConfigTree->ShownPage()->objectName() + ".png"));
    }
    // The second tab of the holidays page, the calendar. It works because the loop above ends on
    // the holidays and leaves that page shown.
    f.form->HolidaysPage->PageControlHolidays->setCurrentIndex(1);
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetHolidays-calendar.png"));
    f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(t.TableRightTypes, 2));
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetRightTypes.png"));
    // A time zone with its intervals, and the zone, group and level pages.
    const std::pair<TFTable *, const char *> lists[] = {
        {t.TableTimeZones, "TZONES"},    {t.TableAccessLevels, "ALEVELS"}, {t.TableAccessZones, "AZONES"},
        {t.TableAccessGroups, "AGROUPS"}, {t.TableGuardZones, "GZONES"},    {t.TableGuardGroups, "GGROUPS"},
        {t.TableGuardLevels, "GLEVELS"}};
    for (const auto &[table, name] : lists) {
        // The last row: the first two of time zones and levels have no page.
        const int id = f.db.scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(QLatin1String(name))).toInt();
        QTreeWidgetItem *node = f.form->ConfigTree->FindNode(table, id);
        // An empty list gives id 0, and a row may have no node of its own. Without a node there is
        // nothing to select, so the list is passed over and the other pictures are still made.
        if (!node)
            continue;
        f.form->ConfigTree->TreeViewConfigChange(node);
        QApplication::processEvents();
        f.form->grab().save(QDir(folder).filePath(table->objectName() + QStringLiteral(".png")));
    }
    TFormEdActionStep editor(t, true, f.form.get());
    editor.show();
    QApplication::processEvents();
    editor.grab().save(QDir(folder).filePath("FormEdActionStep.png"));
    // The demo reaction's sound and picture steps.
    for (const int kind : {stepSound, stepPicture}) {
        // An editor shows the row the table stands on when it is built, so the table is moved to
        // the wanted kind first and a new editor is made for each picture.
        ASSERT_TRUE(LocateRecord(t.TableActionSteps, QStringLiteral("ACT"), kind));
        TFormEdActionStep step(t, true, f.form.get());
        step.show();
        QApplication::processEvents();
        step.grab().save(QDir(folder).filePath(QStringLiteral("FormEdActionStep-%1.png").arg(kind)));
    }
    editor.hide();
    // The sound menu on a reader's page of the hardware view.
    f.form->PageControl->setCurrentWidget(f.form->PageHard);
    // The demo site's first device of type 1, found by a query so that the test does not depend on
    // its id.
    const int reader = f.db.scalar("SELECT FIRST 1 ID FROM PDEVICES WHERE DTYPE = 1 ORDER BY ID").toInt();
    EXPECT_TRUE(f.form->PageHard->SelectNode(THardSource::Devices, reader)) << reader;
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("TabSheetHard-reader.png"));
    // The menu is reached through the File menu's actions and recognised by its object name, so a
    // changed caption or position does not matter.
    QMenu *sound = nullptr;
    for (QAction *item : f.form->ActionMenuItemFile->actions())
        if (item->objectName() == QLatin1String("ActionSoundView"))
            sound = item->menu();
    ASSERT_NE(sound, nullptr);
    // The menu has not been opened and so has not been given its size yet; without this the
    // picture could be cut off.
    sound->adjustSize();
    sound->grab().save(QDir(folder).filePath("MenuSound.png"));
}

} // namespace

// The wizard button of an access level runs the access-level wizard: a
// choice no level holds rewrites the level shown; a choice another level
// already holds is offered to go to, and Yes selects that level's node.
class AccessLevelWizard : public DemoSiteConfigTest
{
protected:
    // Runs the wizard from its button; answer() sets the window's controls before OK.
    void runWizard(const std::function<void(TFormSelectAccessLevels &)> &answer)
    {
        // Stays false if no wizard of this type is the active window when the timer fires, and the
        // last check then reports it. The lambda may hold a reference to it, because trigger()
        // returns only after the wizard has closed.
        bool shown = false;
        // Has to be set before the action is triggered: trigger() does not return while the wizard
        // is open, so the controls can be reached only from within the wizard's own event loop,
        // where this timer fires.
        QTimer::singleShot(0, [&] {
            auto *wizard = qobject_cast<TFormSelectAccessLevels *>(QApplication::activeModalWidget());
            if (!wizard)
                return;
            shown = true;
            answer(*wizard);
            wizard->accept();
        });
        ASSERT_TRUE(f.form->TT->ActionMaster->isEnabled());
        f.form->TT->ActionMaster->trigger();
        EXPECT_TRUE(shown) << "the wizard opened";
    }
    void showLevel(int id)
    {
        // Selects the node in the tree itself instead of calling the change handler, because the
        // wizard acts on the tree's current node and the test later reads that node to see where
        // it ended up.
        f.form->ConfigTree->TreeViewConfig->setCurrentItem(
            f.form->ConfigTree->FindNode(f.form->Tables().TableAccessLevels, id));
        QApplication::setActiveWindow(f.form.get()); // as after a closed dialog
        f.form->ConfigTree->TreeViewConfig->setFocus();
        QApplication::processEvents();
    }
    QString levelRows(int id)
    {
        // One level as text: device/time zone/PIN for each row, in order of the device, so two
        // readings can be compared as strings. "1/4/T 2/4/T" is devices 1 and 2 in time zone 4,
        // both with the PIN asked.
        return f.db.rows(QStringLiteral("SELECT PDEVICE || '/' || PTIMEZONE || '/' || ISPIN FROM ALDEVS "
                                        "WHERE PALEVEL = %1 ORDER BY PDEVICE").arg(id)).join(' ');
    }
};

TEST_F(AccessLevelWizard, RewritesTheLevelOrGoesToTheOneThatHoldsTheChoice)
{
    startAs({"RIGHT_CONFIG_", "RIGHT_ALEVELS", "RIGHT_ALEVELS_EDIT", "RIGHT_HARD"});
    f.form->resize(1200, 760);
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    f.form->ActionConfig->trigger();
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return answer;
    });
    const QString staff = levelRows(3);
    // An empty result would make the later comparisons of the staff's level pass without meaning
    // anything.
    ASSERT_FALSE(staff.isEmpty());

    // The visitors' readers with the PIN asked: no level holds that.
    showLevel(4);
    // Leaves the wizard's other controls as it opened them, so the result also shows that it
    // starts from the level shown: the devices and zone of level 4 are kept and only the PIN
    // changes.
    runWizard([](TFormSelectAccessLevels &wizard) { wizard.CheckBoxIsPIN->setChecked(true); });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(levelRows(4), "1/4/T 2/4/T");

    // The staff's choice: "No" stays on the visitors, "Yes" goes to the staff.
    for (const auto given : {QMessageBox::No, QMessageBox::Yes}) {
        // The list is cleared and the answer set before the wizard runs, since the question comes
        // up inside runWizard.
        asked.clear();
        answer = given;
        showLevel(4);
        // ShowLevel(3) fills the wizard with the staff's rows, which makes the choice one that
        // level 3 already holds.
        runWizard([](TFormSelectAccessLevels &wizard) { wizard.ShowLevel(3); });
        EXPECT_EQ(asked, QStringList{QStringLiteral("Такой уровень доступа уже есть!\r\nПерейти к нему ?")});
        // The id in the current node tells which level is shown: 3 after Yes, 4 after No. In both
        // cases neither level may be rewritten, which the two checks below compare.
        EXPECT_EQ(GetTreeData(f.form->ConfigTree->TreeViewConfig->currentItem()).PObject, given == QMessageBox::Yes ? 3 : 4);
        EXPECT_EQ(levelRows(3), staff);
        EXPECT_EQ(levelRows(4), "1/4/T 2/4/T") << "the level shown is left as it was";
    }
}

// A double click on an ordinary day asks before a holiday is entered; "No"
// enters nothing, and an operator without the right to add holidays gets
// neither a question nor a message.
TEST(ConfigTree, ANewHolidayIsAskedForFirst)
{
    struct Case
    {
        bool mayAdd;
        QMessageBox::StandardButton answer;
        bool wizardShown;
    };
    // In the third case Yes stands ready as the answer but must not be used: without the right the
    // question never comes, so neither does the wizard.
    for (const Case c : {Case{true, QMessageBox::No, false}, Case{true, QMessageBox::Yes, true},
                         Case{false, QMessageBox::Yes, false}}) {
        // Puts the case into one number for the failure message: 10 is the right with No, 11 the
        // right with Yes, and 1 no right.
        SCOPED_TRACE(int(c.mayAdd) * 10 + int(c.answer == QMessageBox::Yes));
        ConfigWindowFixture f;
        QStringList rights{"RIGHT_CONFIG_", "RIGHT_HOLIDAYS", "RIGHT_HOLIDAYS_EDIT"};
        if (c.mayAdd)
            rights << "RIGHT_HOLIDAYS_NEW";
        f.addOperator(QStringLiteral("Другой"), {"RIGHT_HOLIDAYS_NEW"}); // held by somebody, so not free
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        QStringList asked;
        SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
            asked << text;
            return c.answer;
        });
        const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
        bool wizardShown = false;
        // Fires inside the wizard's event loop if one is opened, notes it and closes it without
        // OK, so that the test goes on and no holiday is stored.
        QTimer::singleShot(0, [&] {
            if (QWidget *wizard = QApplication::activeModalWidget()) {
                wizardShown = true;
                wizard->close();
            }
        });
        const QDate day(2026, 3, 3);
        f.form->HolidaysPage->ActionHolidayExecute(day);
        // The date is written in the short format of the current locale, so the expected text is
        // built the same way and the test does not depend on the language of the machine.
        const QStringList question{QStringLiteral("Ввести праздник на %1 ?").arg(QLocale().toString(day, QLocale::ShortFormat))};
        EXPECT_EQ(asked, c.mayAdd ? question : QStringList{});
        EXPECT_EQ(wizardShown, c.wizardShown);
        // Holds for all three cases, also after Yes: closing the wizard has to cancel the insert
        // it was opened for, leaving the table out of edit and HOLIDS empty.
        EXPECT_FALSE(IsEditing(f.form->Tables().TableHolidays));
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM HOLIDS")).toInt(), 0);
    }
}

// The refresh button on the configuration tree builds the tree again; on a
// grid the table tools refresh the grid's table themselves.
TEST(ConfigTree, TheRefreshButtonRebuildsTheTree)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO TZONES (NAME) VALUES ('Рабочее время')")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_TZONES"}));
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    f.form->ActionConfig->trigger();
    TConfigTree &tree = *f.form->ConfigTree;
    QTreeWidgetItem *zones = tree.FindNode(f.form->Tables().TableTimeZones, 0);
    ASSERT_NE(zones, nullptr);
    const int rows = zones->childCount();
    // The answer depends on where the focus is: on the tree the form refreshes by itself, on a
    // grid it does not. The window was made active above so that it can hold the focus.
    tree.TreeViewConfig->setFocus();
    // Empties the branch by hand, so that only a real rebuild can bring back the number of rows
    // noted before. takeChildren detaches the items and leaves the caller to delete them.
    qDeleteAll(zones->takeChildren());
    // True means that the form has done the refresh and the table tools have nothing left to do;
    // false, as for the grid below, leaves the refresh to them.
    EXPECT_TRUE(f.form->RefreshQuestion(f.form->TT->ActionRefresh));
    // The branch is looked up again, because after a rebuild the pointer from before may no longer
    // be valid.
    EXPECT_EQ(tree.FindNode(f.form->Tables().TableTimeZones, 0)->childCount(), rows);

    tree.TreeViewConfigChange(tree.FindNode(f.form->Tables().TableTimeZones, 3));
    auto *grid = f.form->findChild<TDBGridEh *>(QStringLiteral("DBGridTZIntervals"));
    grid->setFocus();
    EXPECT_FALSE(f.form->RefreshQuestion(f.form->TT->ActionRefresh));
}

// While a node is renamed, a refresh of a table its tree shows waits; the
// tables of other trees are refreshed as usual.
TEST(ConfigTree, ARefreshWaitsWhileANodeIsRenamed)
{
    ConfigWindowFixture f;
    f.db.run({QStringLiteral("INSERT INTO AZONES (NAME) VALUES ('Офис')")});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG_", "RIGHT_AZONES", "RIGHT_AZONES_EDIT"}));
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    f.form->ActionConfig->trigger();
    const TDMTables &t = f.form->Tables();
    QTreeWidget *tree = f.form->ConfigTree->TreeViewConfig;
    tree->setFocus();
    tree->setCurrentItem(f.form->ConfigTree->FindNode(t.TableAccessZones, 1));
    QApplication::processEvents();
    // Asks the form what a refresh of a table asks: the table is passed as the sender, and the
    // flag comes back true when the refresh has to wait.
    const auto postponed = [&](QObject *table) {
        bool keep = false;
        f.form->FormCloseQuery(table, keep);
        return keep;
    };
    EXPECT_FALSE(postponed(t.TableActions));
    f.form->TT->ActionRename->trigger();
    // The editor in the node is what makes the refresh wait, so the checks below mean something
    // only if it has opened.
    ASSERT_NE(tree->indexWidget(tree->currentIndex()), nullptr);
    EXPECT_TRUE(postponed(t.TableAccessZones));
    // The reactions are not being renamed, but a refresh would rebuild part of the same tree and
    // could take the open editor with it. Plans and controllers belong to other trees and are let
    // through.
    EXPECT_TRUE(postponed(t.TableActions)) << "the same tree";
    EXPECT_FALSE(postponed(t.TablePlans));
    EXPECT_FALSE(postponed(t.TableControllers));
    f.form->TT->ActionCancelRec->trigger();
    // Qt removes a closed item editor with deleteLater, so it still exists after the cancel.
    // Delivering the deferred deletions now makes it go before the form is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(postponed(t.TableAccessZones));
}

// Pages show their rows without editing them: every node of the tree,
// visited twice with the focus among the pages, leaves every table out of
// edit. A number refused on the
// system page and cancelled ("Отмена") stays gone: later visits neither edit
// the row again nor tell the refusal again.
class PageVisits : public DemoSiteConfigTest
{
protected:
    // "node: table" for every table left in edit by a visit of a node.
    QStringList visitAll()
    {
        QStringList editing;
        // The nodes are collected first and visited afterwards, so no iterator is open while the
        // handlers run. The pointers have to stay valid through all the visits, so showing a page
        // must not rebuild the tree.
        QList<QTreeWidgetItem *> nodes;
        for (QTreeWidgetItemIterator it(f.form->ConfigTree->TreeViewConfig); *it; ++it)
            nodes << *it;
        for (QTreeWidgetItem *node : nodes) {
            f.form->ConfigTree->TreeViewConfigChange(node);
            // Lets the focus changes and other queued events of the page run before the tables are
            // looked at, since a control that gains or loses the focus is what could put a row
            // into edit.
            QApplication::processEvents();
            // Looks at all the tables in the list and not just the one of the page, because
            // leaving a page can touch the row of the page before. Closed tables are passed over.
            for (TFTable *table : TableState().TableList)
                if (table->isActive() && IsEditing(table))
                    editing << node->text(0) + ": " + table->objectName();
        }
        return editing;
    }
};

TEST_F(PageVisits, ShowingAPageNeverEditsItsRow)
{
    startAs({"RIGHT_CONFIG"});
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    f.form->ActionConfig->trigger();
    QTreeWidgetItem *root = f.form->ConfigTree->TreeViewConfig->topLevelItem(0);
    f.form->ConfigTree->TreeViewConfigChange(root);
    QWidget *page = f.form->ConfigTree->ShownPage();
    auto *period = page->findChild<TDBEdit *>(QStringLiteral("DBEditSystemPAR1"));
    auto *name = page->findChild<TDBEdit *>(QStringLiteral("DBEditSystemNAME"));
    ASSERT_TRUE(period && name);
    // The focus among the pages, where it moves on from page to page.
    name->setFocus();
    // The second round starts with pages that have been shown before and tables that have been
    // read, which can take another path than a first visit.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(visitAll().join('\n').toStdString(), "") << "round " << round;
    EXPECT_EQ(messages, QStringList());

    f.form->ConfigTree->TreeViewConfigChange(root);
    // Kept to check that the cancel brings back the stored number in place of the typed text.
    const QString stored = period->text();
    period->setFocus();
    period->selectAll();
    QTest::keyClicks(period, QStringLiteral("abc"));
    // Moving the focus away is what makes the field take over its text. "abc" is not a number, so
    // it is refused here with one message, while the typed text stays in the box for the operator
    // to correct.
    name->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(messages.size(), 1) << "refused";
    EXPECT_EQ(period->text(), QStringLiteral("abc"));
    const TDMTables &t = f.form->Tables();
    // The row has to be in edit after the refusal, because that is what makes the cancel action
    // available; the operator would otherwise have no way to drop the bad text.
    ASSERT_TRUE(IsEditing(t.TableSystems));
    ASSERT_TRUE(f.form->TT->ActionCancelRec->isEnabled()) << "Отмена is offered";
    f.form->TT->ActionCancelRec->trigger();
    EXPECT_EQ(period->text(), stored);
    EXPECT_EQ(visitAll().join('\n').toStdString(), "") << "after Отмена";
    // Still the one message from the refusal: the visits after the cancel moved the focus through
    // the page again, and a control that had kept "abc" would have been refused a second time.
    EXPECT_EQ(messages.size(), 1);
}
