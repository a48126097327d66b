/*
 * Appends integers and short texts to a parameter block that the caller owns.
 */
#include "FBParameterBlock.h"

#include "EFBError.h"

void FBAppendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    // Value 0x0102 with size 2 appends 02, then 01.
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void FBAppendShortText(QByteArray &block, char tag, const QByteArray &value)
{
    if (value.isEmpty())
        return;
    if (value.size() > 255)
        throw EFBError("Connection parameter too long");
    block.append(tag);
    block.append(char(value.size()));
    block.append(value);
}
