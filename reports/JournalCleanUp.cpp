/*
 * Builds the statements that delete journal and video rows, runs them, and words the result for
 * the operator. CleanUpStatements turns the period and the filter into at most two DELETE texts,
 * RunCleanUp executes them through run(), and CleanUpOutcomeText lists the counts and the
 * failures. The compaction helpers work apart from these: one gives the manager's arguments, one
 * reads the end of its log, and one sets that tail into a message.
 */
#include "JournalCleanUp.h"

#include "DynSQL.h"
#include "Restart.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Two conditions that must both hold; either may be empty.
QString both(const QString &a, const QString &b)
{
    // With one side empty the other comes back without parentheses, and with both empty the result
    // is empty, so where() then adds no WHERE. The two-argument arg() fills both places in one
    // pass, so a "%2" inside the first condition is left alone.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;
    return QStringLiteral("(%1) AND (%2)").arg(a, b);
}

QString where(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

// The period's columns D and T named through an alias.
QString qualified(const QString &period, const QString &alias)
{
    // Matches D and T only as whole words: "D>5" becomes "EV.D>5", while a name such as PCARD is
    // untouched. The period must name its columns bare, since "E.D" would turn into "E.EV.D".
    static const QRegularExpression column(QStringLiteral("\\b([DT])\\b"));
    QString text = period;
    return text.replace(column, alias + QStringLiteral(".\\1"));
}

// Runs one statement in a transaction of its own: the rows it deleted, or
// the failure's text.
struct TStatementResult
{
    qint64 rows = 0;
    QString error;
};

TStatementResult run(FBDatabase *database, const QString &sql)
{
    TStatementResult result;
    try {
        TDynSQL statement(database);
        statement.ExecSQL(sql);
        result.rows = statement.statement().affectedRows();
        statement.Commit();
    } catch (const std::exception &error) {
        // A new result drops a count already read when it was Commit that threw, so a failure
        // comes with 0 rows.
        return {0, QString::fromUtf8(error.what())};
    }
    return result;
}

} // namespace

TCleanUpStatements CleanUpStatements(const QString &period, const QString &filter, const TCleanUpChoice &choice)
{
    TCleanUpStatements statements;
    if (!choice.events && !choice.video)
        return statements;
    const QString mainFilter = choice.withFilter ? filter : QString();
    // The journal rows to delete, as a selection over the view.
    const QString selected = both(period, mainFilter);

    QString video = qualified(period, QStringLiteral("EV"));
    // For the period "D>5" and the filter "PKey=3" the video condition becomes "(EV.D>5) AND
    // (EV.ID IN (SELECT E.PVIDEO FROM VEvents E WHERE (D>5) AND (PKey=3)))".
    if (choice.events && !mainFilter.isEmpty())
        video = both(video, QStringLiteral("EV.ID IN (SELECT E.PVIDEO FROM VEvents E%1)").arg(where(selected)));
    statements.video = QStringLiteral("DELETE FROM EvVideo EV") + where(video);

    if (!choice.events)
        return statements;
    if (mainFilter.isEmpty()) {
        // With an empty period as well, the statement has no WHERE and deletes the whole table.
        statements.journal = QStringLiteral("DELETE FROM Events") + where(period);
        return statements;
    }
    // The period on the table too, so that its key narrows the rows visited.
    const QString journal = both(qualified(period, QStringLiteral("EV")),
                                 QStringLiteral("EXISTS(SELECT 1 FROM VEvents E WHERE E.D=EV.D AND E.T=EV.T AND (%1))")
                                     .arg(selected));
    // A table row goes when a view row with the same D and T meets the condition, so the pair D
    // and T serves as the row's identity.
    statements.journal = QStringLiteral("DELETE FROM Events EV") + where(journal);
    return statements;
}

TCleanUpOutcome RunCleanUp(FBDatabase *database, const TCleanUpStatements &statements)
{
    TCleanUpOutcome outcome;
    if (!statements.video.isEmpty()) {
        const TStatementResult video = run(database, statements.video);
        outcome.videoRows = video.rows;
        if (!video.error.isEmpty())
            outcome.failures << QStringLiteral("Видео-события не удалены: ") + video.error;
    }
    if (!statements.journal.isEmpty()) {
        const TStatementResult journal = run(database, statements.journal);
        outcome.journalRows = journal.rows;
        if (!journal.error.isEmpty())
            outcome.failures << QStringLiteral("События не удалены: ") + journal.error;
    }
    return outcome;
}

QString CleanUpOutcomeText(const TCleanUpOutcome &outcome, const TCleanUpChoice &choice)
{
    QStringList lines;
    // A kind asked for gets its line even at 0, so a refused statement reads as 0 rows deleted,
    // with the reason below.
    if (choice.events)
        lines << QStringLiteral("Удалено событий из журнала: %1.").arg(outcome.journalRows);
    // The video rows of deleted journal rows go along even when their box is clear.
    if (choice.video || outcome.videoRows > 0)
        lines << QStringLiteral("Удалено видео-событий: %1.").arg(outcome.videoRows);
    return (lines + outcome.failures).join(QLatin1Char('\n'));
}

QString CompactionOutcomeText(bool succeeded, const QString &logTail)
{
    if (succeeded)
        return QStringLiteral("Оптимизация базы данных выполнена: место удалённых событий освобождено для новых "
                              "записей. Размер файла базы данных при этом не уменьшается; уменьшить его можно "
                              "архивированием и восстановлением из архива в менеджере базы данных.");
    QString text = QStringLiteral("Оптимизация базы данных не выполнена: менеджер базы данных завершился с ошибкой.");
    if (!logTail.isEmpty())
        text += QStringLiteral("\nИз журнала менеджера (basmar.log):\n") + logTail;
    return text;
}

QString RunLogTail(const QString &logPath, const QDateTime &writtenSince)
{
    // The run's last words: its error and its reason, or the operations refused.
    constexpr int tailLines = 3;
    QFile file(logPath);
    if (QFileInfo(file).lastModified() < writtenSince || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Blank lines go first, so that the line break at the end of the log does not use up one of
    // the places. Of 10 remaining lines the last 3 are kept; of 2, qMax holds the start at 0 and
    // both are returned.
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines.mid(qMax(0, int(lines.size()) - tailLines)).join(QLatin1Char('\n'));
}

QStringList BasmarCompactArguments(const QStringList &ownArguments, int userId)
{
    return RestartArguments(ownArguments, true, 0)
           << QStringLiteral("/O") << QStringLiteral("/S") << QStringLiteral("-U%1").arg(userId);
}

QString CleanUpPeriodLabel(const QString &from, const QString &to)
{
    if (from.isEmpty() && to.isEmpty())
        return QStringLiteral("Удалять:");
    // The blank after the start date parts it from the end date, and stays at the end of the label
    // when there is no end.
    QString period;
    if (!from.isEmpty())
        period = QStringLiteral("с ") + from + QLatin1Char(' ');
    if (!to.isEmpty())
        period += QStringLiteral("по ") + to;
    return QStringLiteral("В периоде: ") + period;
}
