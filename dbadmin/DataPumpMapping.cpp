// The field mapping of the data transfer: every target field takes the
// source column of its name, with the renames and conversions of the older
// editions, and the card owners' fixed old columns become extra fields.
#include "DataPump.h"

#include "CommDLL.h"
#include "DatasetRoutines.h"
#include "EFBError.h"
#include "Clock.h"

#include <QRegularExpression>

namespace {

// Only sourceColumn reads these pairs, and only for the older kinds. PANELS takes PAR4 from PAR5,
// PAR5 from PAR7 and PAR7 from PAR4; the rotation works in any order because each target reads the
// untouched source row.
struct Rename
{
    const char *target; // TABLE.FIELD
    const char *source;
};

// Columns the older editions named otherwise.
const Rename olderRenames[] = {
    {"VFIELDS.NAME", "VAL"},   {"CKEYS.PGLEVEL", "PAR2"},  {"PANELS.PAR4", "PAR5"},
    {"PANELS.PAR5", "PAR7"},   {"PANELS.PAR7", "PAR4"},    {"CONTROLS.PAR11", "PAR9"},
    {"CONTROLS.PAR12", "PAR4"}, {"CARDS.RES4", "RES5"},    {"CARDS.RES5", "RES6"},
};

// The older editions' fixed card columns and the extra fields they become.
struct OldCardColumn
{
    const char *column;
    const char *field; // FIELDS.NAME; empty for the notes (identifier 0)
    int n;
    int type;
};
// The order of the rows is part of the logic: cardFields finds the address parts by position,
// after the first four rows. The number and type are used only when fieldRowId has to create the
// field.
const OldCardColumn oldCardColumns[] = {
    {"Vid_Doc", "Документ|Вид", 1011, 0},        {"Pas_Ser", "Документ|Серия", 1012, 0},
    {"Pas_Num", "Документ|Номер", 1013, 0},      {"Pas_Vidan", "Документ|Когда и кем выдан", 1014, 0},
    {"Ad_Region", "Адрес|Проживания", 1021, 0},  {"Ad_Raion", "Адрес|Проживания", 1021, 0},
    {"Ad_City", "Адрес|Проживания", 1021, 0},    {"Ad_Street", "Адрес|Проживания", 1021, 0},
    {"Ad_House", "Адрес|Проживания", 1021, 0},   {"Propiska_Place", "Адрес|Регистрации", 1022, 0},
    {"Birth_Date", "Даты|Рождения", 1031, 2},    {"Birth_Place", "Адрес|Рождения", 1032, 0},
    {"Car_Model", "Авто|Модель", 1051, 0},       {"Car_Num", "Авто|Номер", 1052, 0},
    {"LCust", "Режим|Заказчик", 1001, 0},        {"LVisit", "Режим|К кому", 1002, 0},
    {"TVisit", "Режим|Цель", 1003, 0},           {"LDepVisit", "Режим|В отдел", 1004, 0},
    {"Prop_Num", "Режим|Пропуск", 1005, 0},      {"Narushenie", "Режим|Нарушение", 1006, 0},
    {"Txt_Notes", "", 1007, 0},
};
// Works with the literal 4 in cardFields, the count of rows ahead of Ad_Region. A row inserted
// before or inside the address block changes these positions.
constexpr int addressParts = 5; // Ad_Region .. Ad_House, in a row above

// The ranges of the integer fields that the data module bounds (what its
// editors accept); a transferred value outside its field's range is dropped
// for the field's default.
struct FieldRange
{
    const char *field; // TABLE.FIELD
    int minimum;
    int maximum;
};
// Both bounds are inclusive. A field without a row here passes inRange with any value.
const FieldRange fieldRanges[] = {
    {"SYSTEMS.PAR1", 100, 60000},         {"SYSTEMS.PAR3", 100, 1000},
    {"CKEYS.PIN", 1, 65535},              {"CONTROLS.PAR1", 1, 65535},
    {"CONTROLS.PAR2", 10, 3600000},       {"CONTROLS.PAR3", 1000, 36000000},
    {"CONTROLS.PAR5", 1000, 36000000},    {"CONTROLS.PAR10", 100, 36000000},
    {"PANELS.ADDR", 0, 127},              {"PANELS.PAR2", 15, 255},
    {"PANELS.PAR4", 0, 1000000},          {"PANELS.PAR5", 0, 1000000},
    {"PDEVICES.ADDR", 0, 1023},           {"PDEVICES.PAR9", -32768, 32767},
    {"PDEVICES.PAR10", -32768, 32767},    {"PDEVICES.PAR15", 1, 99},
    {"PDEVICES.PAR16", 1, 99},            {"PDEVICES.PAR21", 2, 65535},
    {"PDEVICES.PAR29", 1, 255},           {"PDEVICES.PAR30", 2, 65535},
};

// The older editions' rights types and their new numbers, in the order applied.
const QList<QPair<int, int>> &rightTypeRenumbering()
{
    // The pairs run one after another over the same text, so a new number must not equal an old
    // number further down the list, or it would be renumbered twice. The present new numbers, -100
    // and below, are clear of the old ones, -20 to -83.
    static const QList<QPair<int, int>> list = [] {
        QList<QPair<int, int>> l = {{-20, -102}, {-21, -100}, {-22, -101}, {-25, -103}, {-28, -106},
                                    {-30, -202}, {-31, -200}, {-32, -201}, {-35, -203}, {-38, -206},
                                    {-40, -302}, {-41, -300}, {-42, -301}, {-45, -303}, {-48, -306},
                                    {-60, -500}};
        // Shifts fifteen types by 40: -69 becomes -109 and -83 becomes -123.
        for (int type = -69; type >= -83; --type)
            l << qMakePair(type, type - 40);
        return l;
    }();
    return list;
}

// Dates are printed day first whatever the locale, since the text is stored in the card. A null
// gives an empty text.
QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return value.toString();
}

// A comma text entry, quoted where the comma text needs it.
QString commaEntry(const QString &entry)
{
    // Inner quotes are doubled before the entry is wrapped: a "b" becomes "a ""b""".
    if (!entry.contains(',') && !entry.contains('"') && !entry.contains(' '))
        return entry;
    return '"' + QString(entry).replace('"', QStringLiteral("\"\"")) + '"';
}

} // namespace

bool TDataPump::olderEdition() const
{
    return m_kind == TPumpKind::GardixParadox || m_kind == TPumpKind::GardixSQL;
}

// A kind with a column function of its own returns before the renames are looked at. For the rest,
// a field without a rename is read under its own name.
QString TDataPump::sourceColumn(const QString &table, const QString &field) const
{
    if (m_kind == TPumpKind::Korvanel)
        return korvanelColumn(table, field);
    const QString key = table + '.' + field;
    if (olderEdition())
        for (const Rename &rename : olderRenames)
            if (key == QLatin1String(rename.target))
                return QLatin1String(rename.source);
    return field;
}

// Each target column passes through the same steps: find the source column, convert, check the
// range, fill in the default. The range is checked after the conversions, so it judges the new
// value, and the default comes last, so it also replaces a value the check has dropped. Columns
// other than plain blobs get an entry even when it stays null.
QVariantMap TDataPump::MapRowFields(const QString &table, const TPumpRow &row, int rowNumber)
{
    QVariantMap values;
    for (const TPumpColumn &column : target(table).columns) {
        QString name = sourceColumn(table, column.name);
        // The number or text found in RES1 goes through the same PRINTNAME conversion below.
        if (!row.has(name) && table == QLatin1String("OGOBJS") && column.name == QLatin1String("PRINTNAME"))
            name = QStringLiteral("RES1");
        QVariant value = row.value(name);
        // These two blobs hold text that the edition rules rewrite, so they must not leave through
        // the byte copy.
        const bool rightsOrFields = (table == QLatin1String("RTYPES") && column.name == QLatin1String("RIGHTS"))
                                    || (table == QLatin1String("CARDS") && column.name == QLatin1String("FIELDS"));
        // The continue also skips the rules, the range check and the default; an empty blob leaves
        // no entry in the result at all.
        if (column.blob && !rightsOrFields) {
            // Any other blob is copied byte for byte, or left empty.
            if (!value.isNull() && !value.toByteArray().isEmpty())
                values[column.name] = column.textBlob ? QVariant(value.toString()) : QVariant(value.toByteArray());
            continue;
        }
        if (rightsOrFields && !value.isNull())
            value = value.toString();
        if (olderEdition())
            value = olderEditionRule(table, column.name, value, row, rowNumber);
        // The values mapped so far are passed along, so what this rule can find among them depends
        // on the order of the target columns.
        if (m_kind == TPumpKind::Korvanel)
            value = korvanelRule(table, column.name, value, row, rowNumber, values);
        // The empty string is a value, not a null, so the default further down does not replace
        // it.
        if (table == QLatin1String("APPS") && column.name == QLatin1String("NAME") && value.isNull())
            value = QString();
        if (table == QLatin1String("OGOBJS") && column.name == QLatin1String("PRINTNAME")
            && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)) {
            // A whole number holds its characters, lowest byte first.
            QByteArray bytes;
            // 16961 is 0x4241: the first pass takes 0x41 and the second 0x42, giving "AB". The
            // loop ends when no bits are left, so 0 gives an empty text.
            for (quint32 number = value.toUInt(); number; number >>= 8)
                bytes += char(number & 0xff);
            value = QString::fromLatin1(bytes);
        }
        // A value out of range becomes null here and takes the default just below; without a
        // default it stays null.
        if (column.integer && !value.isNull() && !inRange(table, column.name, value))
            value = QVariant();
        if (value.isNull() && column.defaultValue.isValid())
            value = column.defaultValue;
        values[column.name] = value;
    }
    return values;
}

bool TDataPump::inRange(const QString &table, const QString &field, const QVariant &value) const
{
    const QString key = table + '.' + field;
    for (const FieldRange &range : fieldRanges) {
        if (key != QLatin1String(range.field))
            continue;
        // Under a portable reader's base the interval between equal events may be 0.
        const bool readerInterval = m_kind == TPumpKind::Korvanel && key == QLatin1String("PANELS.PAR2");
        // Compared in 64 bits, so a number too large for an int fails the check instead of
        // wrapping into the range.
        const qint64 number = value.toLongLong();
        return number >= (readerInterval ? 0 : range.minimum) && number <= range.maximum;
    }
    return true;
}

// Nulls mostly pass through unchanged, leaving the default to MapRowFields. CARDS.FIELDS is the
// exception that ignores the given value, because cardFields builds it from other columns of the
// row.
QVariant TDataPump::olderEditionRule(const QString &table, const QString &field, const QVariant &value,
                                     const TPumpRow &row, int rowNumber)
{
    const QString key = table + '.' + field;
    if (key == QLatin1String("VFIELDS.ID") && value.isNull())
        return rowNumber;
    if (key == QLatin1String("CONTROLS.CTYPE") && !value.isNull()) {
        const int type = value.toInt();
        // Types 4 to 7 become 10 to 13, so 5 turns into 11, while 3 and 8 stay.
        return type >= 4 && type <= 7 ? type + 6 : type;
    }
    // Types from 30 up move by two: 30 becomes 32, 29 stays.
    if (key == QLatin1String("PANELS.PTYPE") && !value.isNull())
        return value.toInt() >= 30 ? value.toInt() + 2 : value.toInt();
    if (key == QLatin1String("RTYPES.RIGHTS") && !value.isNull()) {
        QString rights = value.toString();
        // The slashes on both sides keep a short number from matching inside a longer one: /-20/
        // is not found in /-200/.
        for (const auto &[from, to] : rightTypeRenumbering())
            rights.replace(QStringLiteral("/%1/").arg(from), QStringLiteral("/%1/").arg(to));
        return rights;
    }
    if (key == QLatin1String("CARDS.FIELDS"))
        return cardFields(row, rowNumber);
    // A card without a time gets the present one; otherwise the source's time moves on a minute,
    // 10:00:00 to 10:01:00.
    if (key == QLatin1String("CARDS.DFIELDS"))
        return value.isNull() ? QVariant(Now()) : QVariant(value.toDateTime().addSecs(60));
    return value;
}

// Looks the field up by name, creates it when absent, and looks again. An existing field keeps its
// own number and type. Returns 0 after three failed attempts; the reason is filled in even on
// success, so the caller must judge by the identifier.
int TDataPump::fieldRowId(const QString &name, int n, int type, QString &reason)
{
    const auto find = [&] {
        const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID FROM Fields WHERE Name=?"), {name});
        return rows.isEmpty() ? 0 : rows[0][0].toInt();
    };
    reason = QStringLiteral("поле не найдено и не создано в текущей базе данных");
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            if (const int id = find())
                return id;
            // The id is taken past the stored ones: a database whose rows were
            // written with their ids may hold its generator below them.
            PumpQuery(m_current, QStringLiteral("INSERT INTO Fields (ID,Name,N,FType) VALUES (?,?,?,?)"),
                      {GetGenID(&m_current, QStringLiteral("FIELDS"), QStringLiteral("ID")), name, n, type});
            // The row just made is found by its name like any other.
            if (const int id = find())
                return id;
        } catch (const EFBError &error) {
            reason = QStringLiteral("поле не удалось найти или создать в текущей базе данных (%1)").arg(error.message());
        }
    }
    return 0;
}

// Supplies the three columns that cardFields may miss in a source row by following the row's Res
// identifiers. They are looked up in the source database, where those identifiers belong; other
// columns give null.
QVariant TDataPump::derivedValue(const QString &column, const TPumpRow &row)
{
    // A zero or null identifier runs no query, and a missing row gives an empty list, so the
    // callers must test for one.
    const auto first = [this](const QString &sql, int id) -> QVariantList {
        if (!id)
            return {};
        const auto rows = m_source.Query(sql, {id});
        return rows.value(0);
    };
    if (column == QLatin1String("LCust") || column == QLatin1String("LVisit")) {
        const int id = row.value(column == QLatin1String("LCust") ? QStringLiteral("Res3") : QStringLiteral("Res1")).toInt();
        const QVariantList names = first(QStringLiteral("SELECT Name1, Name2, Name3 FROM Cards WHERE ID=?"), id);
        return names.isEmpty() ? QVariant()
                               : QVariant(FormatPersonName(names[0].toString(), names[1].toString(), names[2].toString(), true));
    }
    if (column == QLatin1String("LDepVisit")) {
        const QVariantList name = first(QStringLiteral("SELECT Name FROM Departs WHERE ID=?"), row.value(QStringLiteral("Res4")).toInt());
        return name.value(0);
    }
    return QVariant();
}

// Entries already in FIELDS come first, then those made from the old columns. An entry is the
// field's identifier as eight hex digits followed by the text: field 26 with the text AB gives
// 0000001aAB.
QString TDataPump::cardFields(const TPumpRow &row, int rowNumber)
{
    QStringList entries;
    const QString existing = row.value(QStringLiteral("FIELDS")).toString();
    if (!existing.isEmpty())
        entries = existing.split(',', Qt::SkipEmptyParts);
    QStringList address;
    int addressId = 0;
    int index = 0;
    const auto flushAddress = [&] {
        if (!address.isEmpty())
            entries << QStringLiteral("%1%2").arg(addressId, 8, 16, QLatin1Char('0')).arg(address.join(QStringLiteral(", ")));
        address.clear();
    };
    for (const OldCardColumn &old : oldCardColumns) {
        // The address is written out on reaching the row after its last part, which keeps it in
        // table order. This needs at least one row to follow the address block.
        if (index == 4 + addressParts)
            flushAddress();
        const bool isAddress = index >= 4 && index < 4 + addressParts;
        ++index;
        const QString column = QLatin1String(old.column);
        QVariant value = row.has(column) ? row.value(column) : QVariant();
        // Only an absent column is derived; one that is present but null stays empty. A failed
        // lookup costs this one value, not the card.
        if (!row.has(column))
            try {
                value = derivedValue(column, row);
            } catch (const EFBError &) {
                value = QVariant();
            }
        const QString text = valueText(value).trimmed();
        // Leaving before fieldRowId keeps an empty column from creating a field in the current
        // database.
        if (value.isNull() || text.isEmpty())
            continue;
        const bool notes = !*old.field;
        QString reason;
        // Identifier 0 is right for the notes but means failure for any other field, so the check
        // below needs both conditions.
        const int id = notes ? 0 : fieldRowId(QString::fromUtf8(old.field), old.n, old.type, reason);
        if (!notes && !id) {
            valueNotPlaced(rowNumber, QString::fromUtf8(old.field), text, reason);
            continue;
        }
        if (isAddress) {
            // The address parts become one entry, joined in order.
            address << text;
            addressId = id;
            continue;
        }
        entries << QStringLiteral("%1%2").arg(id, 8, 16, QLatin1Char('0')).arg(text);
    }
    // Quoting waits until the entries are complete, because joining the address parts adds commas
    // and spaces that need it.
    QStringList quoted;
    for (const QString &entry : entries)
        quoted << commaEntry(entry);
    return quoted.join(',');
}
