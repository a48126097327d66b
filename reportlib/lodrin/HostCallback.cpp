#include "HostCallback.h"

#include "CommDLL.h"
#include "Win1251.h"

#include <QDateTime>

#include <cmath>

namespace {

// OLE dates count days from 30.12.1899, the time of day as the fraction.
QDateTime oleDateTime(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

} // namespace

intptr_t HostCallback::ask(char letter, uintptr_t argument) const
{
    if (!m_callBack)
        return 0;
    return m_callBack(nullptr, argument, static_cast<unsigned char>(letter), m_info);
}

QString HostCallback::askText(char letter, uintptr_t argument) const
{
    const intptr_t answer = ask(letter, argument);
    return answer == 0 ? QString() : fromWin1251(QByteArray(reinterpret_cast<const char *>(answer)));
}

intptr_t HostCallback::tell(char letter, const QString &text) const
{
    return ask(letter, reinterpret_cast<uintptr_t>(ToPAnsi(text)));
}

QVariant HostCallback::variantValue(intptr_t answer)
{
    if (answer == 0 || answer == -1)
        return QVariant();
    const TVarData &value = *reinterpret_cast<const TVarData *>(answer);
    switch (value.VType) {
    case varNull: return QVariant(QMetaType(QMetaType::QString));
    case varSmallint: return value.VSmallInt;
    case varInteger: return value.VInteger;
    case varSingle: return double(value.VSingle);
    case varDouble: return value.VDouble;
    case varCurrency: return double(value.VCurrency) / 10000;
    case varDate: return oleDateTime(value.VDate);
    case varBoolean: return value.VBoolean != 0;
    case varShortInt: return int(value.VShortInt);
    case varByte: return int(value.VByte);
    case varWord: return int(value.VWord);
    case varLongWord: return qlonglong(value.VLongWord);
    case varInt64: return qlonglong(value.VInt64);
    case varUInt64: return qulonglong(value.VUInt64);
    case varString: return value.VString ? fromWin1251(QByteArray(value.VString)) : QString();
    default: return QVariant();
    }
}
