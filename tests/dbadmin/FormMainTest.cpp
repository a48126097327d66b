// The window of the database manager: its defaults from the command line and
// a run started from it, with the handed-over login, ending in the message of
// success and the boxes of the finished operations unticked.
#include "AppState.h"
#include "CommonPlaces.h"
#include "DM.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "FormMain.h"
#include "PrivateSettings.h"
#include "QtTexts.h"
#include "Reg.h"
#include "BasmarTestSupport.h"
#include "DMTestSupport.h"
#include "TestProgramState.h"
#include "ServerOperations.h"
#include "Shots.h"
#include "StatusList.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FormMainTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = BasmarAppIndex});
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"), {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
    }
    void TearDown() override { SetMessageDialogHook({}); }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    QStringList messages;
};

TEST_F(FormMainTest, RunsTheUpgradeTickedOnTheCommandLine)
{
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/M")});
    TFormMain form(dm, options, TLoginHandOver{1, QStringLiteral("секрет")});
    // The manager upgrades only a database nobody else holds open: the
    // test's own attachment leaves, as the programs do.
    db.db().detach();
    EXPECT_EQ(form.AliasPath()->currentText(), db.path());
    EXPECT_TRUE(form.CheckBox(TOperation::Migration)->isChecked());
    ASSERT_TRUE(form.ButtonExecute()->isEnabled());
    form.ButtonExecute()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Действия с базой данных успешно завершены.")});
    EXPECT_FALSE(form.CheckBox(TOperation::Migration)->isChecked());
    EXPECT_FALSE(form.ButtonExecute()->isEnabled()) << "nothing is ticked any more";
}

// The operator checks a damaged database from the window: the list tells
// the damage, and the run ends with what was found, not with success.
TEST_F(FormMainTest, ACheckOfADamagedDatabaseEndsWithItsFindings)
{
    AddOperator(db, 7, QStringLiteral("Проверяющий"), QStringLiteral("пароль"), {"RIGHT_BASMAR", "RIGHT_DB_VALIDATION"});
    AddMarkedRows(db);
    db.db().detach();
    ASSERT_TRUE(DamageMarkedRows(db.path(), {"repeat codes over the records", false, -24, QByteArray(48, char(0x81))}));
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/V")});
    TFormMain form(dm, options, TLoginHandOver{7, QStringLiteral("пароль")});
    form.resize(form.width(), 700);
    form.show();
    // The options of the check, as offered.
    QTimer operatorAtOptions;
    QObject::connect(&operatorAtOptions, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    operatorAtOptions.start(50);
    form.ButtonExecute()->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Действия с базой данных выполнены, но база данных повреждена.")))
        << messages[0].toStdString();
    const QString list = form.findChild<QPlainTextEdit *>()->toPlainText();
    EXPECT_TRUE(list.contains(QStringLiteral("Проверка: выполнено, найдены ошибки в базе данных"))) << list.toStdString();
    // The engine's own summary follows; on a loaded machine its count lines may not come with it.
    EXPECT_TRUE(list.contains(QStringLiteral("Summary of validation errors"))) << list.toStdString();
    SaveShot(form, QStringLiteral("basmar-damaged-check"));
}

TEST_F(FormMainTest, TheWindowProcessesItsEventsWhileARunWritesItsStatus)
{
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/M")});
    TFormMain form(dm, options, TLoginHandOver{1, QStringLiteral("секрет")});
    form.show();
    db.db().detach(); // the database alone, as the upgrade needs it
    // Stands for a repaint or the operator's Esc: it is handled only if the run lets events through.
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    bool handledDuringTheRun = false;
    SetMessageDialogHook([&](const QString &, QMessageBox::Icon) {
        handledDuringTheRun = handled;
        return QMessageBox::Ok;
    });
    form.ButtonExecute()->click();
    EXPECT_TRUE(handledDuringTheRun);
}

TEST_F(FormMainTest, TheExitQuestionClosesOnlyWhenConfirmed)
{
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path()});
    TFormMain form(dm, options, std::nullopt);
    form.show();
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool closes;
    };
    for (const Case &c : {Case{QMessageBox::No, false}, Case{QMessageBox::Yes, true}}) {
        QStringList asked;
        SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
            asked << text;
            return c.answer;
        });
        EXPECT_EQ(form.close(), c.closes) << "answer " << c.answer;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Завершить работу программы?")});
        EndGray(true);
    }
}

TEST_F(FormMainTest, OtherProgramsAreAskedToCloseThroughTheSystemsDialog)
{
    OtherProgram other(db.path(), 2, 0);
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/M")});
    TFormMain form(dm, options, TLoginHandOver{1, QStringLiteral("секрет")});
    // The dialog comes after the login and the count of the other programs.
    QString title;
    QWidget *over = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->findChild<QTimeEdit *>(QStringLiteral("TimePickerRestart")))
            return;
        watch.stop();
        title = box->windowTitle();
        over = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        box->button(QMessageBox::Cancel)->click();
    });
    watch.start(50);
    form.ButtonExecute()->click();
    EXPECT_EQ(title, QStringLiteral("Необходимо закрыть приложения комплекса"));
    EXPECT_EQ(over, &form) << "the dialog opens over the manager's window";
    EXPECT_TRUE(form.CheckBox(TOperation::Migration)->isChecked()) << "a declined dialog ends the run";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = 45")).toInt(), 0);
}

// The archive of another database over the site, from the window: the
// question comes in the program's own box with No as its default, shows
// both databases, and No leaves the site as it was.
TEST_F(FormMainTest, ARestoreOverTheSiteAsksFirstAndNoKeepsIt)
{
    AddOperator(db, 6, QStringLiteral("Восстановитель"), QStringLiteral("пароль"), {"RIGHT_BASMAR", "RIGHT_DB_RESTORE"});
    TemplateDatabase other;
    other.run({"INSERT INTO CARDS (NAME1) VALUES ('Другая')"});
    const QString archive = QFileInfo(db.path()).absolutePath() + QStringLiteral("/other.fbk");
    {
        TStatusList status;
        BackupDatabase(ServiceTargetOf(other.db()), archive, status);
    }
    TBasmarOptions options =
        ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/E") + archive});
    LoadQtTexts(); // the buttons as the program names them
    TFormMain form(dm, options, TLoginHandOver{6, QStringLiteral("пароль")});
    form.resize(form.width(), 700);
    form.show();
    SetMessageDialogHook({});
    QString question;
    QStringList otherBoxes;
    bool noIsDefault = false;
    QTimer operatorAtBox;
    QObject::connect(&operatorAtBox, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!box->text().startsWith(QStringLiteral("Восстановление из архива"))) {
            otherBoxes << box->text();
            box->done(QMessageBox::Cancel);
            return;
        }
        operatorAtBox.stop();
        question = box->text();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        SaveShotOver(form, *box, QStringLiteral("basmar-restore-question"));
        box->button(QMessageBox::No)->click();
    });
    operatorAtBox.start(50);
    form.ButtonExecute()->click();
    EXPECT_TRUE(noIsDefault);
    EXPECT_TRUE(question.contains(other.path())) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Заменяемая база данных: ") + db.path())) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Внимание: архив сделан из другой базы данных!")));
    EXPECT_EQ(OwnersNamed(db, QStringLiteral("Другая")), 0) << "No leaves the site as it was";
    EXPECT_TRUE(otherBoxes.isEmpty()) << otherBoxes.join('\n').toStdString();
}

TEST_F(FormMainTest, KeepsItsPlacementBetweenRunsButNotAfterAFailedRun)
{
    ChangeProgramState({.appRegKey = QStringLiteral("Software\\Gardix\\Basmar")});
    const TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path()});
    QRect placed;
    {
        TFormMain form(dm, options, std::nullopt);
        form.show();
        const int width = form.width();
        form.setGeometry(140, 90, width, form.minimumHeight() + 150);
        placed = form.geometry();
        ASSERT_TRUE(form.close());
        EXPECT_EQ(form.width(), width) << "the width is the designed one";
    }
    {
        TFormMain form(dm, options, std::nullopt);
        form.show();
        EXPECT_EQ(form.geometry(), placed);
        // A run that fails (no such database) closes the window without keeping where it stood.
        form.AliasPath()->setCurrentText(db.path() + QStringLiteral(".none"));
        form.CheckBox(TOperation::Migration)->setChecked(true);
        form.ButtonExecute()->click();
        ASSERT_TRUE(form.Runner().isError);
        form.move(300, 200);
        messages.clear();
        EXPECT_TRUE(form.close());
        EXPECT_TRUE(messages.isEmpty()) << "no exit question after a failed run";
    }
    TFormMain form(dm, options, std::nullopt);
    form.show();
    EXPECT_EQ(form.geometry(), placed);
}

TEST_F(FormMainTest, SettingsWithoutItsValuesGiveTheDefaults)
{
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(GetRKey_MAIN(4), true));
    reg.WriteString(QStringLiteral("Another"), QStringLiteral("value"));
    reg.CloseKey();
    TFormMain form(dm, ReadBasmarCommandLine({QStringLiteral("/D") + db.path()}), std::nullopt);
    EXPECT_EQ(form.AliasPath()->count(), 1);
    const QString archive = form.EditArh()->text();
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".fbk"))) << archive.toStdString();
}

// Answers the options dialog once the run shows it: unticks the first box,
// ticks the second, and presses the given button. The run processes events
// before the dialog opens, so the answer waits for the dialog.
std::unique_ptr<QTimer> AnswerOptionsDialog(QMessageBox::StandardButton button, QStringList &seen)
{
    auto watch = std::make_unique<QTimer>();
    QObject::connect(watch.get(), &QTimer::timeout, [button, &seen, timer = watch.get()] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        seen << box->windowTitle() << box->text();
        const QList<QCheckBox *> ticks = box->findChildren<QCheckBox *>();
        for (QCheckBox *tick : ticks)
            seen << tick->text() + (tick->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
        if (ticks.size() == 2) {
            ticks[0]->setChecked(false);
            ticks[1]->setChecked(true);
        }
        box->button(button)->click();
    });
    watch->start(20);
    return watch;
}

TEST_F(FormMainTest, TheValidationAsksItsOptionsAndRunsWhatWasTicked)
{
    AddOperator(db, 2, QStringLiteral("Проверяющий"), QStringLiteral("пароль"), {"RIGHT_BASMAR", "RIGHT_DB_VALIDATION"});
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/V")});
    TFormMain form(dm, options, TLoginHandOver{2, QStringLiteral("пароль")});
    db.db().detach(); // the database alone, as the check needs it
    QStringList seen;
    auto answer = AnswerOptionsDialog(QMessageBox::Ok, seen);
    form.ButtonExecute()->click();
    EXPECT_EQ(seen, (QStringList{"Проверка", "Укажите параметры проверки:", "Проверка структуры базы данных [x]",
                                 "Проверка и исправление ссылок в базе данных [ ]"}));
    const QString shown = form.findChild<QPlainTextEdit *>()->toPlainText();
    EXPECT_FALSE(shown.contains(QStringLiteral("Проверка структуры базы данных...")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Проверка и исправление ссылок в базе данных...OK")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Действия с базой данных успешно завершены.")});

    seen.clear();
    messages.clear();
    form.CheckBox(TOperation::Validation)->setChecked(true);
    answer = AnswerOptionsDialog(QMessageBox::Cancel, seen);
    form.ButtonExecute()->click();
    EXPECT_TRUE(form.CheckBox(TOperation::Validation)->isChecked()) << "a cancelled dialog ends the run";
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
