#include "DiagAsk.h"

#include "Win1251.h"

#include <cstring>

intptr_t TDiagAsk::Ask(char code, uintptr_t lpInfo) const
{
    if (!m_callBack)
        return 0;
    try {
        return m_callBack(nullptr, lpInfo, intptr_t(uint8_t(code)), m_info);
    } catch (...) {
        // The host's failure is its own: the library reads it as "no answer".
        return 0;
    }
}

QString TDiagAsk::TextAt(intptr_t answer)
{
    if (answer == 0)
        return QString();
    const char *text = reinterpret_cast<const char *>(answer);
    QString value = fromWin1251(QByteArray(text, int(std::strlen(text))));
    return value.isNull() ? QStringLiteral("") : value; // an empty text is not nil
}
