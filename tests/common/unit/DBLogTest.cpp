/*
 * Checks a text log that several processes may append to at once: the form of a line, its encoding
 * and line end on disk, and what happens while the log is closed. OpenDBLog(), WriteDBLog() and
 * CloseDBLog() take no handle and share one open log per process, so a test that opens it must
 * close it again. Tests that touch the disk use a temporary folder of their own.
 */
#include "DBLog.h"

#include "Win1251.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A missing file reads as empty, just like an empty log, so callers have to check the content.
QByteArray readLog(const QTemporaryDir &dir)
{
    QFile file(dir.filePath(QStringLiteral("db.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A child process that appends `lines` lines and ends.
pid_t startWriter(const QString &folder, const QString &program, int lines)
{
    // The child gets its own copy of the log state, so two writers can use different program
    // names.
    const pid_t pid = fork();
    if (pid == 0) {
        int status = OpenDBLog(folder, program) ? 0 : 1;
        for (int i = 0; i < lines; ++i)
            WriteDBLog(QStringLiteral("StartAppendRecord"), QStringLiteral("TableEvents"),
                       QStringLiteral("строка %1").arg(i));
        CloseDBLog();
        // Ends the child here; returning would let it carry on with the parent's tests. Status 1
        // tells the parent that the log did not open.
        _exit(status);
    }
    return pid;
}

} // namespace

TEST(DBLog, LineHoldsTheFiveFieldsWithTheDottedTimeStamp)
{
    const QDateTime at(QDate(2018, 3, 5), QTime(9, 7, 3, 45));
    EXPECT_EQ(FormatDBLogLine(at, QStringLiteral("Картотека"), QStringLiteral("StartAppendRecord"),
                              QStringLiteral("TableCards"), QStringLiteral("ID=5; NAME=x")),
              QStringLiteral("05.03.2018 09:07:03.045;Картотека;StartAppendRecord;TableCards;ID=5; NAME=x"));
    // A line break inside the text becomes a space, which keeps one record on one line.
    EXPECT_EQ(FormatDBLogLine(at, QStringLiteral("Сервер"), QStringLiteral("Exception"), QStringLiteral("EFBError"),
                              QStringLiteral("lock conflict\nconcurrent transaction [SQLCode=-901, IBErrorCode=335544345]")),
              QStringLiteral("05.03.2018 09:07:03.045;Сервер;Exception;EFBError;lock conflict concurrent "
                             "transaction [SQLCode=-901, IBErrorCode=335544345]"));
}

TEST(DBLog, WritesWindows1251LinesEndedByCRLFOnlyWhileOpen)
{
    QTemporaryDir dir;
    WriteDBLog(QStringLiteral("Start"), QStringLiteral("X"), QStringLiteral("not open"));
    ASSERT_TRUE(OpenDBLog(dir.path(), QStringLiteral("Картотека")));
    EXPECT_TRUE(IsDBLogOpen());
    WriteDBLog(QStringLiteral("EndOpenTable"), QStringLiteral("TableCards"), QStringLiteral("Иванов"));
    CloseDBLog();
    WriteDBLog(QStringLiteral("Start"), QStringLiteral("X"), QStringLiteral("closed again"));

    const QByteArray log = readLog(dir);
    EXPECT_TRUE(log.endsWith(toWin1251(QStringLiteral(";Картотека;EndOpenTable;TableCards;Иванов")) + "\r\n"));
    EXPECT_EQ(log.count("\r\n"), 1);
}

TEST(DBLog, AFolderThatCannotHoldTheFileLeavesLoggingOff)
{
    QTemporaryDir dir;
    EXPECT_FALSE(OpenDBLog(dir.filePath(QStringLiteral("no/such/folder")), QStringLiteral("P")));
    EXPECT_FALSE(IsDBLogOpen());
}

TEST(DBLog, TwoProgramsAppendingAtOnceKeepEveryLineWhole)
{
    QTemporaryDir dir;
    constexpr int lines = 10000;
    const pid_t first = startWriter(dir.path(), QStringLiteral("Первый"), lines);
    const pid_t second = startWriter(dir.path(), QStringLiteral("Второй"), lines);
    // Both writers are started before either is waited for, so their appends can overlap, and both
    // must have ended before the log is read.
    for (pid_t pid : {first, second}) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const QString log = fromWin1251(readLog(dir));
    ASSERT_TRUE(log.endsWith(QLatin1String("\r\n")));
    // The last CRLF is cut off first; otherwise split() would add an empty entry at the end.
    const QStringList all = log.left(log.size() - 2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(all.size(), 2 * lines);
    static const QRegularExpression whole(QStringLiteral(
        "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3};(Первый|Второй);StartAppendRecord;TableEvents;строка (\\d+)$"));
    // The next line number expected from each program. A new key starts at 0, and the way the two
    // programs interleave is left open.
    QMap<QString, int> next;
    for (const QString &line : all) {
        const auto match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Each program's lines arrive complete and in its own order.
        EXPECT_EQ(match.captured(2).toInt(), next[match.captured(1)]++);
    }
    EXPECT_EQ(next.value(QStringLiteral("Первый")), lines);
    EXPECT_EQ(next.value(QStringLiteral("Второй")), lines);
}
