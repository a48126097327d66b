/*
 * Sorts key combinations into host and report shortcuts, and packs a key into the little-endian
 * record from which the receiving side reads the shortcut value back.
 */
#include "HostShortcut.h"

#include <QtEndian>


namespace {

constexpr quint32 wmKeyDown = 0x0100, wmSysKeyDown = 0x0104;

} // namespace

bool IsHostShortcut(QKeyCombination key)
{
    if (ShortcutValue(key) == 0)
        return false;
    const bool functionKey = key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F24;
    // Shift alone does not qualify: Shift+F5 passes as a function key, Shift+A fails.
    return functionKey || key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier);
}

bool IsReportShortcut(QKeyCombination key)
{
    // The modifiers must equal Ctrl exactly, so Ctrl+Shift+1 is refused.
    return key.keyboardModifiers() == Qt::ControlModifier && key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9;
}

QByteArray HostShortcutRecord(QKeyCombination key)
{
    QByteArray record(HostShortcutRecordSize, '\0');
    char *data = record.data();
    const bool alt = key.keyboardModifiers() & Qt::AltModifier;
    qToLittleEndian<quint32>(alt ? wmSysKeyDown : wmKeyDown, data);
    // Ctrl+A has the value 0x4041: 0x41 goes here, the whole value at offset 6.
    qToLittleEndian<quint16>(ShortcutValue(key) & 0xFF, data + 4);
    qToLittleEndian<quint16>(ShortcutValue(key), data + 6);
    qToLittleEndian<quint32>(alt ? 0x20000001u : 1u, data + 8); // one press; Alt sets the context bit
    return record;
}

quint16 HostShortcutOfRecord(const QByteArray &record)
{
    if (record.size() != int(HostShortcutRecordSize))
        return 0;
    return qFromLittleEndian<quint16>(record.constData() + 6);
}
