#pragma once
#include "DataRec.h"
#include "MaketObject.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <Qt>

class DataSet;
class QLabel;

// Card layout objects (MOBJECTS) as the designer and the plans show them:
// the look record of text-like objects applied to and taken from a label.
// The widget-free reading of an object is MaketObject.h and MaketObjectRow.h.

// The char case kept with a label (0 as typed, 1 capitals, 2 small letters;
// TDataRec::NoCharCase for a label read from an old record).
int LabelCharCase(const QLabel &label);
void SetLabelCharCase(QLabel &label, int charCase);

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
