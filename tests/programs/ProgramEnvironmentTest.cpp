// The real programs started where they cannot run: without a display, and
// with a home whose cache folder cannot be made (the embedded engine keeps
// its configuration there). Each says why in Russian, naming what is
// missing, and ends at once with a failure's exit code, never with an abort.
#include "BasmarTestSupport.h"
#include "TemplateDatabase.h"
#include "WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct Program
{
    const char *name;
    const char *file;
};

const Program programs[] = {
    {"Cards", CARDS_PROGRAM},     {"Config", CONFIG_PROGRAM},   {"Vistor", VISTOR_PROGRAM},
    {"Reports", REPORTS_PROGRAM}, {"Kandrel", KANDREL_PROGRAM}, {"Server", SERVER_PROGRAM},
};

void PrintTo(const Program &program, std::ostream *out)
{
    *out << program.name;
}

class ProgramEnvironment : public ::testing::TestWithParam<Program>
{
protected:
    // Runs the program on the test database in the environment given; its
    // output, with the exit code checked: 1 after a normal exit. A program
    // with a window shows the reason in a message box as well: once the
    // reason is out, the session's stop stands for the operator's OK.
    QString runEndingInFailure(const QProcessEnvironment &environment, const QString &reason)
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QString::fromUtf8(GetParam().file), {QStringLiteral("-D") + db.path()});
        QByteArray bytes;
        EXPECT_TRUE(waitUntil(
            [&] {
                bytes += program.readAll();
                return program.state() == QProcess::NotRunning || QString::fromLocal8Bit(bytes).contains(reason);
            },
            60000))
            << "still running without a word:\n" << bytes.toStdString();
        // A program that has only printed the reason ends by itself in a moment.
        if (program.state() != QProcess::NotRunning && !program.waitForFinished(3000))
            program.terminate();
        EXPECT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(30000)) << "still running";
        const QString output = QString::fromLocal8Bit(bytes + program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << output.toStdString();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        return output;
    }
    QProcessEnvironment homeOfItsOwn()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(variable), home.filePath(QString::fromLatin1(variable)));
        return environment;
    }

    TemplateDatabase db;
    QTemporaryDir home;
};

TEST_P(ProgramEnvironment, WithoutADisplayItSaysSoAndEnds)
{
    if (QStringLiteral("Server") == QLatin1String(GetParam().name))
        GTEST_SKIP() << "the server runs without a window";
    QProcessEnvironment environment = homeOfItsOwn();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    const QString output = runEndingInFailure(environment, QStringLiteral("Программе нужен графический дисплей"));
    EXPECT_TRUE(output.contains(QStringLiteral("Программе нужен графический дисплей"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("could not connect to display"))) << output.toStdString();
}

// A file where the cache folder's parent should be: no folder can be made
// under it, whoever runs the program (root included).
TEST_P(ProgramEnvironment, AHomeWithoutItsFoldersIsNamedWithTheCause)
{
    QProcessEnvironment environment = homeOfItsOwn();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/dev/null/cache"));
    const QString output = runEndingInFailure(environment, QStringLiteral("/dev/null/cache/gardix/firebird"));
    EXPECT_TRUE(output.contains(QStringLiteral("Не удалось подготовить папку ядра базы данных"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("/dev/null/cache/gardix/firebird"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Firebird root"))) << output.toStdString();
}

// The server without a window on a database of another structure: a
// journal with one more required column than it knows (refused at its first
// row), and the oldest shape the upgrade knows (refused at the connection).
// Either way it says so in Russian and ends with code 1, instead of trying
// the database again for ever (the clients' offer of the database manager is
// in tests/programs/OtherStructureScenarios.cpp).
struct OtherShape
{
    const char *name;
    std::function<bool(TemplateDatabase &)> make;
    // Refused while connecting, before anything of the site is loaded.
    bool refusedAtConnection;
};

void PrintTo(const OtherShape &shape, std::ostream *out)
{
    *out << shape.name;
}

class ServerOnAnotherStructure : public ::testing::TestWithParam<OtherShape>
{};

TEST_P(ServerOnAnotherStructure, SaysSoAndEndsWithAFailuresCode)
{
    TemplateDatabase db;
    ASSERT_TRUE(GetParam().make(db));
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(variable), home.filePath(QString::fromLatin1(variable)));
    QProcess server;
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(SERVER_PROGRAM), {QStringLiteral("-D") + db.path()});
    const bool ended = server.waitForFinished(60000);
    if (!ended)
        server.kill();
    const QString output = QString::fromLocal8Bit(server.readAll());
    ASSERT_TRUE(ended) << "still running: " << output.toStdString();
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(server.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Структура базы данных не соответствует версии программы")))
        << output.toStdString();
    // Nothing of the site is loaded from a database it cannot work with.
    if (GetParam().refusedAtConnection) {
        EXPECT_FALSE(output.contains(QStringLiteral("Загрузка контроллеров"))) << output.toStdString();
    }
}

const OtherShape otherShapes[] = {
    {"AJournalWithARequiredColumnMore",
     [](TemplateDatabase &db) {
         db.run({QStringLiteral("ALTER TABLE EVENTS ADD EXTRA_MARK INTEGER DEFAULT 0 NOT NULL"),
                 QStringLiteral("ALTER TABLE EVENTS ALTER EXTRA_MARK DROP DEFAULT")});
         return true;
     },
     false},
    {"TheOldestStructure", MakeOldestShape, true},
};

INSTANTIATE_TEST_SUITE_P(Programs, ServerOnAnotherStructure, ::testing::ValuesIn(otherShapes),
                         [](const ::testing::TestParamInfo<OtherShape> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Programs, ProgramEnvironment, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

} // namespace
