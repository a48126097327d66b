/*
 * Keeps a registration row in the database that says which process serves a controller. Claim
 * locks the controller's row, removes claims of its own process or of ones that are gone, and then
 * either reports the live holder or inserts its own row. The controller and start moment of the
 * committed claim are remembered, and Renew and Release work from them: Renew goes through Claim
 * again when the row has vanished, Release deletes the row. Controller 0 means that no claim is
 * held.
 */
#include "ControllerClaim.h"

#include "CommonErrors.h"
#include "CommonTime.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ReferenceLists.h"
#include "UserSql.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostInfo>
#include <QThread>

#include <csignal>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

// Another program edits the controller's row for a moment, or another
// Server checks its claim: tried again this often, for this long.
constexpr int LockRetryMs = 100, LockTries = 100;

QString hostName()
{
    return QHostInfo::localHostName();
}

// The claim's text: "<machine> <process> <attachment> <database user>";
// the attachment and the user are the database's own.
QString ownClaimStart()
{
    // The space at the end closes the process number: without it "pc1 12" would also match a claim
    // of process 123 when Claim and stillWritten compare by prefix.
    return hostName() + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ');
}

bool processOfThisProgram(qint64 pid)
{
    // Signal 0 only tests whether the process exists; EPERM means that it does but belongs to
    // another user.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    // A process number can later be given to a different program, so the executables are compared
    // too.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath()
           == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

struct TClaimRow
{
    QString text;
    QDateTime since;
};

// Runs in the caller's transaction, which has to commit it; the row is named by controller and
// start moment, given as day number and milliseconds.
void deleteClaim(FBDatabase &db, FBTransaction &transaction, int controller, const QDateTime &since)
{
    FBStatement remove(&db, &transaction);
    remove.setSQL(UserSql::DeleteControllerClaim());
    remove.setParam(0, controller);
    remove.setParam(1, GetDayNumber(since.date()));
    remove.setParam(2, GetMilliseconds(since.time()));
    remove.execute();
}

} // namespace

bool TControllerClaim::alive(const QString &claim) const
{
    const QStringList words = claim.split(QLatin1Char(' '));
    if (words.size() < 4)
        return true; // not ours to judge: counts as running
    // On this machine the running processes decide, and the database is not asked.
    if (words[0] == hostName())
        return processOfThisProgram(words[1].toLongLong());
    // An ordinary user sees only its own user's attachments: another
    // user's claim counts as running.
    bool found = false, sameUser = false;
    FBTransaction transaction(&m_db);
    transaction.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.start();
    FBStatement query(&m_db, &transaction);
    query.setSQL(UserSql::AttachmentAlive());
    query.setParam(0, words[2].toLongLong());
    query.setParam(1, words[3]);
    query.execute();
    if (query.fetch()) {
        found = query.asInt(0) > 0;
        sameUser = query.asInt(1) > 0;
    }
    transaction.commit();
    return found || !sameUser;
}

std::optional<TControllerClaim::THolder> TControllerClaim::Claim(int controller, int computer, const QDateTime &since)
{
    if (m_controller == controller)
        return std::nullopt;
    // From here on no claim is held until the commit below, so a refusal leaves m_controller at 0.
    Release();
    const QString own = ownClaimStart();
    for (int attempt = 1;; ++attempt) {
        FBTransaction transaction(&m_db);
        // With nowait a lock held by another transaction raises an error at once, and the loop
        // does the waiting: 99 pauses of 100 ms, about 10 seconds, before the 100th conflict goes
        // to the caller.
        transaction.setParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                               QStringLiteral("rec_version"), QStringLiteral("nowait")});
        transaction.start();
        try {
            FBStatement statement(&m_db, &transaction);
            // The turn: whoever holds the controller's row checks and claims.
            statement.setSQL(UserSql::LockController());
            statement.setParam(0, controller);
            statement.execute();
            statement.setSQL(UserSql::ControllerClaims());
            statement.setParam(0, controller);
            statement.execute();
            // Read whole first, because the checks below run other statements and may delete rows.
            std::vector<TClaimRow> claims;
            while (statement.fetch())
                claims.push_back({QString::fromUtf8(statement.asBlob(2)),
                                  GetDateTime(statement.asInt(0), statement.asInt(1))});
            for (const TClaimRow &claim : claims) {
                if (claim.text.startsWith(own) || !alive(claim.text)) {
                    deleteClaim(m_db, transaction, controller, claim.since);
                    continue;
                }
                // Frees the controller's row, and also brings back claims of gone processes
                // deleted earlier in this loop.
                transaction.rollback();
                const QStringList words = claim.text.split(QLatin1Char(' '));
                return THolder{words.value(0), words.value(1).toLongLong(), claim.since};
            }
            FBStatement insert(&m_db, &transaction);
            insert.setSQL(UserSql::InsertControllerClaim());
            insert.setParam(0, computer);
            insert.setParam(1, controller);
            insert.setParam(2, GetDayNumber(since.date()));
            insert.setParam(3, GetMilliseconds(since.time()));
            insert.setParam(4, own);
            insert.execute();
            transaction.commit();
            // Set only after the commit, so a failed try is not remembered as a claim.
            m_controller = controller;
            m_since = since;
            return std::nullopt;
        } catch (const EFBError &error) {
            if (transaction.inTransaction())
                transaction.rollback();
            if (attempt >= LockTries || !IsLockConflict(SaveExceptionInfo(error)))
                throw;
        }
        QThread::msleep(LockRetryMs);
    }
}

bool TControllerClaim::stillWritten() const
{
    const QString own = ownClaimStart();
    bool found = false;
    ReadRows(m_db, UserSql::ControllerClaims(), {m_controller}, [&](FBStatement &row) {
        // The start moment has to match as well as the machine and process; one matching row is
        // enough.
        found = found
                || (GetDateTime(row.asInt(0), row.asInt(1)) == m_since && QString::fromUtf8(row.asBlob(2)).startsWith(own));
    });
    return found;
}

// Only a missing claim is written: every write of a registration makes each
// program read the registrations again, this one included.
std::optional<TControllerClaim::THolder> TControllerClaim::Renew(int computer)
{
    if (m_controller == 0 || stillWritten())
        return std::nullopt;
    // Cleared first, since Claim returns at once for a controller it believes it already holds.
    const int controller = std::exchange(m_controller, 0);
    return Claim(controller, computer, m_since);
}

void TControllerClaim::Release()
{
    if (m_controller == 0)
        return;
    // Forgotten before the delete, so the claim counts as given up even when the database raises
    // an error.
    const int controller = std::exchange(m_controller, 0);
    try {
        FBTransaction transaction(&m_db);
        transaction.start();
        deleteClaim(m_db, transaction, controller, m_since);
        transaction.commit();
    } catch (const EFBError &) {
        // A claim left behind names a process that is gone: it is taken over.
    }
}

QString TControllerClaim::RefusalText(const QString &controllerName, const THolder &holder)
{
    return QStringLiteral("Контроллер «%1» уже обслуживает сервер на компьютере %2 (процесс %3, запущен %4); "
                          "второй сервер его не обслуживает")
        .arg(controllerName, holder.computer)
        .arg(holder.process)
        .arg(holder.since.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}
