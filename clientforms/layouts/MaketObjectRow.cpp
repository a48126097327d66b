/*
 * Turns the current row of a layout table into a plain struct, so that callers need no field
 * names, and looks up the field an object names. Nothing here moves a row: read and insideOf take
 * the one the caller has made current.
 */
#include "MaketObjectRow.h"

#include "DataSet.h"
#include "Field.h"

namespace {

double number(const DataSet &table, const char *field)
{
    return table.fieldValue(QLatin1String(field)).toDouble();
}

} // namespace

TMaketObjectRow TMaketObjectRow::read(const DataSet &objects)
{
    TMaketObjectRow row;
    row.id = objects.fieldValue(QStringLiteral("ID")).toInt();
    row.kind = objects.fieldValue(QStringLiteral("OBJECTTYPE")).toInt();
    row.x = number(objects, "X");
    row.y = number(objects, "Y");
    row.w = number(objects, "W");
    row.h = number(objects, "H");
    row.align = objects.fieldValue(QStringLiteral("ALIGN"));
    if (MaketKindHasLook(row.kind)) {
        const QByteArray image = objects.fieldValue(QStringLiteral("IMAGE")).toByteArray();
        if (!image.isEmpty())
            row.look = TDataRec::fromBytes(image);
    }
    return row;
}

bool TMaketObjectRow::insideOf(const DataSet &layout) const
{
    // Only the left top corner counts: with W = 100 an object at x = 100 is still inside, whatever
    // its own width.
    return x <= number(layout, "W") && y <= number(layout, "H");
}

const Field *FindMaketField(const QString &fieldName, const DataSet *cards, const DataSet *events)
{
    // A null dataset is passed over.
    for (const DataSet *dataSet : {cards, events})
        if (dataSet)
            if (const Field *field = dataSet->findField(fieldName))
                return field;
    return nullptr;
}
