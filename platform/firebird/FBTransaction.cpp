/*
 * Runs one Firebird transaction through the client library's C calls. Parameter names are checked
 * when they are set and turned into a parameter block at start, and the handle doubles as the
 * running flag: non-zero means a transaction is open. Commit and rollback share one path that
 * signals before and after the handle goes, while the retaining forms bypass it. The destructor
 * and a disconnect of the database both try to roll back whatever is still open.
 */
#include "FBTransaction.h"

#include "EFBError.h"
#include "FBDatabase.h"

#include <QHash>

namespace {

char parameterCode(const QString &name)
{
    static const QHash<QString, char> codes = {
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"concurrency", isc_tpb_concurrency},
        {"consistency", isc_tpb_consistency},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
    };
    const auto found = codes.constFind(name.trimmed().toLower());
    if (found == codes.constEnd())
        throw EFBError("Unknown transaction parameter: " + name);
    return *found;
}

} // namespace

QStringList FBTransaction::readParams()
{
    return {"read", "read_committed", "rec_version", "nowait"};
}

QStringList FBTransaction::writeParams()
{
    return {"read_committed", "rec_version", "nowait"};
}

FBTransaction::FBTransaction(FBDatabase *database, const QStringList &params, QObject *parent)
    : QObject(parent), m_database(database)
{
    setParams(params);
    connect(database, &FBDatabase::aboutToDisconnect, this, &FBTransaction::onDisconnect);
}

FBTransaction::~FBTransaction()
{
    if (inTransaction()) {
        try {
            rollback();
        } catch (const EFBError &) {
            // Nothing to report to in a destructor; the engine rolls back on detach.
        }
    }
}

void FBTransaction::setParams(const QStringList &params)
{
    // The list is stored only after every name has passed, so a rejected one leaves the old
    // parameters in place. A running transaction keeps what it started with; a new list counts
    // from the next start().
    for (const QString &name : params)
        parameterCode(name); // rejects a misspelt parameter at once
    m_params = params;
}

bool FBTransaction::hasParam(const QString &name) const
{
    for (const QString &param : m_params)
        if (param.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray FBTransaction::parameterBlock() const
{
    // The version byte must come first, then one code byte per name in list order: writeParams()
    // gives a block of four bytes.
    QByteArray block(1, char(isc_tpb_version3));
    for (const QString &name : m_params)
        block.append(parameterCode(name));
    return block;
}

void FBTransaction::start()
{
    if (!m_database || !m_database->isConnected())
        throw EFBError("Database not assigned");
    if (inTransaction())
        throw EFBError("Transaction is active");
    const QByteArray block = parameterBlock();
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &m_handle, 1, m_database->handle(), short(block.size()), block.constData());
    EFBError::check(status);
}

void FBTransaction::ensureStarted()
{
    if (!inTransaction())
        start();
}

void FBTransaction::end(bool commit)
{
    if (!inTransaction())
        throw EFBError("Transaction is not active");
    // Listeners hear this while the handle is still valid, since cursors have to be closed before
    // their transaction goes. If the call below fails, check() throws and ended() is not emitted
    // from here.
    emit aboutToEnd();
    ISC_STATUS_ARRAY status;
    if (commit)
        isc_commit_transaction(status, &m_handle);
    else
        isc_rollback_transaction(status, &m_handle);
    EFBError::check(status);
    emit ended();
}

void FBTransaction::commit()
{
    end(true);
}

void FBTransaction::rollback()
{
    end(false);
}

// Does not go through end(): the handle survives, so neither signal is sent and cursors are not
// told to close.
void FBTransaction::commitRetaining()
{
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, &m_handle);
    EFBError::check(status);
}

void FBTransaction::rollbackRetaining()
{
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &m_handle);
    EFBError::check(status);
}

void FBTransaction::executeImmediate(const QString &sql)
{
    ensureStarted();
    const QByteArray text = m_database->encode(sql);
    ISC_STATUS_ARRAY status;
    // Length 0 tells the library that the text is null-terminated, as QByteArray's data is. The
    // transaction stays open afterwards, so the caller still has to commit.
    isc_dsql_execute_immediate(status, m_database->handle(), &m_handle, 0, text.constData(),
                               ushort(m_database->dialect()), nullptr);
    EFBError::check(status);
}

void FBTransaction::onDisconnect()
{
    if (!inTransaction())
        return;
    try {
        rollback();
    } catch (const EFBError &) {
        // The detach that follows reports the state of the attachment. The
        // handle belonged to it: kept, it would pass for a running
        // transaction on the next attachment.
        m_handle = 0;
        // end() threw before reaching its own ended(), so it is sent here to match the
        // aboutToEnd() that listeners already received.
        emit ended();
    }
}
