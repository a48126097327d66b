#pragma once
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

    // Every message of the status vector, one per line, as the client library words them.
    static QString statusText(const ISC_STATUS *status);

private:
    QString m_message;
    long m_sqlCode;
    long m_ibErrorCode;
};
