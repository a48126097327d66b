/*
 * Turns a dataset into one compact JSON text: first the field descriptions, then each record as an
 * array in the same field order. The walk over the records moves the dataset's own cursor, so a
 * guard object remembers the position, silences the controls and undoes both when the block ends.
 * The finished text is escaped to ASCII last.
 */
#include "DataPacket.h"

#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString typeName(FieldType type)
{
    // Indexed by the enum's number, so the order here must match FieldType.
    static const char *const names[] = {"Unknown", "String", "SmallInt", "Integer", "LargeInt", "BCD", "Float",
                                         "DateTime", "Date", "Time", "Memo", "Blob", "Boolean"};
    return QLatin1String(names[int(type)]);
}

QJsonValue jsonValue(const QVariant &value)
{
    // Must come before the switch: a null of a known type would otherwise convert to 0, false or
    // an empty text.
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double: case QMetaType::Float: return value.toDouble();
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return value.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime: return value.toDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toBase64());
    default: return value.toString();
    }
}

// JSON keeps the library's side to plain ASCII.
QByteArray asciiOnly(const QByteArray &utf8)
{
    QByteArray ascii;
    ascii.reserve(utf8.size());
    for (const QChar c : QString::fromUtf8(utf8)) {
        if (c.unicode() < 0x80)
            ascii += char(c.unicode());
        else
            ascii += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return ascii;
}

// Holds the dataset's row and its controls while its records are walked.
class Walk
{
public:
    explicit Walk(DataSet *dataSet) : m_dataSet(dataSet), m_position(GetPositionBookmark(dataSet))
    {
        dataSet->disableControls();
    }
    ~Walk()
    {
        // The row is restored while the controls are still disabled, so they wake up on the
        // original record.
        GotoPositionBookmark(m_dataSet, m_position);
        m_dataSet->enableControls();
    }

private:
    DataSet *m_dataSet;
    PositionBookmark m_position;
};

} // namespace

QByteArray DataPacket(DataSet *dataSet)
{
    QJsonArray fields;
    for (const Field *field : dataSet->fields())
        fields.append(QJsonObject{{"name", field->fieldName()},
                                  {"type", typeName(field->dataType())},
                                  {"size", field->size()},
                                  {"label", field->displayLabel()}});
    QJsonArray rows;
    // A closed dataset still gives its field list, with an empty rows array.
    if (dataSet->isActive()) {
        const Walk walk(dataSet);
        for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
            QJsonArray row;
            for (const Field *field : dataSet->fields())
                row.append(jsonValue(field->value()));
            rows.append(row);
        }
    }
    const QJsonObject packet{{"fields", fields}, {"rows", rows}};
    return asciiOnly(QJsonDocument(packet).toJson(QJsonDocument::Compact));
}
