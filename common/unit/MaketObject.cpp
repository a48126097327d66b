/*
 * Decodes the stored ALIGN number and char case of card layout objects into values a reader can
 * apply, and carries ALIGN to and from a plain integer answer. Nothing is kept between calls.
 */
#include "MaketObject.h"

namespace {

constexpr intptr_t nullAlign = -1;

} // namespace

bool MaketKindHasLook(int kind)
{
    return kind == int(TMaketKind::Text) || kind == int(TMaketKind::CardField) || kind == int(TMaketKind::Barcode);
}

TMaketTextAlign TMaketTextAlign::fromStored(const QVariant &align)
{
    if (align.isNull())
        return {};
    const int value = align.toInt();
    // The low four bits are horizontal and the next four vertical: 33 gives 1 and 2, right and
    // bottom. Higher bits are dropped.
    return {value & 15, (value & 255) >> 4};
}

Qt::Alignment TMaketTextAlign::alignment() const
{
    const Qt::Alignment h = horizontal == 1 ? Qt::AlignRight : horizontal == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment v = vertical == 1 ? Qt::AlignVCenter : vertical == 2 ? Qt::AlignBottom : Qt::AlignTop;
    return h | v;
}

TMaketPictureAlign TMaketPictureAlign::fromStored(const QVariant &align, TMaketKind kind)
{
    TMaketPictureAlign result;
    if (!align.isNull()) {
        const int value = align.toInt();
        result.stretch = (value & 15) != 0;
        result.transparent = (value & 255) > 15;
    }
    // Must follow the decoding, so that a photo stored with stretch 0 is still stretched.
    if (kind == TMaketKind::Photo)
        result.stretch = true;
    return result;
}

QString ApplyCharCase(const QString &text, int charCase)
{
    switch (charCase) {
    case 1: return text.toUpper();
    case 2: return text.toLower();
    default: return text;
    }
}

intptr_t MaketAlignAnswer(const QVariant &align)
{
    return align.isNull() ? nullAlign : align.toInt();
}

QVariant MaketAlignFromAnswer(intptr_t answer)
{
    return answer == nullAlign ? QVariant() : QVariant(int(answer));
}
