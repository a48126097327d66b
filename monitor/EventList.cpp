/*
 * Keeps the monitor's list of events in an in-memory table of limited size, filled from live
 * records and from the journal in the database. One list of field descriptions creates the table's
 * data fields and also fixes the order in which both sources deliver their values, so a row
 * travels as a plain list of values. Journal rows first pass the operator's filters, which are
 * tested by putting the candidate into a second, filtered table and counting what remains. Single
 * events then go through showRow(), which replaces the oldest row once the table is full and
 * leaves the cursor on the new one. Texts such as dates, names and event titles are calculated
 * from the stored values.
 */
#include "EventList.h"

#include "RussianNumbers.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "PlanTexts.h"
#include "RussianNumbers.h"
#include "StartUp.h"

#include "FBStatement.h"
#include "FBTransaction.h"

#include <QScopeGuard>

using gardix::link::TEventData;

namespace {

// The data fields of TableVistor in the order an event record fills them.
struct FieldSpec
{
    // Serves twice: as the field's name in the table and, upper-cased, as the column read from
    // VEvents. A rename here must match the view.
    const char *name;
    FieldType type;
    // Length for the String fields; the other types leave it 0.
    int size;
    const char *label;
    // Takes the field's value out of a live record; journal rows go through journalValue()
    // instead, and the two must agree on what is null.
    std::function<QVariant(const TEventData &)> value;
};

// Turns a count of days since 30.12.1899, with the time as the fraction, into a date and time; 0
// means no date and gives null. Adding 0.5 before the cast rounds to the nearest millisecond. For
// example, 1.5 is 129600000 ms, which is noon on 31.12.1899.
QVariant moment(double value)
{
    if (value == 0)
        return {};
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(value * 86400000.0 + 0.5));
}

// The order is a contract: showRow() takes values 0, 1 and 2 as the key D, T, ID, and
// LoadRecentJournal() appends rows by position. A new field can go in after these three, provided
// VEvents has a column of that name.
const std::vector<FieldSpec> &fieldSpecs()
{
    using R = const TEventData &;
    // LKey and LKeyType are null when PKey is 0, so an event without a key shows an empty cell and
    // not key number 0.
    static const std::vector<FieldSpec> specs = {
        {"D", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.D)); }},
        {"T", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.T)); }},
        {"ID", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.ID)); }},
        {"PCard", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PCard)); }},
        {"PUser", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PUser)); }},
        {"PComputer", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PComputer)); }},
        {"Application", FieldType::SmallInt, 0, "", [](R r) { return QVariant(int(r.Application)); }},
        {"Event", FieldType::SmallInt, 0, "", [](R r) { return QVariant(int(r.Event)); }},
        {"Status", FieldType::SmallInt, 0, "", [](R r) { return QVariant(int(r.Status)); }},
        {"PObject", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PObject)); }},
        {"PKey", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PKey)); }},
        {"CommentType", FieldType::SmallInt, 0, "", [](R r) { return QVariant(int(r.CommentType)); }},
        {"Comment", FieldType::Memo, 0, "", [](R r) { return QVariant(r.Comment.text()); }},
        {"PAZoneIn", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PAZoneIn)); }},
        {"PAZoneOut", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PAZoneOut)); }},
        {"PVideo", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PVideo)); }},
        {"LUser", FieldType::String, 30, "Пользователь", [](R r) { return QVariant(r.LUser.text()); }},
        {"LComputer", FieldType::String, 30, "Компьютер", [](R r) { return QVariant(r.LComputer.text()); }},
        {"LObject", FieldType::String, 50, "Объект", [](R r) { return QVariant(r.LObject.text()); }},
        {"LKey", FieldType::Integer, 0, "№ Карты/пропуска",
         [](R r) { return r.PKey == 0 ? QVariant() : QVariant(int(r.LKey)); }},
        {"LKeyName", FieldType::String, 50, "Карта/пропуск", [](R r) { return QVariant(r.LKeyName.text()); }},
        {"LKeyType", FieldType::SmallInt, 0, "Формат",
         [](R r) { return r.PKey == 0 ? QVariant() : QVariant(int(r.LKeyType)); }},
        {"PCardType", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PCardType)); }},
        {"DFrom", FieldType::DateTime, 0, "с", [](R r) { return moment(r.DFrom); }},
        {"DTo", FieldType::DateTime, 0, "по", [](R r) { return moment(r.DTo); }},
        {"PALevel", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PALevel)); }},
        {"PGLevel", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PGLevel)); }},
        {"PMaket", FieldType::Integer, 0, "", [](R r) { return QVariant(int(r.PMaket)); }},
        {"LTabN", FieldType::Integer, 0, "Таб. №", [](R r) { return QVariant(int(r.LTabN)); }},
        {"LName1", FieldType::String, 25, "Фамилия", [](R r) { return QVariant(r.LName1.text()); }},
        {"LName2", FieldType::String, 15, "Имя", [](R r) { return QVariant(r.LName2.text()); }},
        {"LName3", FieldType::String, 30, "Отчество", [](R r) { return QVariant(r.LName3.text()); }},
        {"LGroup", FieldType::String, 50, "Группа", [](R r) { return QVariant(r.LGroup.text()); }},
        {"LFirm", FieldType::String, 50, "Фирма", [](R r) { return QVariant(r.LFirm.text()); }},
        {"LDepartment", FieldType::String, 50, "Подразделение", [](R r) { return QVariant(r.LDepartment.text()); }},
        {"LPost", FieldType::String, 100, "Должность", [](R r) { return QVariant(r.LPost.text()); }},
        {"DCreate", FieldType::DateTime, 0, "Дата создания", [](R r) { return moment(r.DCreate); }},
        {"DModify", FieldType::DateTime, 0, "Дата изменения", [](R r) { return moment(r.DModify); }},
        {"DPhoto", FieldType::DateTime, 0, "Дата фото", [](R r) { return moment(r.DPhoto); }},
        {"DSound", FieldType::DateTime, 0, "Дата звука", [](R r) { return moment(r.DSound); }},
        {"DFields", FieldType::DateTime, 0, "", [](R r) { return moment(r.DFields); }},
        {"DDivorce", FieldType::DateTime, 0, "Дата увольнения", [](R r) { return moment(r.DDivorce); }},
        {"WeightMin", FieldType::Integer, 0, "Вес минимальный", [](R r) { return QVariant(int(r.WeightMin)); }},
        {"WeightMax", FieldType::Integer, 0, "Вес максимальный", [](R r) { return QVariant(int(r.WeightMax)); }},
        {"LALevel", FieldType::String, 50, "Уровень доступа", [](R r) { return QVariant(r.LALevel.text()); }},
        {"LGLevel", FieldType::String, 50, "Уровень ОПС", [](R r) { return QVariant(r.LGLevel.text()); }},
        {"LMaket", FieldType::String, 30, "Макет", [](R r) { return QVariant(r.LMaket.text()); }},
        {"LAZoneIn", FieldType::String, 50, "Вход в", [](R r) { return QVariant(r.LAZoneIn.text()); }},
        {"LAZoneOut", FieldType::String, 50, "Выход из", [](R r) { return QVariant(r.LAZoneOut.text()); }},
    };
    return specs;
}

// The calculated fields: name, size and label.
struct CalcSpec
{
    const char *name;
    int size;
    const char *label;
};
// All are strings. The name sizes fit the name fields above: CFIO is 25 + 15 + 30 plus two
// separators, 72, and CFI is 25 + 15 plus one, 41. Widening a name field calls for widening these
// too.
const CalcSpec calcSpecs[] = {
    {"CDate", 10, "Дата"},          {"CTime", 8, "Время"},         {"CDateTime", 19, "Дата и время"},
    {"CApplication", 30, ""},       {"CEvent", 30, "Событие"},     {"CEventType", 30, "Категория"},
    {"CComment", 100, "Комментарий"}, {"CStatus", 30, ""},         {"CFIO", 72, "ФИО"},
    {"CFIpOp", 31, "ФИ.О."},        {"CFIOp", 44, "ФИО."},         {"CFI", 41, "ФИ"},
    {"CFIp", 28, "ФИ."},            {"CIO", 46, "ИО"},             {"CIOp", 18, "ИО."},
    {"CFields", 255, "Дополнительные поля"}, {"LCardType", 30, "Тип"}, {"Photo", 7, "Фото"},
};

// The name forms of surname n1, name n2 and patronymic n3, full or with initials.
using NameForm = QString (*)(const QString &, const QString &, const QString &);
// The last argument of FormatPersonName chooses full names or initials for the whole call. The
// forms without a surname move the name into the first place.
const std::pair<const char *, NameForm> nameForms[] = {
    {"CFIO", [](const QString &n1, const QString &n2, const QString &n3) { return FormatPersonName(n1, n2, n3, true); }},
    {"CFIpOp", [](const QString &n1, const QString &n2, const QString &n3) { return FormatPersonName(n1, n2, n3, false); }},
    {"CFIOp", [](const QString &n1, const QString &n2, const QString &n3) {
         // Here the name is full but the patronymic an initial, which one call cannot give.
         // Surname and name are joined first and then passed as if they were the surname, with the
         // name left empty.
         return FormatPersonName(FormatPersonName(n1, n2, {}, true), {}, n3, false);
     }},
    {"CFI", [](const QString &n1, const QString &n2, const QString &) { return FormatPersonName(n1, n2, {}, true); }},
    {"CFIp", [](const QString &n1, const QString &n2, const QString &) { return FormatPersonName(n1, n2, {}, false); }},
    {"CIO", [](const QString &, const QString &n2, const QString &n3) { return FormatPersonName(n2, n3, {}, true); }},
    {"CIOp", [](const QString &, const QString &n2, const QString &n3) { return FormatPersonName(n2, {}, n3, false); }},
};

// The events of the site's objects (the Common library's types from the
// hardware on: access, inputs and outputs, guard, commands); the system's and
// the operators' own events have no object to show.
bool isObjectEvent(int event)
{
    // Applied to journal rows only; ShowEvent() does not check a live record's type.
    constexpr int firstObjectEventType = 2;
    return GetEventTypeW(event) >= firstObjectEventType;
}

// A journal row's value for a field of the list: the same-named column; the
// key's number as the servers send it (its stored number with bit 31 flipped
// back), nothing about a key when there is none.
QVariant journalValue(const FBStatement &row, const QString &name)
{
    // Journal rows get this fixed ID in place of one from the database, so D and T are what tells
    // them apart in a key search.
    if (name == QLatin1String("ID"))
        return TEventList::JournalRowID;
    const bool noKey = row.isNull(QStringLiteral("PKEY")) || row.asInt(QStringLiteral("PKEY")) == 0;
    // The flip is done on the unsigned value: a stored -2147483643 is 0x80000005 and becomes key
    // 5.
    if (name == QLatin1String("LKey"))
        return noKey || row.isNull(QStringLiteral("LKEY"))
                   ? QVariant()
                   : QVariant(int(uint32_t(row.asInt(QStringLiteral("LKEY"))) ^ 0x80000000u));
    if (name == QLatin1String("LKeyType") && noKey)
        return QVariant();
    // A null column stays null in the list and does not turn into 0 or an empty text.
    const QString column = name.toUpper();
    if (row.isNull(column))
        return QVariant();
    // The memo is fetched as text explicitly; the other columns keep the type the statement gives
    // them.
    return name == QLatin1String("Comment") ? QVariant(row.asString(column)) : row.value(column);
}

// Nothing for 0, else the text of the number.
QString nonZeroText(const Field &field)
{
    return field.isNull() || field.asInteger() == 0 ? QString() : QString::number(field.asInteger());
}

} // namespace

// Creating the filter table also installs an empty set of filters, so Accepts() can be used before
// the first SetFilters().
TEventList::TEventList(QObject *parent) : QObject(parent)
{
    createTableVistor();
    createTableVistorFilter();
}

// Data fields are added first and in the order of fieldSpecs(), since appended rows are matched to
// them by position; the calculated ones follow.
void TEventList::createTableVistor()
{
    TableVistor.setObjectName(QStringLiteral("TableVistor"));
    TableVistor.setTag(-5);
    for (const FieldSpec &spec : fieldSpecs()) {
        Field *field = TableVistor.addField(spec.name, spec.type, FieldKind::Data, spec.size);
        field->setDisplayLabel(QString::fromUtf8(spec.label));
    }
    for (const CalcSpec &spec : calcSpecs)
        TableVistor.addField(spec.name, FieldType::String, FieldKind::Calculated, spec.size)
            ->setDisplayLabel(QString::fromUtf8(spec.label));
    // The number is kept in a signed field, so it is cast back to unsigned before formatting;
    // otherwise a key with bit 31 set would count as negative. LKeyType of the same row picks the
    // format.
    TableVistor.fieldByName("LKey")->onGetText = [](const Field &f) {
        return f.isNull() ? QString() : GetKeyText(uint32_t(f.asInteger()), f.dataSet()->fieldValue("LKeyType").toInt(), -1);
    };
    TableVistor.fieldByName("LTabN")->onGetText = nonZeroText;
    // A stored 12500 is shown as 12.5, and 0 as an empty cell.
    for (const char *name : {"WeightMin", "WeightMax"})
        TableVistor.fieldByName(name)->onGetText = [](const Field &f) {
            return f.asInteger() == 0 ? QString() : RussianNumber(f.asInteger() / 1000.0);
        };
    // The field exists to give the grid a column; its value is not set in TableVistorCalcFields()
    // and its text is kept empty.
    TableVistor.fieldByName("Photo")->onGetText = [](const Field &) { return QString(); };
    TableVistor.onCalcFields = [this](DataSet &table) { TableVistorCalcFields(table); };
    TableVistor.addIndex({QStringLiteral("TableVistorIndex1"), QStringLiteral("D;T;ID;PCard"), {}, true});
    TableVistor.addIndex({QStringLiteral("TableVistorIndex2"), QStringLiteral("PObject;D;T"), QStringLiteral("*"), false});
    TableVistor.createDataSet();
    // Rows now stand in order of day and time. showRow() relies on it twice: the first row is the
    // oldest one, and its key search uses the leading fields of this index.
    TableVistor.setIndexName(QStringLiteral("TableVistorIndex1"));
}

// Derives the calculated fields from the row's data fields, so a stored row needs no texts of its
// own and nothing here may write to a data field.
void TEventList::TableVistorCalcFields(DataSet &table)
{
    const QDateTime when = GetDateTime(table.fieldValue("D").toInt(), table.fieldValue("T").toInt());
    table.fieldByName("CDateTime")->setValue(when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    table.fieldByName("CDate")->setValue(when.date().toString(QStringLiteral("dd.MM.yyyy")));
    table.fieldByName("CTime")->setValue(when.time().toString(QStringLiteral("hh:mm:ss")));
    const int event = table.fieldValue("Event").toInt();
    table.fieldByName("CEvent")->setValue(GetEventNameW(event));
    int commentType = table.fieldValue("CommentType").toInt();
    table.fieldByName("CComment")->setValue(GetCommentText(event, commentType, table.fieldValue("Comment")));
    table.fieldByName("CEventType")->setValue(GetEventTypeName(CommonLibID(), GetEventTypeW(event)));
    table.fieldByName("CApplication")->setValue(GetAppNameW(table.fieldValue("Application").toInt(), 0));
    table.fieldByName("CStatus")->setValue(GetEventStatusName(CommonLibID(), table.fieldValue("Status").toInt()));
    const QString n1 = table.fieldValue("LName1").toString(), n2 = table.fieldValue("LName2").toString(),
                  n3 = table.fieldValue("LName3").toString();
    for (const auto &[name, form] : nameForms)
        table.fieldByName(name)->setValue(form(n1, n2, n3));
    // Without a key there is no card type to name, and the field is left unset.
    if (table.fieldValue("PKey").toInt() != 0)
        table.fieldByName("LCardType")->setValue(GetCardTypeName(table.fieldValue("PCardType").toInt()));
    // Runs last, when the other calculated fields are ready. The handler is optional; the grid's
    // one adds the owner's extra card fields and CFields.
    if (onCalcOwnerFields)
        onCalcOwnerFields(table);
}

// Builds the table that holds one candidate at a time. The order of its fields must match the list
// appended in Accepts().
void TEventList::createTableVistorFilter()
{
    TableVistorFilter.setObjectName(QStringLiteral("TableVistorFilter"));
    TableVistorFilter.setTag(-5);
    TableVistorFilter.addField("Event", FieldType::SmallInt);
    TableVistorFilter.addField("PObject", FieldType::Integer);
    TableVistorFilter.addField("CommentType", FieldType::SmallInt);
    TableVistorFilter.addField("PGroup", FieldType::Integer);
    TableVistorFilter.addField("PFirm", FieldType::Integer);
    TableVistorFilter.addField("PDepartment", FieldType::Integer);
    // The values are read from the row under test, not from the table's current one. Mind the
    // argument order: the comment type comes before the object here, unlike in Accepts().
    TableVistorFilter.onFilterRecord = [this](TClientDataSet &table, const Record &row) {
        const auto value = [&](const char *name) { return table.valueIn(*table.fieldByName(name), row).toInt(); };
        return m_filters.Accepts(value("Event"), value("CommentType"), value("PObject"));
    };
    TableVistorFilter.createDataSet();
    SetFilters({});
}

void TEventList::SetFilters(const TVistorFilters &filters)
{
    // Stored before the filter is switched on, because the record callback reads m_filters.
    m_filters = filters;
    QStringList parts{QStringLiteral("(not PObject is Null)")};
    for (const QString &part : {filters.CGroupFilter, filters.CFirmFilter})
        if (!part.isEmpty())
            parts << part;
    // The parts are joined by a bare "and" without blanks, so the group and firm filters must each
    // come in their own brackets, as the first part does.
    TableVistorFilter.setFilter(parts.join(QLatin1String("and")));
    TableVistorFilter.setFiltered(true);
}

bool TEventList::Accepts(const TEventData &record)
{
    return Accepts(record.Event, record.PObject, record.CommentType, record.PGroup, record.PFirm, record.PDepartment);
}

// Whatever the previous call left is emptied first, so the count is 1 when the candidate passes
// both the filter text and the callback, and 0 otherwise. Each call changes the shared table, so
// calls must not overlap.
bool TEventList::Accepts(int event, int pObject, int commentType, int pGroup, int pFirm, int pDepartment)
{
    TableVistorFilter.emptyDataSet();
    TableVistorFilter.appendRecord({event, pObject, commentType, pGroup, pFirm, pDepartment});
    return TableVistorFilter.recordCount() == 1;
}

// A journal row the list takes: an event of an object that passes the
// operator's filters; its values in field order, none when the list does
// not take it.
QVariantList TEventList::journalRowValues(const FBStatement &row)
{
    const int event = row.asInt(QStringLiteral("EVENT"));
    // A null object has to be caught here: Accepts() takes plain integers, and the filter's own
    // null test could no longer see it.
    if (row.isNull(QStringLiteral("POBJECT")) || !isObjectEvent(event))
        return {};
    const auto id = [&row](const char *column) { return row.asInt(QString::fromLatin1(column)); };
    if (!Accepts(event, id("POBJECT"), id("COMMENTTYPE"), id("PGROUP"), id("PFIRM"), id("PDEPARTMENT")))
        return {};
    QVariantList values;
    for (const FieldSpec &spec : fieldSpecs())
        values << journalValue(row, QString::fromLatin1(spec.name));
    return values;
}

// Fills the list from the latest days of the journal, keeping rows already in the table, which
// count towards Capacity.
void TEventList::LoadRecentJournal(FBDatabase &db, const QDate &today)
{
    const int last = GetDayNumber(today);
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    FBStatement row(&db, &transaction);
    // Newest first, so that when the table fills up it is the older events that are left out. The
    // table's index puts the rows back in time order.
    row.setSQL(QStringLiteral("SELECT * FROM VEvents E WHERE D>=? and D<=? %1 ORDER BY D DESC, T DESC")
                   .arg(EventsPlanText(QStringLiteral("E"), true)));
    // Both ends are included: with today as day 100 and a span of 3, days 97 to 100 are read, four
    // in all.
    row.setParam(0, last - RecentJournalDays);
    row.setParam(1, last);
    row.execute();
    TableVistor.disableControls();
    // The guard also runs when a read throws, so the grid is not left frozen; the cursor ends on
    // the latest event.
    const auto enable = qScopeGuard([this] {
        TableVistor.last();
        TableVistor.enableControls();
    });
    // Capacity is tested before the fetch, and a row refused by the filters takes up no place.
    while (TableVistor.recordCount() < Capacity && row.fetch())
        if (const QVariantList values = journalRowValues(row); !values.isEmpty())
            TableVistor.appendRecord(values);
    transaction.commit();
}

// Looks up one event by its exact day, time and computer and shows it. The result is false when
// there is no such row, when the list does not take it, or when showRow() fails; of several
// matches the first fetched is used.
bool TEventList::ShowJournalEvent(FBDatabase &db, const QDateTime &moment, int pComputer)
{
    QVariantList values;
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    FBStatement row(&db, &transaction);
    row.setSQL(QStringLiteral("SELECT * FROM VEvents E WHERE D=? and T=? and PCOMPUTER=?"));
    row.setParam(0, GetDayNumber(moment.date()));
    row.setParam(1, GetMilliseconds(moment.time()));
    row.setParam(2, pComputer);
    row.execute();
    if (row.fetch())
        values = journalRowValues(row);
    // The values are already copied, so the transaction ends before the table and its grid are
    // touched.
    transaction.commit();
    return !values.isEmpty() && showRow(values);
}

// No filter is applied, unlike for journal rows; a caller who wants the operator's filters has to
// ask Accepts() first.
bool TEventList::ShowEvent(const TEventData &record)
{
    QVariantList values;
    for (const FieldSpec &spec : fieldSpecs())
        values << spec.value(record);
    return showRow(values);
}

bool TEventList::showRow(const QVariantList &values)
{
    TClientDataSet &table = TableVistor;
    table.disableControls();
    try {
        // A full table reuses its oldest row, first in the index, instead of growing; all data
        // fields are overwritten below, so nothing of the old event's data stays.
        if (table.recordCount() >= Capacity) {
            table.first();
            table.edit();
        } else {
            table.append();
        }
        const auto &specs = fieldSpecs();
        for (size_t i = 0; i < specs.size(); ++i)
            table.fieldByName(specs[i].name)->setValue(values.at(qsizetype(i)));
        table.post();
    } catch (const std::exception &) {
        // Drops the half-written row, returns to the latest event and turns the controls back on
        // before reporting the failure.
        table.cancel();
        table.last();
        table.enableControls();
        return false;
    }
    // Posting sorts the row into its place by time, which for a late event is not the end, so it
    // is looked up by D, T and ID to make it current.
    const bool found = table.findKey({values.at(0), values.at(1), values.at(2)});
    if (!found)
        table.last();
    table.enableControls();
    return found;
}
