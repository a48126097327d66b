/*
 * Checks what the first start-up pass leaves behind for the whole process: sized event tables,
 * preset colours, the registry key, the start moment and Russian texts in Qt's own widgets. Those
 * tests run the pass first and then build widgets and read their texts back. The last test covers
 * style files, which are applied to the application object and therefore have to be taken off
 * again.
 */
#include "AppState.h"
#include "StartUp.h"

#include "CommonBridge.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InitApplicationFirstPass, SizesTheEventTablesAndPresetsTheReaderColours)
{
    InitApplicationFirstPass();
    EXPECT_EQ(EventTables.colors.size(), GetNEventsW());
    EXPECT_EQ(EventTables.commentColors.size(), GetNCommentsW());
    // Comment colours are preset only for some indexes: 192 and 195 have one, while 191 keeps the
    // invalid QColor that means no colour was set.
    EXPECT_EQ(EventTables.commentColors[192], QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(EventTables.commentColors[195], QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(EventTables.commentColors[191].isValid());
    EXPECT_EQ(AppRegKey, RootRegKey) << "a program missing from the application table keeps the root";
    EXPECT_TRUE(AppStartMoment.isValid());
}

TEST(InitApplicationFirstPass, StandardButtonsSpeakRussian)
{
    InitApplicationFirstPass();
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    // The ampersand only marks the keyboard shortcut in a button's text, so it is removed before
    // comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
}

// Whatever the machine's locale (the tests run under C.UTF-8), calendars
// name months and weekdays in Russian and file dialogs speak Russian.
TEST(InitApplicationFirstPass, CalendarsAndFileDialogsSpeakRussian)
{
    // The pass has to come before the widgets are made, because they take many of their texts
    // while being built.
    InitApplicationFirstPass();
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 18));
    calendar.show();
    QApplication::processEvents();
    // Qt gives its inner widgets these object names; the assertion stops the test before a null
    // pointer is used if one is not found.
    auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toLower(), QStringLiteral("декабрь")) << month->text().toStdString();
    auto *days = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList weekdays;
    // Row 0 of the calendar's model holds the weekday names. All columns are gathered because
    // their order depends on the first day of the week and a column may hold week numbers.
    for (int column = 0; column < days->model()->columnCount(); ++column)
        weekdays << days->model()->index(0, column).data().toString().toLower();
    EXPECT_TRUE(weekdays.contains(QStringLiteral("пн"))) << weekdays.join(' ').toStdString();

    QTemporaryDir dir;
    // The subfolder gives the file model an entry whose type text can be checked below.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFileDialog dialog(nullptr, QString(), dir.path());
    // A native dialog would have no Qt child widgets for findChild to look up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QApplication::processEvents();
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove('&'), QStringLiteral("Открыть"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Отмена"));
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type(model->index(dir.path() + QStringLiteral("/sub"))), QStringLiteral("Папка"))
        << model->type(model->index(dir.path() + QStringLiteral("/sub"))).toStdString();
    // For a look by eye when GARDIX_SHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) {
        calendar.grab().save(folder + QStringLiteral("/calendar.png"));
        dialog.grab().save(folder + QStringLiteral("/file-dialog.png"));
    }
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    // This catches a label left in English without depending on the exact Russian wording.
    EXPECT_FALSE(labels.join(' ').contains(QStringLiteral("File name"))) << labels.join('|').toStdString();
}

TEST(ApplyStyleFile, AppliesAStyleSheetAndIgnoresAMissingFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ApplyStyleFile(dir.path() + QStringLiteral("/GardixStyle.vsf")));
    QFile file(dir.path() + QStringLiteral("/GardixStyle.vsf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is ordinary Qt style sheet text, whatever the file's extension.
    file.write("QStatusBar { background: #F0F0F0; }");
    // Closing writes out the buffered text, so that ApplyStyleFile finds it when it opens the file
    // by name.
    file.close();
    EXPECT_TRUE(ApplyStyleFile(file.fileName()));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QStatusBar")));
    // The style sheet belongs to the whole application, so it is cleared to keep it from later
    // tests in this process.
    qApp->setStyleSheet(QString());
}
