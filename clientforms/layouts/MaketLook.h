#pragma once
#include "DataRec.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <Qt>

class DataSet;
class QLabel;

// Card layout objects (MOBJECTS) as their readers and the designer see them:
// the look record of text-like objects applied to and taken from a label,
// and the placement flags of the ALIGN column.

// Object kinds of a card layout.
enum class TMaketKind { Text = 1, CardField = 2, Picture = 3, Photo = 4, Barcode = 5 };

// Stored colours are 32-bit values 0x00BBGGRR; values with a high byte are
// the platform's system colours, shown here in the nearest palette role.
QColor LookColor(quint32 value);
quint32 LookColorValue(const QColor &color);

// ALIGN of a text-like object: horizontal (0 left, 1 right, 2 centre) + 16 ×
// vertical (0 top, 1 centre, 2 bottom); null keeps the defaults.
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

// The char case kept with a label (0 as typed, 1 capitals, 2 small letters;
// TDataRec::NoCharCase for a label read from an old record).
int LabelCharCase(const QLabel &label);
void SetLabelCharCase(QLabel &label, int charCase);
// The text in the char case.
QString ApplyCharCase(const QString &text, int charCase);

// The look of a label shown at zoom per cent as a record; the font height is
// kept at zoom 100 % (pixels × 100 / zoom, toward zero).
TDataRec ControlToDataRec(const QLabel &label, int zoom);
// The record applied to a label shown at zoom: a face that is not installed
// leaves the label's own; a height of 0 leaves the size. An old record makes
// a transparent label without char case.
void DataRecToControl(const TDataRec &rec, QLabel &label, int zoom);
// Only the transparency, for picture objects of plans and layouts.
bool DataRecTransparent(const QByteArray &bytes);

// The text a card field or barcode object shows for its stored field name:
// the display label of that field of the owners' dataset, else of the
// journal's; "Поле карты" when neither has it.
QString MaketFieldLabel(const QString &fieldName, const DataSet *cards, const DataSet *events);

// Writes the look of a text-like object into the current MOBJECTS row (put
// into edit first): IMAGE := the record (a card field or barcode stores its
// field name as the caption when one is given), DIMAGE := now. Pictures and
// photos keep no record: their look is ALIGN alone. The row is posted by the
// caller.
void StoreMaketLook(DataSet &objects, const QLabel &label, TMaketKind kind, int zoom,
                    const QString &fieldName = QString());
