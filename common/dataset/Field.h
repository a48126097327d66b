#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };
enum class FieldType { Unknown, String, SmallInt, Integer, LargeInt, BCD, Float, DateTime, Date, Time, Memo, Blob, Boolean };

// One field of a dataset: a column of its records (data), or a value the
// dataset computes for every record (calculated, filled in OnCalcFields;
// lookup, read from another dataset by key). Carries the display properties
// that grids, editors and reports follow.
class Field
{
public:
    Field(DataSet *dataSet, const QString &name, FieldType type, FieldKind kind = FieldKind::Data, int size = 0);

    DataSet *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind != FieldKind::Data; }
    int size() const { return m_size; }
    int precision() const { return m_precision; }
    void setPrecision(int precision) { m_precision = precision; }
    // Index among the data fields (data) or the calculated slots (others).
    int fieldNo() const { return m_fieldNo; }

    // Display properties.
    QString displayLabel() const { return m_displayLabel.isNull() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int width) { m_displayWidth = width; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Fixed-length text: a CHAR column's value keeps its trailing blanks.
    bool isFixedChar() const { return m_fixedChar; }
    void setFixedChar(bool fixed) { m_fixedChar = fixed; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Lookup definition: the value of lookupResultField in lookupDataSet's
    // record whose lookupKeyFields equal this dataset's keyFields.
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;
    QString keyFields;

    // Converters between the stored value and the text users see and type.
    std::function<QString(const Field &)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;

    // The stored values a number column takes; typed text that gives a value
    // outside them is refused, naming the column and its bounds. Unset: the
    // bounds of the column's type.
    struct TValueRange
    {
        qint64 min = 0;
        qint64 max = 0;
    };
    std::optional<TValueRange> valueRange;
    // A stored value as the operator types it (seconds for a column of
    // milliseconds), for the bounds of that refusal; unset: the number.
    std::function<QString(const Field &, qint64)> onValueText;
    // The bounds text entry keeps to: valueRange, else the type's (none for
    // other than whole-number columns).
    std::optional<TValueRange> enteredRange() const;

    // The value in the dataset's active record (invalid QVariant = null).
    QVariant value() const;
    // Data fields only in edit or insert; calculated ones also while computing.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }
    // As setValue, for a read-only field that shows a joined column (a
    // reference's name): the edited row shows the value at once, before the
    // row is read again; the dataset's writes never name such a column.
    void setShownValue(const QVariant &value);
    bool isNull() const { return value().isNull(); }
    QString asString() const;
    int asInteger() const { return value().toInt(); }
    qint64 asLargeInt() const { return value().toLongLong(); }
    double asFloat() const { return value().toDouble(); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    bool asBoolean() const { return value().toBool(); }
    // Through onGetText when set; null shows as the empty text.
    QString displayText() const;
    // Through onSetText when set; else the text is stored as the value.
    void setText(const QString &text);

private:
    friend class DataSet;
    // Typed text into the value without a converter: a whole number, a date
    // or time in the programs' form, else the text itself.
    void storeTyped(const QString &typed, const std::optional<TValueRange> &range);
    DataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_precision = 0;
    int m_fieldNo = -1;
    QString m_displayLabel;
    int m_displayWidth = 0;
    QString m_displayFormat;
    QString m_editMask;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_fixedChar = false;
    bool m_charColumn = false; // the column is CHAR (padded by the database)
    int m_tag = 0;
};

// A grouped caption "group|name" (two lines in a grid's header) as one line
// of words, "group: name", for lists, titles and messages.
QString CaptionAsLine(const QString &caption);
