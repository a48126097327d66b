#pragma once
#include <QByteArray>
#include <QtGlobal>

// Items of the engine's parameter blocks: a database attachment's and the
// services manager's.

// An integer of `size` bytes, least significant first.
void FBAppendLittleEndian(QByteArray &bytes, quint32 value, int size);

// A text item of an attachment: the tag, a one-byte length and the bytes;
// nothing for an empty value. EFBError for more than 255 bytes.
void FBAppendShortText(QByteArray &block, char tag, const QByteArray &value);
