// The confirmation of a data transfer: its options as the controls give them,
// the merge offered for database files only, the object number only stepped.
#include "BasmarTestSupport.h"
#include "DataPumpDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Builds the transfer's confirmation for different kinds of source and reads its controls back
// without running it. One test looks at what the dialog offers and its limits, the other sets
// controls and checks the options made from them.
class DataPumpDialogTest : public ::testing::Test, private WidgetApplication
{
};

TEST_F(DataPumpDialogTest, MergeIsOfferedForDatabaseFilesOnlyAndTheObjectNumberIsOnlyStepped)
{
    TDataPumpDialog folder(TPumpKind::Korvanel, QStringLiteral("/old/korvanel"), QStringLiteral("/data/site.gdb"));
    // A null pointer stands for a merge that is not offered, so callers have to test it before
    // use.
    EXPECT_EQ(folder.Merge(), nullptr);
    EXPECT_EQ(folder.Groups()->count(), 5);
    EXPECT_TRUE(folder.Box().text().contains(QStringLiteral("- из базы данных Korvanel:\n/old/korvanel")));

    TDataPumpDialog file(TPumpKind::Gardix3, QStringLiteral("/old/site.gdb"), QStringLiteral("/data/site.gdb"));
    ASSERT_NE(file.Merge(), nullptr);
    QSpinBox *number = file.ObjectNumber();
    EXPECT_EQ(number->value(), 1);
    EXPECT_EQ(number->minimum(), 0);
    EXPECT_EQ(number->maximum(), 127);
    EXPECT_TRUE(number->findChild<QLineEdit *>()->isReadOnly());
    // From 1 the steps would lead to 201; the spin box stops at its maximum of 127.
    number->stepBy(200);
    EXPECT_EQ(number->value(), 127);
    if (const char *shot = std::getenv("BASMAR_SCREENSHOTS"))
        file.Box().grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/datapump-dialog.png"));
}

TEST_F(DataPumpDialogTest, OptionsAreReadFromTheControls)
{
    TDataPumpDialog dialog(TPumpKind::GardixSQL, QStringLiteral("/old/site.gdb"), QStringLiteral("/data/site.gdb"));
    TDataPumpOptions untouched = dialog.Options();
    EXPECT_FALSE(untouched.Journal || untouched.ClearTables || untouched.Selective || untouched.Merge);
    // A list of full length with nothing ticked, so a group's row number can serve as its index.
    EXPECT_EQ(untouched.Items, QList<bool>(12, false));
    dialog.Journal()->setChecked(true);
    dialog.Selective()->setChecked(true);
    dialog.Groups()->item(4)->setCheckState(Qt::Checked);
    dialog.Merge()->setChecked(true);
    dialog.ObjectNumber()->stepBy(2);
    const TDataPumpOptions options = dialog.Options();
    EXPECT_TRUE(options.Journal && options.Selective && options.Merge);
    // The first tick at 4 and a count of 1 together prove that row 4 alone was carried over.
    EXPECT_EQ(options.Items.indexOf(true), 4);
    EXPECT_EQ(options.Items.count(true), 1);
    // The number starts at 1, and two steps make it 3.
    EXPECT_EQ(options.ObjectNumber, 3);
    EXPECT_EQ(options.FirstDay, QDate::currentDate());
}

} // namespace
