#pragma once
#include <QString>
#include <QVariant>

#include <Qt>

#include <cstdint>

// A card layout object (a MOBJECTS row) as every reader takes it, free of
// widgets: the designer and the plans apply it to labels, the report bridge
// hands it to the report library, and the report library lays it out.

// Object kinds of a card layout.
enum class TMaketKind { Text = 1, CardField = 2, Picture = 3, Photo = 4, Barcode = 5 };

// Kinds whose look is a stored TDataRec (the rest keep only ALIGN).
bool MaketKindHasLook(int kind);

// ALIGN of a text-like object: horizontal (0 left, 1 right, 2 centre) + 16 ×
// vertical (0 top, 1 centre, 2 bottom); null keeps the defaults, and so do
// values outside those.
struct TMaketTextAlign
{
    int horizontal = 0;
    int vertical = 0;
    static TMaketTextAlign fromStored(const QVariant &align);
    int stored() const { return horizontal + 16 * vertical; }
    Qt::Alignment alignment() const;
};

// ALIGN of a picture or photo: stretch + 16 × transparent; null is a
// stretched, opaque picture; the owner's photo is always stretched.
struct TMaketPictureAlign
{
    bool stretch = true;
    bool transparent = false;
    static TMaketPictureAlign fromStored(const QVariant &align, TMaketKind kind);
    int stored() const { return (stretch ? 1 : 0) + (transparent ? 16 : 0); }
};

// The text in an object's char case (0 as typed, 1 capitals, 2 small letters).
QString ApplyCharCase(const QString &text, int charCase);

// An object's ALIGN as the report library's "a" request carries it (-1 for
// null), and back.
intptr_t MaketAlignAnswer(const QVariant &align);
QVariant MaketAlignFromAnswer(intptr_t answer);
