#include "VistorWindowFixture.h"

#include "LoginHandOver.h"
#include "WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int waitForProgramMs = 60000;

QStringList startsAndEnds(TemplateDatabase &db, int user)
{
    return db.rows(QStringLiteral("SELECT EVENT FROM EVENTS WHERE PUSER = %1 AND EVENT IN (3, 4) ORDER BY D, T").arg(user));
}

} // namespace

// The close-programs request (EVINFO 45, no restart, the writer closing too)
// ends a running monitor, which journals its end.
TEST(VistorCloseRequest, TheMonitorEndsWhenTheProgramsAreAskedToClose)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    // Only a writer who may manage the users is obeyed.
    const int writer = f.addOperator(QStringLiteral("Администратор"), {QStringLiteral("RIGHT_USERS")});
    const std::optional<QProcessEnvironment> handed = HandOverLogin({user, QStringLiteral("пароль")});
    ASSERT_TRUE(handed.has_value());
    QProcessEnvironment environment = *handed;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess monitor;
    monitor.setProcessEnvironment(environment);
    monitor.start(QStringLiteral(VISTOR_PROGRAM), {QStringLiteral("-D") + f.db.path(), QStringLiteral("-U%1").arg(user)});
    ASSERT_TRUE(waitUntil([&] { return startsAndEnds(f.db, user) == QStringList{"3"}; }, waitForProgramMs))
        << monitor.readAllStandardError().toStdString();

    f.db.run({QStringLiteral("INSERT INTO EVINFO (PRIORITY, EVENT, POBJECT, INFO, MISC) VALUES (0, 45, -1, %1, -1)")
                  .arg(writer)});
    ASSERT_TRUE(monitor.waitForFinished(waitForProgramMs)) << monitor.readAllStandardError().toStdString();
    EXPECT_EQ(startsAndEnds(f.db, user), (QStringList{"3", "4"}));
}
