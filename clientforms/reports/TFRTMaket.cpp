// The answers of the report tools about a card layout and its objects.
#include "TFRT.h"

#include "DMTables.h"
#include "FieldCache.h"
#include "MaketObjectRow.h"
#include "ReportLook.h"

#include <QApplication>
#include <QFont>

namespace {

constexpr double pixelsPerMillimetre = 96 / 25.4;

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
    const TMaketObjectRow &object = m_maketObject;
    const TDataRec &look = m_maketLook;
    switch (letter) {
    case 'A': return layout->fieldValue(QStringLiteral("ALIGN")).toInt();
    case 'W': return layout->fieldValue(QStringLiteral("W")).toInt();
    case 'H': return layout->fieldValue(QStringLiteral("H")).toInt();
    case 'I': return pictureFile(m_tables->TableMakets, false);
    case 'F': return objectStep(true);
    case 'N': return objectStep(false);
    case 'E': return m_tables->TableMaketObjects->eof() ? 1 : 0;
    case 'T': return object.kind;
    case 'x': return number(object.x);
    case 'y': return number(object.y);
    case 'w': return number(object.w);
    case 'h': return number(object.h);
    case 'a': return MaketAlignAnswer(object.align);
    case 'i': return pictureFile(m_tables->TableMaketObjects, false);
    case 'p': return m_isFromDB ? pictureFile(m_tables->TableCards, true) : 0;
    case 'C': return text(look.Caption);
    case 'v': return fieldText();
    case 'b': return intptr_t(look.Color);
    case 'c': return intptr_t(look.FontColor);
    case 'f': return pointSizeOf(look);
    case 'n': return text(look.FontName);
    case 't': return look.FontCharset;
    case 's': return look.FontStyle;
    case 'r': return look.TextTransparent() ? 1 : 0;
    case 'u': return look.CharCase;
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
    DataSet *objects = m_tables->TableMaketObjects;
    const DataSet *layout = m_tables->TableMakets;
    toFirst ? objects->first() : objects->next();
    const int layoutId = layout->fieldValue(QStringLiteral("ID")).toInt();
    for (; !objects->eof(); objects->next()) {
        m_maketObject = TMaketObjectRow::read(*objects);
        if (objects->fieldValue(QStringLiteral("PMAKET")).toInt() == layoutId && m_maketObject.insideOf(*layout))
            break;
    }
    if (objects->eof())
        return defaultAnswer();
    if (MaketKindHasLook(m_maketObject.kind)) {
        if (m_maketObject.look)
            m_maketLook = *m_maketObject.look;
        else
            takeProgramFont(m_maketLook);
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
    const QString file =
        photoOfCard ? GetScaledPhotoCacheFile(blob, id, nullptr, changed, int(m_maketObject.w * pixelsPerMillimetre),
                                              int(m_maketObject.h * pixelsPerMillimetre), false, false)
                    : GetPhotoCacheFile(blob, id, nullptr, changed, false);
    return file.isEmpty() ? 0 : text(file);
}

// The card's field named by the object's caption (through a lookup into
// the card's keys to its result), else the journal's: its text with the
// card's values, else its label.
intptr_t TFRT::fieldText()
{
    const Field *field = FindMaketField(m_maketLook.Caption, m_tables->TableCards, m_tables->TableEvents);
    if (field && field->kind() == FieldKind::Lookup && field->lookupDataSet == m_tables->TableCardKeys)
        field = m_tables->TableCardKeys->findField(field->lookupResultField);
    if (!field)
        return 0;
    const QString value = m_isFromDB ? field->displayText() : field->displayLabel();
    return value.isEmpty() ? 0 : text(value);
}
