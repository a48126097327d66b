/*
 * Binds a vendor library's entry points by name and lists the readers it knows. Load keeps a
 * library that offers a COM or a USB set, and bind fills the pointers on which those tests and the
 * later calls depend. Entries outside the tested set may be missing, so their pointers have to be
 * checked before use.
 */
#include "ReaderDriver.h"

#include <QThread>

bool TReaderDriver::Load(const QString &path)
{
    if (!m_library.Load(path))
        return false;
    bind();
    if (HasComSet() || HasUsbSet())
        return true;
    // Binding again after the unload replaces the pointers that led into the released library.
    m_library.Unload();
    bind();
    return false;
}

void TReaderDriver::bind()
{
    InitCom = m_library.Entry<TInitCom>("InitCom");
    CloseCom = m_library.Entry<TCloseCom>("CloseCom");
    GetCardCode = m_library.Entry<TGetCardCode>("GetCardCode");
    GetCardCode2 = m_library.Entry<TGetCardCode2>("GetCardCode2");
    SetReaderMode = m_library.Entry<TSetFlag>("SetReaderMode");
    SetWiegand26 = m_library.Entry<TSetFlag>("SetWiegand26");
    SetBeepBlinkMode = m_library.Entry<TSetBeepBlinkMode>("SetBeepBlinkMode");
    Enumerate = m_library.Entry<TEnumerate>("Enumerate");
    GetFirstReader = m_library.Entry<TGetReaderName>("GetFirstReader");
    GetNextReader = m_library.Entry<TGetReaderName>("GetNextReader");
    OpenReader = m_library.Entry<TOpenReader>("OpenReader");
    CloseReader = m_library.Entry<TCloseReader>("CloseReader");
    ReadCardNumberRaw = m_library.Entry<TReadCardNumberRaw>("ReadCardNumberRaw");
    ReadCardNumber = m_library.Entry<TReadCardNumber>("ReadCardNumber");
    BeepBlink = m_library.Entry<TBeepBlink>("BeepBlink");
}

QStringList TReaderDriver::ReaderNames(int &countResult) const
{
    countResult = 0;
    QStringList names;
    if (!HasListSet())
        return names;
    // A count of 0 or less earns another try after 300 ms; the names are asked for even when all
    // three fail.
    for (int attempt = 0; attempt < 3; ++attempt) {
        countResult = Enumerate();
        if (countResult > 0)
            break;
        QThread::msleep(300);
    }
    char buffer[80] = {};
    for (int16_t result = GetFirstReader(buffer, sizeof buffer); result == 0;
         result = GetNextReader(buffer, sizeof buffer)) {
        // Ends the text after at most 79 characters, should a driver fill all 80 bytes.
        buffer[sizeof buffer - 1] = 0;
        names << QString::fromLocal8Bit(buffer);
    }
    return names;
}
