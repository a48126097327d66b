// The start-up's second pass on a real database, each case as a program of
// its own (its own command line).
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "DM.h"
#include "FBStatement.h"
#include "FTable.h"
#include "Hosting.h"
#include "EmbeddedFirebird.h"
#include "FormPWord.h"
#include "InitApplication.h"
#include "Dialogs.h"
#include "TemplateDatabase.h"

#include <QApplication>
#include <QStandardPaths>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "PrivateSettings.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

// The client program started with the given arguments, with settings of its own.
void startProgram(const QStringList &arguments)
{
    StartAsProgram(QStringLiteral("Reports"), arguments);
    static PrivateSettings settings;
}

class StartUp : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

void openTablesAndFillDefaults(const QString &path)
{
    startProgram({QStringLiteral("-D/first/ignored.gdb"), QStringLiteral("-D") + path});
    TDM dm;
    TFTable systems(&dm);
    systems.setTag(52);
    systems.setTableName(QStringLiteral("SYSTEMS"));
    dm.AddTable(&systems);
    TFTable cardTypes(&dm);
    cardTypes.setTag(47);
    cardTypes.setTableName(QStringLiteral("CTYPES"));
    cardTypes.setIndexFieldNames(QStringLiteral("ID"));
    dm.AddTable(&cardTypes);
    TFTable users(&dm);
    users.setTag(3);
    users.setTableName(QStringLiteral("USERS"));
    dm.AddTable(&users);
    const bool opened = InitApplication(&dm, {52, 47}, nullptr);
    const bool ok = opened && dm.Database.params().path == path && systems.isActive() && cardTypes.isActive()
                    && !users.isActive();
    dm.Disconnect();
    // What the database holds now: one SYSTEMS row, the own card type kept,
    // the missing codes added, USERS (not asked for) left alone.
    FBDatabase check;
    FBConnectParams params;
    params.path = path;
    params.user = QStringLiteral("SYSDBA");
    check.attach(params);
    FBTransaction transaction(&check);
    FBStatement statement(&check, &transaction);
    statement.setSQL(QStringLiteral("SELECT (SELECT COUNT(*) FROM SYSTEMS), (SELECT NAME FROM CTYPES WHERE ID = 1),"
                                    " (SELECT COUNT(*) FROM CTYPES WHERE ID = 0),"
                                    " (SELECT COUNT(*) FROM USERS WHERE ID > 0) FROM RDB$DATABASE"));
    statement.execute();
    statement.fetch();
    const bool rows = statement.asInt(0) == 1 && statement.asString(1) == QStringLiteral("Своя")
                      && statement.asInt(2) == 1 && statement.asInt(3) == 0;
    statement.close();
    transaction.commit();
    check.detach();
    std::exit(ok && rows ? 0 : 1);
}

TEST_F(StartUp, TheLastDatabaseSwitchWinsAndAskedTablesOpenWithTheirDefaultRows)
{
    TemplateDatabase db;
    db.run({"INSERT INTO CTYPES (ID, NAME) VALUES (1, 'Своя')"});
    const QString path = db.path();
    db.db().detach();
    EXPECT_EXIT(openTablesAndFillDefaults(path), ::testing::ExitedWithCode(0), "");
    db.db().attach(db.params());
}

void updateDBPath(const QString &path)
{
    startProgram({QStringLiteral("-D") + path, QStringLiteral("UPDATE_DBPATH")});
    TDM dm;
    const bool result = InitApplication(&dm, {}, nullptr);
    std::exit(!result && IsTerminating() && GetDatabasePath() == path && !dm.Database.isConnected() ? 0 : 1);
}

TEST_F(StartUp, UpdateDbPathStoresThePathAndEnds)
{
    EXPECT_EXIT(updateDBPath(QStringLiteral("/srv/gardix/new.gdb")), ::testing::ExitedWithCode(0), "");
}

void hiddenWithoutDatabase()
{
    QTemporaryDir dir;
    startProgram({QStringLiteral("-s0000ABCD"), QStringLiteral("-D") + dir.path() + "/missing.gdb"});
    ReadHostSwitch();
    TDM dm;
    std::exit(!InitApplication(&dm, {}, nullptr) ? 0 : 1);
}

TEST_F(StartUp, AHiddenProgramThatCannotConnectEndsWithoutADialog)
{
    EXPECT_EXIT(hiddenWithoutDatabase(), ::testing::ExitedWithCode(0), "");
}

// Through a Firebird server, where passwords count: the built-in login is
// refused, the operator gives the database user once, and the next start
// connects with the stored credentials without asking.
void reloginAndReuse(const QString &path)
{
    startProgram({QStringLiteral("-D") + path});
    // What the program told, for the failure's message.
    SetMessageDialogHook([](const QString &text, QMessageBox::Icon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return QMessageBox::Yes;
    });
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        auto *form = qobject_cast<TFormPWord *>(QApplication::activeModalWidget());
        if (!form)
            return;
        ++dialogs;
        form->ComboBoxName()->setEditText(qEnvironmentVariable("GARDIX_TEST_SERVER_USER"));
        form->EditPWord()->setText(qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD"));
        form->accept();
    });
    answer.start(20);
    bool ok = true;
    for (int start = 1; start <= 2 && ok; ++start) {
        TDM dm;
        ok = InitApplication(&dm, {}, nullptr) && dm.Database.isConnected();
        std::fprintf(stderr, "start %d: %s, login dialogs so far %d\n", start, ok ? "connected" : "not connected",
                     dialogs);
        dm.Disconnect();
    }
    std::exit(ok && dialogs == 1 ? 0 : 1);
}

// gtest's child of a death test runs the test's body again from its start:
// the server database is made by the parent alone and handed to the child
// by its path, so that the child does not make (and leave behind) its own.
constexpr char HandedDatabase[] = "GARDIX_TEST_RELOGIN_DATABASE";

TEST_F(StartUp, RefusedCredentialsAreAskedOnceAndReusedAtTheNextStart)
{
    if (qEnvironmentVariableIsEmpty("GARDIX_TEST_SERVER"))
        GTEST_SKIP() << "no Firebird server named in GARDIX_TEST_SERVER";
    PrepareEmbeddedFirebird();
    // The child ends inside the death test's statement: only the parent drops.
    QString path = qEnvironmentVariable(HandedDatabase);
    FBConnectParams params;
    if (path.isEmpty()) {
        params = TemplateDatabase::serverCopyOfTemplate(QStringLiteral("relogin"));
        path = params.path;
        qputenv(HandedDatabase, path.toUtf8());
    }
    EXPECT_EXIT(reloginAndReuse(path), ::testing::ExitedWithCode(0), "");
    qunsetenv(HandedDatabase);
    FBDatabase dropper;
    dropper.attach(params);
    dropper.drop();
}
