#include "CommonShortcuts.h"

#include <utility>

namespace {

constexpr quint16 shiftBit = 0x2000, ctrlBit = 0x4000, altBit = 0x8000;

// Keys whose virtual key codes are not their own character codes.
constexpr std::pair<Qt::Key, quint16> namedKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},  {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},   {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},   {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
};

quint16 virtualKey(Qt::Key key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint16(0x70 + (key - Qt::Key_F1));
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return quint16(key);
    for (const auto &[named, code] : namedKeys)
        if (named == key)
            return code;
    return 0;
}

Qt::Key keyOfVirtual(quint16 code)
{
    if (code >= 0x70 && code < 0x70 + 24)
        return Qt::Key(Qt::Key_F1 + (code - 0x70));
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return Qt::Key(code);
    for (const auto &[named, own] : namedKeys)
        if (own == code)
            return named;
    return Qt::Key_unknown;
}

} // namespace

quint16 ShortcutValue(QKeyCombination key)
{
    const quint16 code = virtualKey(key.key());
    if (code == 0)
        return 0;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    return quint16(code | (mods & Qt::ShiftModifier ? shiftBit : 0) | (mods & Qt::ControlModifier ? ctrlBit : 0)
                   | (mods & Qt::AltModifier ? altBit : 0));
}

QKeyCombination ShortcutKey(quint16 value)
{
    const Qt::Key key = keyOfVirtual(value & 0xFF);
    if (key == Qt::Key_unknown)
        return QKeyCombination();
    Qt::KeyboardModifiers mods;
    mods.setFlag(Qt::ShiftModifier, value & shiftBit);
    mods.setFlag(Qt::ControlModifier, value & ctrlBit);
    mods.setFlag(Qt::AltModifier, value & altBit);
    return QKeyCombination(mods, key);
}
