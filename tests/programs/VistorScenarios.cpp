// The monitor as operators meet it: the real program on a copy of the demo
// site (see CardsScenarios.cpp for the card file's rows).
#include "ScenarioRows.h"

#include <QDir>
#include <QFileInfo>

namespace {

const TScenarioRow vistorRows[] = {
    // The database manager asks every program to close before a restore: a
    // monitor still at its login dialog holds the database open too, and
    // obeys as a logged-in one does.
    {"AProgramAtItsLoginDialogObeysTheCloseRequest",
     [](TScenarioSite &site) {
         TScenarioProgram vistor(site, QStringLiteral("Vistor"));
         vistor.await(QStringLiteral("FormPWord"));
         site.db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES "
                                     "(45, -1, (SELECT ID FROM USERS WHERE NAME = '%1'), -1)")
                          .arg(TScenarioSite::Operator)});
         // The countdown to the end stands beside the login dialog, which
         // keeps the agent's eye: the end itself is what tells.
         EXPECT_TRUE(vistor.endsWithin(30000)) << vistor.output().toStdString();
         EXPECT_EQ(vistor.howEnded(), QStringLiteral("exit code 0"));
     }},
    {"ARestartedServerKeepsTheLoginDialog",
     [](TScenarioSite &site) { RestartTheServerUnderTheLogin(site, QStringLiteral("Vistor")); }},
    // A database path that names no file: the countdown and the question
    // before the end say so in Russian; the engine's English stays behind
    // "Подробнее".
    {"AMissingDatabaseFileIsToldInRussian",
     [](TScenarioSite &site) {
         const QString missing = QFileInfo(site.path()).dir().filePath(QStringLiteral("missing.gdb"));
         TScenarioProgram vistor(site, QStringLiteral("Vistor"), {}, {QStringLiteral("-D") + missing});
         const QString countdown = vistor.message(QStringLiteral("Повтор через"));
         EXPECT_THAT(countdown.toStdString(), ::testing::StartsWith("База данных недоступна.\nФайл не найден."));
         EXPECT_THAT(countdown.toStdString(), ::testing::HasSubstr(missing.toStdString()));
         vistor.answer(QStringLiteral("Завершить"));
         const QString question = vistor.message(QStringLiteral("Завершить работу программы?"));
         vistor.answer(QStringLiteral("Подробнее"));
         vistor.message(QStringLiteral("Завершить работу программы?")); // the details have opened
         vistor.shot(QStringLiteral("ScenarioMissingDatabaseQuestion"));
         EXPECT_THAT(question.toStdString(), ::testing::StartsWith("База данных недоступна.\nФайл не найден."));
         for (const char *english : {"I/O error", "operation", "No such file"})
             EXPECT_THAT(question.toStdString(), ::testing::Not(::testing::HasSubstr(english)));
         vistor.answer(QStringLiteral("Да"));
         EXPECT_TRUE(vistor.endsWithin(30000));
         EXPECT_EQ(vistor.howEnded(), QStringLiteral("exit code 0"));
         EXPECT_THAT(vistor.output().toStdString(), ::testing::HasSubstr("No such file or directory"))
             << "the engine's own words are logged";
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Vistor, Scenario, ::testing::ValuesIn(vistorRows), ScenarioRowName);
