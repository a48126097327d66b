#pragma once
#include "DataRec.h"
#include "MaketObject.h"

#include <QVariant>

#include <optional>

class DataSet;
class Field;

// The one reading of a card layout object from the current MOBJECTS row,
// shared by the designer, the plans and the report bridge: its kind, its
// place and size in millimetres, its ALIGN, and for text-like kinds the
// stored look (none when IMAGE is null or unreadable).
struct TMaketObjectRow
{
    int id = 0;
    int kind = 0;
    double x = 0, y = 0, w = 0, h = 0;
    QVariant align;
    std::optional<TDataRec> look;

    static TMaketObjectRow read(const DataSet &objects);
    // Objects beyond the layout's width or height are not printed.
    bool insideOf(const DataSet &layout) const;
};

// The field a card field or barcode object names: the owners' field of that
// name, else the journal's; none when neither has it.
const Field *FindMaketField(const QString &fieldName, const DataSet *cards, const DataSet *events);
