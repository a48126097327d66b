// The answers of the report tools about a card layout and its objects.
#include "TFRT.h"

#include "DMTables.h"
#include "FieldCache.h"
#include "ReportLook.h"

#include <QApplication>
#include <QFont>

namespace {

constexpr int pictureObject = 3;
constexpr int photoObject = 4;
constexpr double pixelsPerMillimetre = 96 / 25.4;

double numberOf(const DataSet *table, const char *field)
{
    return table->fieldValue(QLatin1String(field)).toDouble();
}

// The look of an object without a stored one: no text, the program's font.
void takeProgramFont(TDataRec &look)
{
    const QFont font = QApplication::font();
    look.Caption.clear();
    look.FontName = font.family();
    look.FontHeight = font.pointSize();
    look.FontStyle = quint8(FontStyleBits(font));
    look.FontColor = 0;
}

// A font size in points from the stored height (negative: pixels).
int pointSizeOf(const TDataRec &look)
{
    const int height = look.fontHeightAt(100);
    return height >= 0 ? height : int(std::lround(-height * 72.0 / 96.0));
}

} // namespace

intptr_t TFRT::maketAnswer(char letter, uintptr_t)
{
    const DataSet *layout = m_tables->TableMakets;
    const DataSet *object = m_tables->TableMaketObjects;
    switch (letter) {
    case 'A': return layout->fieldValue(QStringLiteral("ALIGN")).toInt();
    case 'W': return layout->fieldValue(QStringLiteral("W")).toInt();
    case 'H': return layout->fieldValue(QStringLiteral("H")).toInt();
    case 'I': return pictureFile(m_tables->TableMakets, false);
    case 'F': return objectStep(true);
    case 'N': return objectStep(false);
    case 'E': return object->eof() ? 1 : 0;
    case 'T': return object->fieldValue(QStringLiteral("OBJECTTYPE")).toInt();
    case 'x': return number(numberOf(object, "X"));
    case 'y': return number(numberOf(object, "Y"));
    case 'w': return number(numberOf(object, "W"));
    case 'h': return number(numberOf(object, "H"));
    case 'a': {
        const QVariant align = object->fieldValue(QStringLiteral("ALIGN"));
        return align.isNull() ? -1 : align.toInt();
    }
    case 'i': return pictureFile(m_tables->TableMaketObjects, false);
    case 'p': return m_isFromDB ? pictureFile(m_tables->TableCards, true) : 0;
    case 'C': return text(m_dataRec.Caption);
    case 'v': return fieldText();
    case 'b': return intptr_t(m_dataRec.Color);
    case 'c': return intptr_t(m_dataRec.FontColor);
    case 'f': return pointSizeOf(m_dataRec);
    case 'n': return text(m_dataRec.FontName);
    case 't': return m_dataRec.FontCharset;
    case 's': return m_dataRec.FontStyle;
    case 'r': return m_dataRec.Transparent ? 1 : 0;
    case 'u': return m_dataRec.CharCase;
    default: return defaultAnswer();
    }
}

intptr_t TFRT::number(double value)
{
    m_number = value;
    return reinterpret_cast<intptr_t>(&m_number);
}

// Moves to the next object of the layout that lies inside it and takes its look.
intptr_t TFRT::objectStep(bool toFirst)
{
    DataSet *object = m_tables->TableMaketObjects;
    const DataSet *layout = m_tables->TableMakets;
    toFirst ? object->first() : object->next();
    const int layoutId = layout->fieldValue(QStringLiteral("ID")).toInt();
    while (!object->eof() && (object->fieldValue(QStringLiteral("PMAKET")).toInt() != layoutId ||
                              numberOf(object, "X") > numberOf(layout, "W") ||
                              numberOf(object, "Y") > numberOf(layout, "H")))
        object->next();
    if (object->eof())
        return defaultAnswer();
    const int type = object->fieldValue(QStringLiteral("OBJECTTYPE")).toInt();
    if (type != pictureObject && type != photoObject) {
        const QByteArray image = object->fieldValue(QStringLiteral("IMAGE")).toByteArray();
        const std::optional<TDataRec> look = image.isEmpty() ? std::nullopt : TDataRec::fromBytes(image);
        if (look)
            m_dataRec = *look;
        else
            takeProgramFont(m_dataRec);
    }
    return defaultAnswer();
}

// A picture of the layout or object (or the current card's photograph,
// sized to the object) as a file of the record cache; 0 when there is none.
intptr_t TFRT::pictureFile(TFTable *table, bool photoOfCard)
{
    const QString field = photoOfCard ? QStringLiteral("PHOTO") : QStringLiteral("IMAGE");
    const QString stamp = photoOfCard ? QStringLiteral("DPHOTO") : QStringLiteral("DIMAGE");
    Field *blob = table->findField(field);
    if (!blob || !table->isActive() || table->eof())
        return 0;
    const int id = table->fieldValue(QStringLiteral("ID")).toInt();
    const QDateTime changed = table->fieldValue(stamp).toDateTime();
    const DataSet *object = m_tables->TableMaketObjects;
    const QString file =
        photoOfCard ? GetScaledPhotoCacheFile(blob, id, nullptr, changed,
                                              int(numberOf(object, "W") * pixelsPerMillimetre),
                                              int(numberOf(object, "H") * pixelsPerMillimetre), false, false)
                    : GetPhotoCacheFile(blob, id, nullptr, changed, false);
    return file.isEmpty() ? 0 : text(file);
}

// The card's field named by the object's caption (through a lookup into
// the card's keys to its result), else the journal's: its text with the
// card's values, else its label.
intptr_t TFRT::fieldText()
{
    const QString name = m_dataRec.Caption;
    const Field *field = m_tables->TableCards->findField(name);
    if (field && field->kind() == FieldKind::Lookup && field->lookupDataSet == m_tables->TableCardKeys)
        field = m_tables->TableCardKeys->findField(field->lookupResultField);
    if (!field)
        field = m_tables->TableEvents->findField(name);
    if (!field)
        return 0;
    const QString value = m_isFromDB ? field->displayText() : field->displayLabel();
    return value.isEmpty() ? 0 : text(value);
}
