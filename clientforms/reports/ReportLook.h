#pragma once
#include <QColor>
#include <QFont>

#include <cstdint>

// How the report libraries take a look: font styles as bits (bold 1,
// italic 2, underline 4, strike-out 8) and colours as 0x00BBGGRR numbers,
// the form the stored layout looks keep too.
inline int FontStyleBits(const QFont &font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

inline intptr_t ColorValue(const QColor &color)
{
    return intptr_t(color.red()) | intptr_t(color.green()) << 8 | intptr_t(color.blue()) << 16;
}
