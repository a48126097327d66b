/*
 * Turns a Firebird status vector into an exception. The check after a client call lets success
 * through and throws otherwise; the thrown error gathers the message text, the SQL code, the
 * status codes in order and the first system error number found.
 */
#include "EFBError.h"

#include <QStringList>

EFBError::EFBError(const QString &message, long sqlCode, long ibErrorCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode),
      m_ibErrorCode(ibErrorCode)
{
}

QString EFBError::statusText(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join('\n');
}

EFBError EFBError::fromStatus(const ISC_STATUS *status)
{
    const long code = status[0] == isc_arg_gds ? long(status[1]) : 0;
    EFBError error(statusText(status), long(isc_sqlcode(status)), code);
    // Clusters of (kind, value), a string with a length taking one more.
    for (const ISC_STATUS *cursor = status; *cursor != isc_arg_end;) {
        const ISC_STATUS kind = *cursor++;
        if (kind == isc_arg_gds)
            error.m_statusCodes << long(*cursor);
        else if ((kind == isc_arg_unix || kind == isc_arg_win32) && error.m_osError == 0)
            error.m_osError = int(*cursor);
        cursor += kind == isc_arg_cstring ? 2 : 1;
    }
    return error;
}

void EFBError::check(const ISC_STATUS *status)
{
    // A successful call also begins with isc_arg_gds, followed by 0, so the kind alone does not
    // show a failure; the code after it must be non-zero.
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw fromStatus(status);
}
