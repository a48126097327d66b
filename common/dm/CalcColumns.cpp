// The calculated columns the data module fills for display: moments of the
// journal, names of codes, person name forms and change stamps of blobs.
#include "ColumnDisplay.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "FCustomDataSet.h"
#include "Field.h"

#include <QList>

namespace {

using Compute = std::function<QVariant(const DataSet &)>;

struct CalcColumn
{
    QStringList tables;
    QString name;
    QString label;
    FieldType type;
    Compute compute;
};

QString text(const DataSet &d, const char *field)
{
    return d.fieldByName(field)->asString().trimmed();
}

int number(const DataSet &d, const char *field)
{
    return d.fieldByName(field)->asInteger();
}

QDateTime moment(const DataSet &d)
{
    return d.fieldByName("D")->isNull() ? QDateTime() : GetDateTime(number(d, "D"), number(d, "T"));
}

// A stamp as the day count with its fraction since 1899-12-30, in full:
// forms compare this text to notice that a picture or text list changed,
// so two stamps of one day must never read the same.
Compute changeStamp(const char *stampField)
{
    return [stampField](const DataSet &d) -> QVariant {
        const QDateTime stamp = d.fieldByName(stampField)->asDateTime();
        const double days = stamp.isValid() ? QDate(1899, 12, 30).daysTo(stamp.date())
                                                  + stamp.time().msecsSinceStartOfDay() / 86400000.0
                                            : 0.0;
        return QStringLiteral("%1/%2").arg(number(d, "ID")).arg(QString::number(days, 'g', QLocale::FloatingPointShortest));
    };
}

// The card type's name of a row that has a key; the owner list has the
// columns only when it reads owners with their keys.
Compute cardTypeName(const char *typeField)
{
    return [typeField](const DataSet &d) -> QVariant {
        const Field *key = d.findField(QStringLiteral("PKEY"));
        const Field *type = d.findField(QLatin1String(typeField));
        return key && type && key->asInteger() != 0 ? GetCardTypeName(type->asInteger()) : QString();
    };
}

Compute personName(const std::function<QString(const QString &, const QString &, const QString &)> &form)
{
    return [form](const DataSet &d) -> QVariant { return form(text(d, "NAME1"), text(d, "NAME2"), text(d, "NAME3")); };
}

const QList<CalcColumn> &calcColumns()
{
    const QStringList journal{"EVENTS"};
    const QStringList cards{"CARDS"};
    static const QList<CalcColumn> list = {
        {journal, "CDATETIME", "Дата/время", FieldType::DateTime, [](const DataSet &d) -> QVariant { return moment(d); }},
        {journal, "CDATE", "Дата", FieldType::Date, [](const DataSet &d) -> QVariant { return moment(d).date(); }},
        {journal, "CTIME", "Время", FieldType::Time, [](const DataSet &d) -> QVariant { return moment(d).time(); }},
        {journal, "CEVENT", "Событие", FieldType::String,
         [](const DataSet &d) -> QVariant { return GetEventNameW(number(d, "EVENT")); }},
        {journal, "CEVENTTYPE", "Категория", FieldType::String,
         [](const DataSet &d) -> QVariant {
             return GetEventTypeName(CommonLibID(), GetEventTypeW(number(d, "EVENT")));
         }},
        {journal, "CCOMMENT", "Комментарий", FieldType::String,
         [](const DataSet &d) -> QVariant {
             int commentType = number(d, "COMMENTTYPE");
             return GetCommentText(number(d, "EVENT"), commentType, d.fieldByName("COMMENT")->value());
         }},
        {journal, "CAPPLICATION", "Приложение", FieldType::String,
         [](const DataSet &d) -> QVariant { return GetAppNameW(number(d, "APPLICATION"), 0); }},
        {journal, "CSTATUS", "Статус", FieldType::String,
         [](const DataSet &d) -> QVariant { return GetEventStatusName(CommonLibID(), number(d, "STATUS")); }},
        {journal, "LCARDTYPE", "Тип", FieldType::String, cardTypeName("PCARDTYPE")},
        {{"CKEYS", "CARDS"}, "LCARDTYPE", "Тип", FieldType::String, cardTypeName("CARDTYPE")},
        {{"ENAMES"}, "CEVENTTYPE", "Категория", FieldType::String,
         [](const DataSet &d) -> QVariant {
             return GetEventTypeName(CommonLibID(), GetEventTypeW(number(d, "ID")));
         }},
        {cards, "CFIPOP", "ФИ.О.", FieldType::String,
         personName([](auto &n1, auto &n2, auto &n3) { return FormatPersonName(n1, n2, n3, false); })},
        {cards, "CFIOP", "ФИО.", FieldType::String,
         personName([](auto &n1, auto &n2, auto &n3) {
             return FormatPersonName(FormatPersonName(n1, n2, {}, true), {}, n3, false);
         })},
        {cards, "CFI", "ФИ", FieldType::String,
         personName([](auto &n1, auto &n2, auto &) { return FormatPersonName(n1, n2, {}, true); })},
        {cards, "CFIP", "ФИ.", FieldType::String,
         personName([](auto &n1, auto &n2, auto &) { return FormatPersonName(n1, n2, {}, false); })},
        {cards, "CIO", "ИО", FieldType::String,
         personName([](auto &, auto &n2, auto &n3) { return FormatPersonName(n2, n3, {}, true); })},
        {cards, "CIOP", "ИО.", FieldType::String,
         personName([](auto &, auto &n2, auto &n3) { return FormatPersonName(n2, {}, n3, false); })},
        {cards, "CDPHOTO", " ", FieldType::String, changeStamp("DPHOTO")},
        {cards, "CDSOUND", " ", FieldType::String, changeStamp("DSOUND")},
        {cards, "CDFIELDS", " ", FieldType::String, changeStamp("DFIELDS")},
        {{"KEYS"}, "CDKUSES", " ", FieldType::String, changeStamp("DKUSES")},
        {{"RTYPES"}, "CDRIGHTS", " ", FieldType::String, changeStamp("DRIGHTS")},
        {{"ENAMES"}, "CDSOUND", " ", FieldType::String, changeStamp("DSOUND")},
        {{"MAKETS", "OIMAGES", "PLANS"}, "CDIMAGE", " ", FieldType::String, changeStamp("DIMAGE")},
        {{"PLANS"}, "CDICON", " ", FieldType::String, changeStamp("DICON")},
        {{"OGROUPS"}, "CDPUSES", " ", FieldType::String, changeStamp("DPUSES")},
    };
    return list;
}

} // namespace

void AddCalculatedColumns(TFCustomDataSet *dataSet, const QString &table)
{
    QList<std::pair<Field *, Compute>> columns;
    for (const CalcColumn &column : calcColumns())
        if (column.tables.contains(table)) {
            Field *field = dataSet->addField(column.name, column.type, FieldKind::Calculated);
            field->setDisplayLabel(column.label);
            columns.push_back({field, column.compute});
        }
    if (columns.isEmpty())
        return;
    dataSet->onCalcFields = [columns](DataSet &d) {
        if (!d.autoCalcFields())
            return;
        for (const auto &[field, compute] : columns)
            field->setValue(compute(d));
    };
}
