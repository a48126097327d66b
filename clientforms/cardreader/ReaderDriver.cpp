#include "ReaderDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

QString TReaderDriver::FileOf(const QString &dllName, const QString &folder)
{
    QString base = dllName;
    base.chop(QStringLiteral(".dll").size());
    return QDir(folder).absoluteFilePath(QStringLiteral("lib%1.so").arg(base));
}

TReaderDriver::~TReaderDriver()
{
    if (m_library.isLoaded())
        m_library.unload();
}

bool TReaderDriver::Load(const QString &path)
{
    m_error.clear();
    // Only that exact file: QLibrary would otherwise try other names and the search path.
    if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isFile()) {
        m_error = QStringLiteral("no file %1").arg(path);
        return false;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    bind();
    if (HasComSet() || HasUsbSet())
        return true;
    m_library.unload();
    bind();
    return false;
}

template<typename Function> static Function entry(QLibrary &library, const char *name)
{
    return library.isLoaded() ? reinterpret_cast<Function>(library.resolve(name)) : nullptr;
}

void TReaderDriver::bind()
{
    InitCom = entry<TInitCom>(m_library, "InitCom");
    CloseCom = entry<TCloseCom>(m_library, "CloseCom");
    GetCardCode = entry<TGetCardCode>(m_library, "GetCardCode");
    GetCardCode2 = entry<TGetCardCode2>(m_library, "GetCardCode2");
    SetReaderMode = entry<TSetFlag>(m_library, "SetReaderMode");
    SetWiegand26 = entry<TSetFlag>(m_library, "SetWiegand26");
    SetBeepBlinkMode = entry<TSetBeepBlinkMode>(m_library, "SetBeepBlinkMode");
    Enumerate = entry<TEnumerate>(m_library, "Enumerate");
    GetFirstReader = entry<TGetReaderName>(m_library, "GetFirstReader");
    GetNextReader = entry<TGetReaderName>(m_library, "GetNextReader");
    OpenReader = entry<TOpenReader>(m_library, "OpenReader");
    CloseReader = entry<TCloseReader>(m_library, "CloseReader");
    ReadCardNumberRaw = entry<TReadCardNumberRaw>(m_library, "ReadCardNumberRaw");
    ReadCardNumber = entry<TReadCardNumber>(m_library, "ReadCardNumber");
    BeepBlink = entry<TBeepBlink>(m_library, "BeepBlink");
}

QStringList TReaderDriver::ReaderNames(int &countResult) const
{
    countResult = 0;
    QStringList names;
    if (!HasListSet())
        return names;
    for (int attempt = 0; attempt < 3; ++attempt) {
        countResult = Enumerate();
        if (countResult > 0)
            break;
        QThread::msleep(300);
    }
    char buffer[80] = {};
    for (int16_t result = GetFirstReader(buffer, sizeof buffer); result == 0;
         result = GetNextReader(buffer, sizeof buffer)) {
        buffer[sizeof buffer - 1] = 0;
        names << QString::fromLocal8Bit(buffer);
    }
    return names;
}
