#include "JournalCleanUp.h"

#include "DynSQL.h"
#include "Restart.h"

#include <QRegularExpression>

namespace {

// Two conditions that must both hold; either may be empty.
QString both(const QString &a, const QString &b)
{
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
    static const QRegularExpression column(QStringLiteral("\\b([DT])\\b"));
    QString text = period;
    return text.replace(column, alias + QStringLiteral(".\\1"));
}

// Runs one statement in a transaction of its own; the failure's text, or empty.
QString run(FBDatabase *database, const QString &sql)
{
    try {
        TDynSQL statement(database);
        statement.ExecSQL(sql);
        statement.Commit();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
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
    if (choice.events && !mainFilter.isEmpty())
        video = both(video, QStringLiteral("EV.ID IN (SELECT E.PVIDEO FROM VEvents E%1)").arg(where(selected)));
    statements.video = QStringLiteral("DELETE FROM EvVideo EV") + where(video);

    if (!choice.events)
        return statements;
    if (mainFilter.isEmpty()) {
        statements.journal = QStringLiteral("DELETE FROM Events") + where(period);
        return statements;
    }
    // The period on the table too, so that its key narrows the rows visited.
    const QString journal = both(qualified(period, QStringLiteral("EV")),
                                 QStringLiteral("EXISTS(SELECT 1 FROM VEvents E WHERE E.D=EV.D AND E.T=EV.T AND (%1))")
                                     .arg(selected));
    statements.journal = QStringLiteral("DELETE FROM Events EV") + where(journal);
    return statements;
}

QStringList RunCleanUp(FBDatabase *database, const TCleanUpStatements &statements)
{
    QStringList failures;
    if (!statements.video.isEmpty())
        if (const QString error = run(database, statements.video); !error.isEmpty())
            failures << QStringLiteral("Видео-события не удалены: ") + error;
    if (!statements.journal.isEmpty())
        if (const QString error = run(database, statements.journal); !error.isEmpty())
            failures << QStringLiteral("События не удалены: ") + error;
    return failures;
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
    QString period;
    if (!from.isEmpty())
        period = QStringLiteral("с ") + from + QLatin1Char(' ');
    if (!to.isEmpty())
        period += QStringLiteral("по ") + to;
    return QStringLiteral("В периоде: ") + period;
}
