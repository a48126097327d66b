// The calculated columns the data module fills for display: moments of the
// journal, names of codes, person name forms and change stamps of blobs.
#include "ColumnDisplay.h"

#include "ActionStepTexts.h"
#include "CommaText.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DynSQL.h"
#include "FTable.h"
#include "Field.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// What the calculations of one dataset read from other tables each time it
// opens or refreshes.
struct OpenValues
{
    // SYSTEMS.PAR6 and PAR7: what the arming and disarming PINs add to a PIN.
    int armingOffset = 0;
    int disarmingOffset = 0;
    // OBJECTS: the names of the picture sets by id.
    QHash<int, QString> pictureSets;
};

using Compute = std::function<QVariant(const DataSet &, const OpenValues &)>;

struct CalcColumn
{
    QStringList tables;
    QString name;
    QString label;
    FieldType type;
    Compute compute;
    TColumnConverter converter = {};
};

QString text(const DataSet &d, const char *field)
{
    return d.fieldByName(field)->asString().trimmed();
}

int number(const DataSet &d, const char *field)
{
    return d.fieldByName(field)->asInteger();
}

// The value of a column the dataset may lack (a table read without its view).
QVariant valueOf(const DataSet &d, const QString &field)
{
    const Field *f = d.findField(field);
    return f ? f->value() : QVariant();
}

// The row's moment (D, T); none before day 1 or without the columns (an
// owner list that does not show zone entries).
QDateTime moment(const DataSet &d)
{
    const int day = valueOf(d, "D").toInt();
    return day >= 1 ? GetDateTime(day, valueOf(d, "T").toInt()) : QDateTime();
}

// A PIN plus an offset, as the panels add them: a 16-bit unsigned sum; none without a PIN.
Compute pinWithOffset(int OpenValues::*offset)
{
    return [offset](const DataSet &d, const OpenValues &values) -> QVariant {
        const int pin = valueOf(d, "PIN").toInt();
        return pin == 0 ? QVariant() : QVariant(int(quint16(pin + values.*offset)));
    };
}

// The view's columns that name an object of a plan or group by its type (and the type's column, if any).
std::pair<const char *, const char *> objectColumnsOf(int objectType)
{
    switch (objectType) {
    case 0:
        return {"LPANEL", "LPTYPE"};
    case 2:
        return {"LPLAN", nullptr};
    case 3:
    case 9:
    case 10:
    case 11:
        return {"LAZONE", nullptr};
    case 4:
    case 12:
    case 13:
    case 14:
        return {"LAGROUP", nullptr};
    case 6:
    case 15:
    case 16:
    case 18:
        return {"LGZONE", nullptr};
    case 7:
    case 19:
    case 20:
    case 22:
        return {"LGGROUP", nullptr};
    case 23:
        return {"LACTION", nullptr};
    case 27:
    case 28:
    case -3:
        return {"LOGROUP", nullptr};
    case 30:
        return {"LKEYNAME", "LKEYTYPE"};
    default:
        return {"LDEVICE", "LDTYPE"};
    }
}

constexpr int pictureSetObject = 29;
constexpr int keyObject = 30;

QVariant objectName(const DataSet &d, const OpenValues &values)
{
    const int type = number(d, "OBJECTTYPE");
    if (type == pictureSetObject)
        return values.pictureSets.value(valueOf(d, "POBJECTTYPE").toInt());
    return valueOf(d, objectColumnsOf(type).first);
}

QVariant objectType(const DataSet &d, const OpenValues &)
{
    const char *column = objectColumnsOf(number(d, "OBJECTTYPE")).second;
    return column ? valueOf(d, column) : QVariant();
}

// A member that starts a new line says so; a key member (a point of a
// route) shows its time from the previous point with the tolerance.
QVariant memberParams(const DataSet &d, const OpenValues &)
{
    if (ColumnDisplay::IsYes(*d.fieldByName(QStringLiteral("NEWLINE"))))
        return ColumnCaption(QStringLiteral("OGOBJS"), QStringLiteral("NEWLINE"));
    if (number(d, "OBJECTTYPE") != keyObject)
        return QVariant();
    const auto duration = [](int ms) { return GetDurationI(ms / 1000, QStringLiteral("999:99:99")); };
    const QString tolerance = duration(number(d, "RES4"));
    const QString text = FormatDurations(duration(number(d, "RES3")), tolerance, tolerance, QStringLiteral(" "),
                                         QStringLiteral(" +"), QStringLiteral(" -"));
    return text.isEmpty() ? QVariant()
                          : QVariant(ColumnCaption(QStringLiteral("OGOBJS"), QStringLiteral("RES3"))
                                     + QStringLiteral(": ") + text);
}

// The step's row number in its reaction's list (ordered by N, then ID).
QVariant stepNumber(const DataSet &d, const OpenValues &)
{
    const auto &steps = static_cast<const TFCustomDataSet &>(d);
    if (!steps.database() || !steps.database()->isConnected())
        return QVariant();
    int before = 0;
    RunOneOff(steps.database(),
              QStringLiteral("SELECT COUNT(*) FROM ASTEPS WHERE PACTION = ? AND (N < ? OR (N = ? AND ID < ?))"),
              {valueOf(d, "PACTION"), valueOf(d, "N"), valueOf(d, "N"), valueOf(d, "ID")},
              [&before](FBStatement &s) { before = s.asInt(0); });
    return before + 1;
}

// The step's object or value: what it commands, waits or writes.
QVariant stepObject(const DataSet &d, const OpenValues &)
{
    FBDatabase *database = static_cast<const TFCustomDataSet &>(d).database();
    if (!database || !database->isConnected())
        return QVariant();
    const TActionStepData step = ActionStepOfRow([&d](const QString &column) { return valueOf(d, column); });
    return ActionStepLObject(step, DatabaseStepNames(*database));
}

// A stamp as the day count with its fraction since 1899-12-30, in full:
// forms compare this text to notice that a picture or text list changed,
// so two stamps of one day must never read the same.
Compute changeStamp(const char *stampField)
{
    return [stampField](const DataSet &d, const OpenValues &) -> QVariant {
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
    return [typeField](const DataSet &d, const OpenValues &) -> QVariant {
        const Field *key = d.findField(QStringLiteral("PKEY"));
        const Field *type = d.findField(QLatin1String(typeField));
        return key && type && key->asInteger() != 0 ? GetCardTypeName(type->asInteger()) : QString();
    };
}

Compute personName(const std::function<QString(const QString &, const QString &, const QString &)> &form)
{
    return [form](const DataSet &d, const OpenValues &) -> QVariant {
        return form(text(d, "NAME1"), text(d, "NAME2"), text(d, "NAME3"));
    };
}

const QList<CalcColumn> &calcColumns()
{
    const QStringList journal{"EVENTS"};
    // The journal's moment; the owners' and active users' entry moments.
    const QStringList moments{"EVENTS", "OUSERS", "AZICARDS", "CARDS"};
    const QStringList cards{"CARDS"};
    static const QList<CalcColumn> list = {
        {moments, "CDATETIME", "Дата/время", FieldType::DateTime,
         [](const DataSet &d, const OpenValues &) -> QVariant { return moment(d); }},
        {moments, "CDATE", "Дата", FieldType::Date,
         [](const DataSet &d, const OpenValues &) -> QVariant { return moment(d).date(); }},
        {moments, "CTIME", "Время", FieldType::Time,
         [](const DataSet &d, const OpenValues &) -> QVariant { return moment(d).time(); }},
        {journal, "CEVENT", "Событие", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant { return GetEventNameW(number(d, "EVENT")); }},
        {journal, "CEVENTTYPE", "Категория", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             return GetEventTypeName(CommonLibID(), GetEventTypeW(number(d, "EVENT")));
         }},
        {journal, "CCOMMENT", "Комментарий", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             int commentType = number(d, "COMMENTTYPE");
             return GetCommentText(number(d, "EVENT"), commentType, d.fieldByName("COMMENT")->value());
         }},
        {journal, "CAPPLICATION", "Приложение", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant { return GetAppNameW(number(d, "APPLICATION"), 0); }},
        {journal, "CSTATUS", "Статус", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             return GetEventStatusName(CommonLibID(), number(d, "STATUS"));
         }},
        {journal, "LCARDTYPE", "Тип", FieldType::String, cardTypeName("PCARDTYPE")},
        {{"CKEYS", "CARDS"}, "LCARDTYPE", "Тип", FieldType::String, cardTypeName("CARDTYPE")},
        {{"ENAMES"}, "CEVENTTYPE", "Категория", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             return GetEventTypeName(CommonLibID(), GetEventTypeW(number(d, "ID")));
         }},
        {cards, "CFIPOP", "ФИ.О.", FieldType::String,
         personName([](auto &n1, auto &n2, auto &n3) { return FormatPersonName(n1, n2, n3, false); })},
        {cards, "CFIOP", "ФИО.", FieldType::String, personName([](auto &n1, auto &n2, auto &n3) {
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
        {{"CKEYS"}, "CGPIN1", "ПИН пост.", FieldType::Integer,
         pinWithOffset(&OpenValues::armingOffset), ColumnDisplay::Masked()},
        {{"CKEYS"}, "CGPIN2", "ПИН снят.", FieldType::Integer,
         pinWithOffset(&OpenValues::disarmingOffset), ColumnDisplay::Masked()},
        {{"POBJECTS", "OGOBJS"}, "LOBJECT", "Объект", FieldType::String, objectName},
        {{"POBJECTS", "OGOBJS"}, "LTYPE", " ", FieldType::Integer, objectType},
        {{"OGOBJS"}, "CPARAMS", "Параметры", FieldType::String, memberParams},
        {{"PLANS"}, "CXYWH", " ", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             const auto part = [&d](const char *f) { return QString::asprintf("%.3g", d.fieldByName(f)->asFloat()); };
             return QStringLiteral("%1/%2/%3/%4/%5")
                 .arg(number(d, "ID"))
                 .arg(part("X"), part("Y"), part("W"), part("H"));
         }},
        {{"ASTEPS"}, "CN", "№", FieldType::Integer, stepNumber},
        {{"ASTEPS"}, "CDPARAM", " ", FieldType::String, changeStamp("DPARAM")},
        {{"ASTEPS"}, "LOBJECT", "Значение", FieldType::String, stepObject},
        {{"PCDEVS", "PCCDEVS"}, "LADDR", "Порт", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             return ColumnDisplay::LinkedDeviceAddress(d, number(d, "PCDEVICE"));
         }},
        {{"OUSERS"}, "CAPPLICATION", "Приложение", FieldType::String,
         [](const DataSet &d, const OpenValues &) -> QVariant {
             return GetAppNameW(-number(d, "POBJECT"), 0);
         }},
    };
    return list;
}

// Where a list takes a person's name from when its view supplies no CFIO:
// the prefix of the three name columns and whether the name is written in full.
const QHash<QString, std::pair<QString, bool>> &personNameSources()
{
    static const QHash<QString, std::pair<QString, bool>> sources = {
        {"CARDS", {"NAME", true}}, {"CKEYS", {"LNAME", true}}, {"EVENTS", {"LNAME", true}},
        {"AZICARDS", {"LNAME", false}}};
    return sources;
}

const QString personNameColumn = QStringLiteral("CFIO");

QVariant fullNameOf(const DataSet &d, const std::pair<QString, bool> &source)
{
    const auto part = [&](int n) { return valueOf(d, source.first + QString::number(n)).toString().trimmed(); };
    return FormatPersonName(part(1), part(2), part(3), source.second);
}

// Whether what the table reads (its view or the table itself) has the column.
bool readsColumn(const TFTable &table, const QString &column)
{
    const bool view = table.viewTypes().testFlag(TFTable::vtView) && !table.viewName().isEmpty();
    const QString relation = view ? table.viewName() : table.tableName();
    static QHash<QString, bool> known; // by database, relation and column
    const QString key = table.database()->params().path + '|' + relation + '|' + column;
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    bool found = false;
    RunOneOff(table.database(),
              QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"),
              {relation, column}, [&found](FBStatement &) { found = true; });
    known.insert(key, found);
    return found;
}

// The name column where the list's view does not supply it.
void addPersonName(DataSet &d, const QString &table)
{
    const auto *dataSet = qobject_cast<const TFTable *>(&d);
    if (!dataSet || !personNameSources().contains(table) || d.findField(personNameColumn) || !dataSet->database()
        || !dataSet->database()->isConnected() || readsColumn(*dataSet, personNameColumn))
        return;
    d.addField(personNameColumn, FieldType::String, FieldKind::Calculated)->setDisplayLabel(QStringLiteral("ФИО"));
}

void readOpenValues(const TFCustomDataSet &d, const QString &table, OpenValues &values)
{
    if (!d.database() || !d.database()->isConnected())
        return;
    if (table == QLatin1String("CKEYS"))
        RunOneOff(d.database(), QStringLiteral("SELECT FIRST 1 PAR6, PAR7 FROM SYSTEMS ORDER BY NAME, ID"), {},
                  [&values](FBStatement &s) {
                      values.armingOffset = s.asInt(0);
                      values.disarmingOffset = s.asInt(1);
                  });
    if (table == QLatin1String("POBJECTS")) {
        values.pictureSets.clear();
        RunOneOff(d.database(), QStringLiteral("SELECT ID, NAME FROM OBJECTS"), {},
                  [&values](FBStatement &s) { values.pictureSets.insert(s.asInt(0), s.asString(1).trimmed()); });
    }
}

// Runs the handler after the one already installed.
void chain(DataSet::Event &event, const DataSet::Event &handler)
{
    event = [previous = event, handler](DataSet &d) {
        if (previous)
            previous(d);
        handler(d);
    };
}

bool isExtraFieldColumn(const Field *field)
{
    static const QRegularExpression extraId(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    return field->isCalculated()
           && (field->fieldName() == QLatin1String("TXT_NOTES") || extraId.match(field->fieldName()).hasMatch());
}

// The extra card fields of the row, when a form added their columns.
void calcExtraFields(DataSet &d)
{
    const Field *fields = d.findField(QStringLiteral("FIELDS"));
    if (fields && std::any_of(d.fields().begin(), d.fields().end(), isExtraFieldColumn))
        TableCalcAddFields(d, fields->asString(), d.findField(QStringLiteral("TXT_NOTES")));
}

} // namespace

void TableCalcAddFields(DataSet &dataSet, const QString &fieldsText, Field *notes)
{
    if (!dataSet.autoCalcFields())
        return;
    for (const QString &item : FromCommaText(fieldsText)) {
        const QString id = item.left(8);
        if (Field *field = dataSet.findField(id); field && field->isCalculated())
            field->setValue(item.mid(8, 255));
        else if (notes && id == QLatin1String("00000000"))
            notes->setValue(item.mid(8));
    }
}

void AddCalculatedColumns(TFCustomDataSet *dataSet, const QString &table)
{
    QList<std::pair<Field *, Compute>> columns;
    for (const CalcColumn &column : calcColumns())
        if (column.tables.contains(table)) {
            Field *field = dataSet->addField(column.name, column.type, FieldKind::Calculated);
            field->setDisplayLabel(column.label);
            ApplyConverter(field, column.converter);
            columns.push_back({field, column.compute});
        }
    auto values = std::make_shared<OpenValues>();
    chain(dataSet->beforeOpen, [table, values](DataSet &d) {
        addPersonName(d, table);
        readOpenValues(static_cast<const TFCustomDataSet &>(d), table, *values);
    });
    chain(dataSet->beforeRefresh, [table, values](DataSet &d) {
        if (d.isActive())
            readOpenValues(static_cast<const TFCustomDataSet &>(d), table, *values);
    });
    const auto nameSource = personNameSources().value(table);
    const bool withExtraFields = personNameSources().contains(table);
    dataSet->onCalcFields = [columns, values, nameSource, withExtraFields](DataSet &d) {
        if (!d.autoCalcFields())
            return;
        for (const auto &[field, compute] : columns)
            field->setValue(compute(d, *values));
        if (Field *name = d.findField(personNameColumn); name && name->isCalculated())
            name->setValue(fullNameOf(d, nameSource));
        if (withExtraFields)
            calcExtraFields(d);
    };
}
