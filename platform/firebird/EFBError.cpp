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
    return EFBError(statusText(status), long(isc_sqlcode(status)), code);
}

void EFBError::check(const ISC_STATUS *status)
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw fromStatus(status);
}
