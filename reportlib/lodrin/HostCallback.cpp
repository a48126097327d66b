#include "HostCallback.h"

#include "CommDLL.h"
#include "Win1251.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cmath>

namespace {

// OLE dates count days from 30.12.1899, the time of day as the fraction.
QDateTime oleDateTime(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

} // namespace

HostCallback::HostCallback(TCallBack callBack, intptr_t callBackInfo)
    : m_callBack(callBack), m_info(callBackInfo), m_thread(QThread::currentThread())
{
}

template <class Request> intptr_t HostCallback::onHostThread(Request request) const
{
    if (!m_callBack)
        return 0;
    QObject *application = QCoreApplication::instance();
    if (QThread::currentThread() == m_thread || !application || application->thread() != m_thread)
        return request();
    intptr_t answer = 0;
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        application,
        [&] {
            try {
                answer = request();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return answer;
}

intptr_t HostCallback::ask(char letter, uintptr_t argument) const
{
    return onHostThread([&] { return m_callBack(nullptr, argument, static_cast<unsigned char>(letter), m_info); });
}

// Letters mean different things to different askers ("f" is a grid's font
// size and a time sheet's filter): a host that answers a number where a text
// is asked gives no text. No text lives in the lowest 64 KiB, which the
// system never maps.
QString HostCallback::askText(char letter, uintptr_t argument) const
{
    constexpr intptr_t lowestAddress = 0x10000;
    const intptr_t answer = ask(letter, argument);
    if (answer >= 0 && answer < lowestAddress)
        return QString();
    return fromWin1251(QByteArray(reinterpret_cast<const char *>(answer)));
}

// The text ring of ToPAnsi belongs to the host's thread as well.
intptr_t HostCallback::tell(char letter, const QString &text) const
{
    return onHostThread([&] {
        return m_callBack(nullptr, reinterpret_cast<uintptr_t>(ToPAnsi(text)), static_cast<unsigned char>(letter), m_info);
    });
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

QImage HostCallback::pictureValue(intptr_t answer)
{
    if (answer == 0 || answer == -1)
        return QImage();
    const TPictureData &picture = *reinterpret_cast<const TPictureData *>(answer);
    if (!picture.Data || picture.Size == 0)
        return QImage();
    return QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char *>(picture.Data), int(picture.Size)));
}
