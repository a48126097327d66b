#pragma once
#include <QByteArray>

#include <cstdint>

// Numbers in panel memory and in request data: the low `bytes` bytes of the
// value, lowest first as the panels keep them; the newer panels' key records
// and type 4's PIN want the highest first.
inline void AppendNumber(QByteArray &out, uint32_t value, int bytes, bool highFirst = false)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * (highFirst ? bytes - 1 - i : i))));
}

inline QByteArray LittleEndianBytes(uint32_t value, int bytes)
{
    QByteArray out;
    AppendNumber(out, value, bytes);
    return out;
}
