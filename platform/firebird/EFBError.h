#pragma once
#include <QList>
#include <QString>

#include <ibase.h>
#include <stdexcept>

// A failure of the database or of the access layer. Database failures carry
// the SQL code and the Firebird status code (the first isc_* code of the
// status vector, e.g. isc_unique_key_violation); the layer's own errors
// ("Database not assigned"...) carry 0 for both.
class EFBError : public std::runtime_error
{
public:
    explicit EFBError(const QString &message, long sqlCode = 0, long ibErrorCode = 0);

    // Builds the error from a failed call's status vector.
    static EFBError fromStatus(const ISC_STATUS *status);
    // Throws fromStatus(status) when the status vector reports a failure.
    static void check(const ISC_STATUS *status);

    long sqlCode() const { return m_sqlCode; }
    long ibErrorCode() const { return m_ibErrorCode; }
    QString message() const { return m_message; }
    // Every isc_* code of the status vector, in its order: an I/O error says
    // what it tried (open, access, lock) only in the codes after the first.
    const QList<long> &statusCodes() const { return m_statusCodes; }
    // The operating system's error number (errno) the status vector carries
    // (why a file could not be opened, a server not reached); 0: none.
    int osError() const { return m_osError; }

    // Every message of the status vector, one per line, as the client library words them.
    static QString statusText(const ISC_STATUS *status);

private:
    QString m_message;
    long m_sqlCode;
    long m_ibErrorCode;
    QList<long> m_statusCodes;
    int m_osError = 0;
};
