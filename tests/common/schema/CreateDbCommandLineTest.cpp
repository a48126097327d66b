// gardix-createdb refuses what it cannot name faithfully, before it creates anything.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the database creation tool as a child process and checks its exit code, its error output
// and what it leaves on disk. Each test works in a temporary folder of its own and goes through
// runCreateDb, which returns once the tool has ended.
extern char **environ;

namespace {

struct Outcome
{
    // Stays -1 when the tool did not exit by itself, for example when a signal ended it.
    int exitCode = -1;
    QByteArray errors;
};

// Runs the tool with arguments given as raw bytes, which QProcess cannot pass.
Outcome runCreateDb(std::vector<QByteArray> arguments)
{
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char *> argv{const_cast<char *>(CREATEDB_TOOL)};
    // Taken by reference, because argv keeps pointers into these arrays until the tool is spawned;
    // pointers into a loop copy would dangle.
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    EXPECT_EQ(posix_spawn(&pid, CREATEDB_TOOL, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds this write end open, the read loop below would get no end of file and
    // would hang.
    close(pipeEnds[1]);
    char buffer[4096];
    // Output is drained before waitpid, as a tool blocked on a full pipe would not end.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.errors.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(CreateDbCommandLine, APathThatIsNotUtf8IsRefusedAndNothingIsCreated)
{
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    struct Case { const char *name; QByteArray path; };
    // In the first name 0xE9 opens a three-byte sequence but a dot follows; in the last, 0xD0
    // needs a second byte and the name ends.
    const Case cases[] = {
        {"Latin-1 byte", base + "caf\xe9.gdb"},
        {"Windows-1251 name", base + "\xe1\xe0\xe7\xe0.gdb"},
        {"cut sequence at the end", base + "base\xd0"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = runCreateDb({"--force", c.path});
        EXPECT_EQ(outcome.exitCode, 2) << c.name;
        EXPECT_TRUE(outcome.errors.contains("not valid UTF-8")) << c.name << ": " << outcome.errors.constData();
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << c.name;
    }
}

TEST(CreateDbCommandLine, ShowOnAnExistingDatabaseShowsItButADemoIsNotPutIntoIt)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("site.gdb")));
    // An assertion, because the calls after it need the file that this one creates.
    ASSERT_EQ(runCreateDb({"--no-forced-writes", path}).exitCode, 0);
    const Outcome shown = runCreateDb({"--show", path});
    EXPECT_EQ(shown.exitCode, 0) << shown.errors.constData();
    EXPECT_FALSE(shown.errors.contains("already exists"));
    EXPECT_EQ(runCreateDb({"--demo", path}).exitCode, 1) << "filling an existing database is refused";
}

} // namespace
