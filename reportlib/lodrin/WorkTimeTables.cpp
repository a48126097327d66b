/*
 * Turns the host's JSON packets into typed tables and brings the persons and their days into the
 * state the forms lay out. WorkTimeReport::Ask reads the period and both tables; the caller then
 * sets filter and byPersonnelNumber, and prepare drops unwanted rows and sorts the persons.
 * RowsByPerson comes after that, because it keeps pointers into the table's rows, which filtering
 * replaces and sorting rearranges. DurationDays and HourText turn a cell into printed hours,
 * passing the duration between them as a fraction of days.
 */
#include "WorkTimeTables.h"

#include "CommonTime.h"
#include "ReportError.h"
#include "RowFilter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

// Only the presence of these names is checked. The packet may send its columns in any order, since
// cells are found through fieldIndex.
const QStringList WorkTimePersonFields{
    QStringLiteral("PCard"), QStringLiteral("PFirm"), QStringLiteral("PDepartment"), QStringLiteral("PWGraph"),
    QStringLiteral("LTabN"), QStringLiteral("LName1"), QStringLiteral("LName2"), QStringLiteral("LName3"),
    QStringLiteral("LFirm"), QStringLiteral("LDepartment"), QStringLiteral("LPost")};
const QStringList WorkTimeDayFields{
    QStringLiteral("PCard"), QStringLiteral("D"), QStringLiteral("WorkTime"), QStringLiteral("WorkTimeIn"),
    QStringLiteral("WorkTimeOut"), QStringLiteral("UpWorkT"), QStringLiteral("LInT"), QStringLiteral("EOutT"),
    QStringLiteral("LAbsentT"), QStringLiteral("LAbsentC"), QStringLiteral("Evening"), QStringLiteral("Night")};
// Ask does not read this table. None of the name or department fields that prepareTable sorts by
// is demanded here, only PCard.
const QStringList WorkTimeDeclineFields{QStringLiteral("PCard"), QStringLiteral("DFrom"), QStringLiteral("DTo"),
                                        QStringLiteral("ChCode"), QStringLiteral("OtrabotanoZa"),
                                        QStringLiteral("PoPrichinam")};

namespace {

constexpr double msecsPerDay = 86400000.0;

// The column type matters for strings and for whole numbers; a null or absent value becomes an
// invalid QVariant whatever the type.
QVariant typedValue(const QJsonValue &value, const QString &type)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    if (value.isString()) {
        const QString text = value.toString();
        if (type == QLatin1String("Date"))
            return QDate::fromString(text, Qt::ISODate);
        if (type == QLatin1String("Time"))
            return QTime::fromString(text, Qt::ISODateWithMs);
        if (type == QLatin1String("DateTime"))
            return QDateTime::fromString(text, Qt::ISODateWithMs);
        return text;
    }
    if (value.isBool())
        return value.toBool();
    const double number = value.toDouble();
    // Below 9.0e15 a double still holds each integer exactly, so the cast loses nothing: 5 becomes
    // the integer 5 and 5.5 stays a double. A Float column keeps 5 as a double too.
    if (number == std::floor(number) && std::abs(number) < 9.0e15 && type != QLatin1String("Float"))
        return qlonglong(number);
    return number;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    // Nulls sort first: a null against a value gives 0 - 1 = -1, and two nulls give 0, so the next
    // column decides.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    // One string is enough to compare both as text. The comparison goes by character codes, so
    // case counts and the system's collation does not.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString());
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

void orderRows(ReportTable &table, const QStringList &fields)
{
    // A field the table lacks is skipped, so one order list serves tables with different columns.
    QList<int> columns;
    for (const QString &field : fields)
        if (const int column = table.fieldIndex(field); column >= 0)
            columns << column;
    // Rows equal in all the columns keep their packet order, which is why the sort is stable. The
    // comparison must answer false for them, as std::stable_sort requires a strict order.
    std::stable_sort(table.rows.begin(), table.rows.end(), [&columns](const QVariantList &a, const QVariantList &b) {
        for (const int column : columns)
            if (const int order = compareValues(a.value(column), b.value(column)); order != 0)
                return order < 0;
        return false;
    });
}

void filterRows(ReportTable &table, const QString &condition)
{
    const RowFilter filter(condition, table);
    QList<QVariantList> kept;
    for (const QVariantList &row : std::as_const(table.rows))
        if (filter.matches(row))
            kept << row;
    // The list is replaced as a whole, so pointers to the former rows must not be used afterwards.
    table.rows = kept;
}

// Day number 0 or below means no date and gives a null QDate.
QDate dayOf(intptr_t dayNumber)
{
    return dayNumber > 0 ? GetDateOfDay(int(dayNumber)) : QDate();
}

} // namespace

ReportTable ReadDataPacket(const QString &tableName, const QVariant &packet, const QStringList &requiredFields)
{
    if (!packet.isValid() || packet.isNull())
        throw ReportError(QStringLiteral("Программа не передала таблицу %1").arg(tableName));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(packet.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ReportError(QStringLiteral("Таблица %1 не прочитана: %2").arg(tableName, error.errorString()));
    ReportTable table;
    table.name = tableName;
    QStringList types;
    // Names and types are collected in step: types[i] belongs to fields[i], and the cells below
    // rely on that.
    for (const QJsonValue field : document.object().value(QLatin1String("fields")).toArray()) {
        table.fields << field.toObject().value(QLatin1String("name")).toString();
        types << field.toObject().value(QLatin1String("type")).toString();
    }
    // Checked before the rows are read, so a packet without a needed column is refused even when
    // it has no rows.
    for (const QString &field : requiredFields)
        if (table.fieldIndex(field) < 0)
            throw ReportError(QStringLiteral("В таблице %1 нет поля %2").arg(tableName, field));
    for (const QJsonValue row : document.object().value(QLatin1String("rows")).toArray()) {
        const QJsonArray values = row.toArray();
        QVariantList cells;
        // The loop runs over the fields, not the values: a short row is filled up with null cells
        // and surplus values are ignored, so each row has as many cells as the table has fields.
        for (qsizetype i = 0; i < table.fields.size(); ++i)
            cells << typedValue(values.at(i), types.at(i));
        table.rows << cells;
    }
    return table;
}

double DurationDays(const QVariant &value)
{
    // 06:00 gives 21600000 / 86400000 = 0.25. An empty cell falls to the default branch and counts
    // as 0.
    switch (value.typeId()) {
    case QMetaType::QTime: return value.toTime().msecsSinceStartOfDay() / msecsPerDay;
    case QMetaType::QDateTime:
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(value.toDateTime()) / msecsPerDay;
    default: return value.toDouble();
    }
}

QString HourText(double days, bool decimalHours)
{
    if (decimalHours) {
        const double hours = std::nearbyint(days * 24 * 100) / 100; // the default rounding: halves to even
        // Precision 15 in 'g' format drops trailing zeros: 0.34375 days are 8.25 hours, but 8.5 is
        // not padded to 8.50. QString::number writes a point in any locale, hence the replacement.
        return QString::number(hours, 'g', 15).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    }
    // Rounding to milliseconds comes first, because a product a hair below a full minute would
    // otherwise lose that minute in the division. The division then cuts seconds off: 8:29:59
    // prints as "8:29", and 1.5 days give 2160 minutes, "36:00".
    const qint64 minutes = std::llround(days * msecsPerDay) / 60000;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString ShortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Stores addresses, not copies: the table must outlive this object and its rows must not be
// filtered, sorted or otherwise changed meanwhile.
RowsByPerson::RowsByPerson(const ReportTable &table)
{
    const int card = table.fieldIndex(QStringLiteral("PCard"));
    for (const QVariantList &row : table.rows)
        m_rows[row.value(card).toInt()].append(&row);
}

WorkTimeReport WorkTimeReport::Ask(const HostCallback &host)
{
    WorkTimeReport report;
    report.dFrom = dayOf(host.ask('['));
    report.dTo = dayOf(host.ask(']'));
    // The persons' packet is parsed before the days are asked for, so a bad one raises ReportError
    // without the second question.
    report.persons = ReadDataPacket(QStringLiteral("TableWTReport"), HostCallback::variantValue(host.ask('R')),
                                    WorkTimePersonFields);
    report.days = ReadDataPacket(QStringLiteral("TableWTRDays"), HostCallback::variantValue(host.ask('r')),
                                 WorkTimeDayFields);
    return report;
}

void WorkTimeReport::prepare()
{
    // Persons are filtered and sorted, while the days below are only filtered and stay in packet
    // order.
    prepareTable(persons, {});
    // The parentheses keep the host's filter one operand, so an "or" inside it cannot bring back
    // the rows the fixed conditions exclude.
    const QString extra = filter.isEmpty() ? QString() : QStringLiteral("and(%1)").arg(filter);
    filterRows(days, QStringLiteral("(D<>0)and(PCard<>0)") + extra);
}

// Reads filter and byPersonnelNumber, so both must be set before the call.
void WorkTimeReport::prepareTable(ReportTable &table, const QStringList &extraOrder) const
{
    const QString extra = filter.isEmpty() ? QString() : QStringLiteral("and(%1)").arg(filter);
    filterRows(table, QStringLiteral("(PCard<>0)") + extra);
    // Each name is followed by its code, which keeps two firms or departments of the same name
    // apart.
    QStringList order{QStringLiteral("LFirm"), QStringLiteral("PFirm"), QStringLiteral("LDepartment"),
                      QStringLiteral("PDepartment")};
    if (byPersonnelNumber)
        order << QStringLiteral("LTabN");
    // PCard separates namesakes. The extra fields come after it and so only order rows within one
    // person.
    order << QStringLiteral("LName1") << QStringLiteral("LName2") << QStringLiteral("LName3") << QStringLiteral("PCard");
    orderRows(table, order + extraOrder);
}
