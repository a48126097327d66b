// A restore while the site works: the monitor, the report generator and the
// server run as their own processes on the database; the database manager's
// window asks them to close through the system's dialog, they end, and the
// archive goes back in place of the database.
#include "AppState.h"
#include "BasmarTestSupport.h"
#include "DM.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "FormMain.h"
#include "LoginHandOver.h"
#include "PrivateSettings.h"
#include "ServerOperations.h"
#include "StatusList.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A monitor takes a while to load its plans on a busy machine.
constexpr int waitForProgramMs = 120000;

class RestoreClosesPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChangeProgramState({.appIndex = BasmarAppIndex});
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"),
                    {"RIGHT_BASMAR", "RIGHT_DB_RESTORE", "RIGHT_USERS"});
        AddOperator(db, 2, QStringLiteral("Оператор"), QStringLiteral("пароль"), {"RIGHT_VISTOR", "RIGHT_REPORTS"});
    }
    void TearDown() override
    {
        SetMessageDialogHook({});
        for (const auto &program : programs)
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(10000);
            }
    }

    // A program of the system on the test database, offscreen, with the
    // operator's login handed over where it takes one.
    QProcess &start(const char *file, bool withLogin)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withLogin)
            environment = HandOverLogin({2, QStringLiteral("пароль")}).value_or(environment);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("-D") + db.path()};
        if (withLogin)
            arguments << QStringLiteral("-U2");
        process->start(QString::fromUtf8(file), arguments);
        programs.push_back(std::move(process));
        return *programs.back();
    }

    // The programs registered as active users.
    int activePrograms()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -6")).toInt();
    }

    ProgramStateGuard programState;
    PrivateSettings settings;
    TemplateDatabase db;
    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_F(RestoreClosesPrograms, TheOtherProgramsCloseAndTheRestoreRuns)
{
    const QString archive = QFileInfo(db.path()).absolutePath() + QStringLiteral("/site.fbk");
    {
        TStatusList status;
        BackupDatabase(ServiceTargetOf(db.db()), archive, status);
    }
    // Written after the archive: the restore takes it away again.
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Позже архива')"});

    // The server first, as a site starts: a monitor that finds no server
    // asks about it before it registers.
    QProcess &server = start(GARDIX_SERVER_PROGRAM, false);
    ASSERT_TRUE(waitUntil([this] { return activePrograms() >= 1; }, waitForProgramMs))
        << server.readAllStandardError().toStdString();
    QProcess &monitor = start(VISTOR_PROGRAM, true);
    QProcess &reports = start(REPORTS_PROGRAM, true);
    ASSERT_TRUE(waitUntil([this] { return activePrograms() >= 3; }, waitForProgramMs))
        << "active programs: "
        << db.rows(QStringLiteral("SELECT POBJECT FROM OUSERS WHERE OBJECTTYPE = -6")).join(' ').toStdString()
        << "; running: " << server.state() << monitor.state() << reports.state() << "\n"
        << server.readAllStandardError().toStdString() << monitor.readAllStandardError().toStdString()
        << reports.readAllStandardError().toStdString();

    QStringList messages;
    SetMessageDialogHook([&messages](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Yes;
    });
    // The operator at the close-programs dialog: no restart, OK.
    bool closeAsked = false;
    QTimer operatorAtDialog;
    QObject::connect(&operatorAtDialog, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->findChild<QTimeEdit *>(QStringLiteral("TimePickerRestart")))
            return;
        operatorAtDialog.stop();
        closeAsked = true;
        box->findChild<QCheckBox *>(QStringLiteral("CheckBoxRestart"))->setChecked(false);
        box->button(QMessageBox::Ok)->click();
    });
    operatorAtDialog.start(50);

    TDM dm;
    TBasmarOptions options =
        ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/E") + archive});
    TFormMain form(dm, options, TLoginHandOver{1, QStringLiteral("секрет")});
    form.show();
    ASSERT_TRUE(form.CheckBox(TOperation::Restore)->isChecked());
    // The test's own attachment leaves as well: the restore replaces the
    // database only once nobody else has it open.
    db.db().detach();
    form.ButtonExecute()->click();
    db.db().attach(db.params());

    EXPECT_TRUE(closeAsked);
    for (QProcess *program : {&server, &monitor, &reports}) {
        EXPECT_TRUE(program->state() == QProcess::NotRunning || program->waitForFinished(waitForProgramMs))
            << program->program().toStdString();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->program().toStdString();
    }
    EXPECT_TRUE(messages.contains(QStringLiteral("Действия с базой данных успешно завершены.")))
        << messages.join(QLatin1Char('\n')).toStdString() << "\n"
        << form.Runner().isError;
    EXPECT_EQ(OwnersNamed(db, QStringLiteral("Позже архива")), 0) << "the archive is back in place";
}

} // namespace
