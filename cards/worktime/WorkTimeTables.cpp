/*
 * Builds the client datasets behind the work-time pages and turns stored values into what a grid
 * shows. The constructor creates the tables, defines their fields and handlers, and only then
 * creates the datasets; the Fill methods later empty and refill them. Records are appended by
 * position over the data fields alone, so the order of the data() calls and the value lists in
 * FillSelection must match. Calculated fields get values in onCalcFields and wording in onGetText,
 * which reads the operator's settings at that moment, so a changed setting needs no refill.
 */
#include "WorkTimeTables.h"

#include "CommDLL.h"
#include "CommonTime.h"
#include "WorkTimeReportDataSet.h"
#include "WorkTimeReportTables.h"

#include <QTime>

namespace {

// A field's tag marks the columns the empty-rows filter counts.
constexpr int tagDateTime = 1;

// An absent moment becomes a null variant; a present one is split into its day and its
// milliseconds and joined again as a date-time.
QVariant momentValue(std::optional<Moment> moment)
{
    if (!moment)
        return {};
    return GetDateTime(DayOf(*moment), int(TimeOfDay(*moment)));
}

// Durations are stored as a fraction of a day, so six hours, 21600000 ms, become 0.25. An absent
// duration stays null and does not turn into 0.
QVariant durationValue(std::optional<qint64> ms)
{
    return ms ? QVariant(double(*ms) / double(msPerDay)) : QVariant();
}

// Keeps the raw milliseconds, unlike durationValue, and leaves an absent value null so that a
// missing time differs from midnight.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant valueOf(const DataSet &table, const QString &field)
{
    return table.fieldByName(field)->value();
}

// String fields need a length, 100 here, and other types pass 0. A calculated field takes no place
// in the lists given to appendRecord.
Field *calc(TClientDataSet *table, const QString &name, FieldType type, const QString &label)
{
    Field *field = table->addField(name, type, FieldKind::Calculated, type == FieldType::String ? 100 : 0);
    field->setDisplayLabel(label);
    return field;
}

// The order in which these fields are added is the order of the values in appendRecord. Moving a
// call means moving the matching value in the Fill method too.
Field *data(TClientDataSet *table, const QString &name, FieldType type, const QString &label, bool visible = true)
{
    Field *field = table->addField(name, type, FieldKind::Data, type == FieldType::String ? 255 : 0);
    field->setDisplayLabel(label);
    field->setVisible(visible);
    return field;
}

QString timeText(const QVariant &moment)
{
    return moment.isNull() ? QString() : moment.toDateTime().time().toString(QStringLiteral("hh:mm"));
}

} // namespace

// Only a reference to params is kept, so the settings object must outlive the tables.
TWorkTimeTables::TWorkTimeTables(const TWorkTimeParams &params, QObject *parent) : QObject(parent), m_params(params)
{
    TableWTGraph = makeTable(QStringLiteral("TableWTGraph"));
    TableWorkTime = makeTable(QStringLiteral("TableWorkTime"));
    TableFILO = makeTable(QStringLiteral("TableFILO"));
    TableWTReport = makeTable(QStringLiteral("TableWTReport"));
    TableWTRDays = makeTable(QStringLiteral("TableWTRDays"));
    TableWTRWorkTime = makeTable(QStringLiteral("TableWTRWorkTime"));
    TableWTRDeclines = makeTable(QStringLiteral("TableWTRDeclines"));
    TableWTRFILO = makeTable(QStringLiteral("TableWTRFILO"));
    defineGraph();
    defineWorkTime();
    defineFILO();
    // The object names have to be set before this loop, because defineReport looks up its columns
    // by them.
    for (TClientDataSet *report : reportTables())
        defineReport(report);
    // Rows with a nonzero PCard pass at once; only those with PCard 0 are checked against the
    // chosen summary. The callback is read for each such record, so it can be set after
    // construction, and without it a default choice applies.
    TableWTRDeclines->onFilterRecord = [this](TClientDataSet &table, const Record &record) {
        if (table.valueIn(*table.fieldByName(QStringLiteral("PCard")), record).toInt() != 0)
            return true;
        const WTDeclineChoice choice = declineChoice ? declineChoice() : WTDeclineChoice{};
        return DeclineSummaryShown(choice, table.valueIn(*table.fieldByName(QStringLiteral("Filter")), record).toString());
    };
    // Each table is a child of this object, so the search finds them all. It runs after the define
    // methods because the datasets are created from the fields defined there.
    for (TClientDataSet *table : findChildren<TClientDataSet *>())
        table->createDataSet();
    TableWTRDeclines->setFiltered(true);
}

TClientDataSet *TWorkTimeTables::makeTable(const QString &name)
{
    // The parent owns the table and also makes it visible to findChildren, which the constructor
    // and table() depend on.
    auto *table = new TClientDataSet(this);
    table->setObjectName(name);
    return table;
}

QList<TClientDataSet *> TWorkTimeTables::reportTables() const
{
    return {TableWTReport, TableWTRDays, TableWTRWorkTime, TableWTRDeclines, TableWTRFILO};
}

TClientDataSet *TWorkTimeTables::table(const QString &name) const
{
    for (TClientDataSet *t : findChildren<TClientDataSet *>())
        if (t->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

bool TWorkTimeTables::IsDateTimeField(const Field *field)
{
    return field && field->tag() == tagDateTime;
}

void TWorkTimeTables::setDuration(Field *field)
{
    // The tag is what IsDateTimeField checks, so a duration counts as a time column although its
    // type is Float.
    field->setTag(tagDateTime);
    field->setAlignment(Qt::AlignRight);
    // FloatHour is read when the text is made, not when the field is defined.
    field->onGetText = [this](const Field &f) { return WorkTimeDurationText(f.value(), m_params.FloatHour); };
}

void TWorkTimeTables::addPersonName(TClientDataSet *table)
{
    calc(table, QStringLiteral("CFIO"), FieldType::String, QStringLiteral("ФИО"));
}

void TWorkTimeTables::addWeekDay(TClientDataSet *table)
{
    calc(table, QStringLiteral("CDay"), FieldType::String, QStringLiteral("День недели"));
}

// The two lists are paired by position, and each calculated field takes the label of its day
// field. The day fields must therefore exist already, and dayFields may not be shorter than
// calcNames.
void TWorkTimeTables::addDayTexts(TClientDataSet *table, const QStringList &calcNames, const QStringList &dayFields)
{
    for (qsizetype i = 0; i < calcNames.size(); ++i)
        calc(table, calcNames[i], FieldType::String, table->findField(dayFields[i])->displayLabel());
}

// Date, time and date-and-time of an arrival (departure): always made from
// the day and the milliseconds; a missing time is told in words.
void TWorkTimeTables::addPresence(TClientDataSet *table, bool arrival)
{
    const QString side = arrival ? QStringLiteral("In") : QStringLiteral("Out");
    const struct
    {
        const char *prefix;
        PresenceColumn column;
        const char *label[2]; // departure, arrival
    } columns[] = {{"CDate", PresenceColumn::Date, {"Дата ухода", "Дата прихода"}},
                   {"CTime", PresenceColumn::Time, {"Время ухода", "Время прихода"}},
                   {"CDateTime", PresenceColumn::DateAndTime, {"Уход", "Приход"}}};
    for (const auto &[prefix, column, labels] : columns) {
        // The bool serves as index: false picks the departure label, true the arrival label.
        Field *field = calc(table, QString::fromLatin1(prefix) + side, FieldType::DateTime, QString::fromUtf8(labels[arrival]));
        field->setTag(tagDateTime);
        field->onGetText = [side, column, arrival](const Field &f) {
            if (f.isNull())
                return QString();
            const QDateTime moment = f.asDateTime();
            const QString date = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
            const QString time = moment.time().toString(QStringLiteral("hh:mm:ss"));
            const QString own = column == PresenceColumn::Date   ? date
                                : column == PresenceColumn::Time ? time
                                                                 : date + QLatin1Char(' ') + time;
            // The calculated moment holds 00:00:00 when the time is null, so the raw time field is
            // asked. Only that tells an unknown time from a real midnight.
            const bool missing = f.dataSet()->fieldByName(QStringLiteral("Time") + side)->isNull();
            return PresenceText(column, own, date, missing, arrival);
        };
    }
}

void TWorkTimeTables::setFILOTimes(TClientDataSet *table, bool onlyAboveZero)
{
    for (const bool arrival : {true, false}) {
        Field *field = table->fieldByName(arrival ? QStringLiteral("TimeIn") : QStringLiteral("TimeOut"));
        field->setTag(tagDateTime);
        field->onGetText = [this, arrival, onlyAboveZero](const Field &f) {
            const QVariant day = f.dataSet()->fieldByName(QStringLiteral("D"))->value();
            // In TableFILO a day that is not null is enough. The report table passes
            // onlyAboveZero, so there a D of 0 or below counts as no day too.
            const bool hasDay = !day.isNull() && (!onlyAboveZero || day.toInt() > 0);
            return FILOTimeText(hasDay, f.value(), arrival,
                                arrival ? m_params.NullInByWGFromFIFO : m_params.NullOutByWGToFIFO);
        };
    }
}

void TWorkTimeTables::defineGraph()
{
    TClientDataSet *t = TableWTGraph;
    data(t, "D", FieldType::Integer, "Дата")->onGetText = [](const Field &f) { return WorkTimeDayText(f.value()); };
    addWeekDay(t);
    data(t, "LWGraph", FieldType::String, "Рабочий график");
    data(t, "WGFrom", FieldType::Integer, "График с")->onGetText = [](const Field &f) {
        return WorkTimeDayText(f.value());
    };
    for (const auto &[name, label] : {std::pair{"TFrom", "Начало"}, {"TTo", "Окончание"}, {"TDinFrom", "Перерыв с"},
                                      {"TDinTo", "Перерыв по"}}) {
        // These four are hidden and feed the CSmena and CDin texts; the tag still marks them as
        // time columns.
        Field *time = data(t, name, FieldType::DateTime, label, false);
        time->setTag(tagDateTime);
    }
    calc(t, "CSmena", FieldType::String, "Смена");
    calc(t, "CDin", FieldType::String, "Перерыв");
    data(t, "LDType", FieldType::String, "Отклонение");
    data(t, "ChCode", FieldType::String, "Код");
    for (const char *hidden : {"PWGraph", "PCard", "DFrom", "DTo", "DType", "Color"})
        data(t, hidden, FieldType::Integer, hidden, false);
    calc(t, "CDFrom", FieldType::String, "Начало отклонения");
    calc(t, "CDTo", FieldType::String, "Окончание отклонения");
    // No shift on a day whose start is its end: its shift and break show nothing.
    const auto shift = [](const Field &f, const char *from, const char *to) {
        const DataSet &d = *f.dataSet();
        const QVariant start = valueOf(d, "TFrom");
        // Both the shift and the break column test the shift's own times. Two null times are equal
        // as well, so a day without a plan also shows nothing. A shift from 08:00 to 17:00 shows
        // "08:00 - 17:00".
        if (start == valueOf(d, "TTo"))
            return QString();
        return QStringLiteral("%1 - %2").arg(timeText(valueOf(d, from)), timeText(valueOf(d, to)));
    };
    t->fieldByName("CSmena")->onGetText = [shift](const Field &f) { return shift(f, "TFrom", "TTo"); };
    t->fieldByName("CDin")->onGetText = [shift](const Field &f) { return shift(f, "TDinFrom", "TDinTo"); };
    t->onCalcFields = [](DataSet &d) {
        // With automatic calculation switched off the handler leaves the calculated fields as they
        // are.
        if (!d.autoCalcFields())
            return;
        d.fieldByName("CDay")->setValue(WorkTimeWeekDay(valueOf(d, "D")));
        for (const auto &[target, source] : {std::pair{"CDFrom", "DFrom"}, {"CDTo", "DTo"}}) {
            // FillSelection stores a 0 day as null, and null is passed on here, so a row without a
            // decline period shows empty texts.
            const QVariant day = valueOf(d, source);
            d.fieldByName(target)->setValue(day.isNull() ? QVariant() : QVariant(WorkTimeDayText(day)));
        }
    };
}

void TWorkTimeTables::defineWorkTime()
{
    TClientDataSet *t = TableWorkTime;
    // The raw day and milliseconds stay hidden; the visible columns are built from them, and
    // addPresence looks at TimeIn and TimeOut to detect a missing time.
    for (const char *hidden : {"DateIn", "TimeIn", "DateOut", "TimeOut"})
        data(t, hidden, FieldType::Integer, hidden, false);
    addPresence(t, true);
    addPresence(t, false);
    setDuration(data(t, "WorkTime", FieldType::Float, "Рабочее время"));
    t->onCalcFields = [](DataSet &d) {
        if (!d.autoCalcFields())
            return;
        for (const QString side : {"In", "Out"}) {
            // A null time reads as 0 and puts the moment at midnight. The three columns of a side
            // get the same moment and differ only in the text that addPresence gives them.
            const QDateTime moment = GetDateTime(valueOf(d, "Date" + side).toInt(), valueOf(d, "Time" + side).toInt());
            for (const QString prefix : {"CDate", "CTime", "CDateTime"})
                d.fieldByName(prefix + side)->setValue(moment);
        }
    };
}

void TWorkTimeTables::defineFILO()
{
    TClientDataSet *t = TableFILO;
    data(t, "D", FieldType::Integer, "Дата")->onGetText = [](const Field &f) { return WorkTimeDayText(f.value()); };
    addWeekDay(t);
    data(t, "TimeIn", FieldType::DateTime, "Первый приход");
    data(t, "TimeOut", FieldType::DateTime, "Последний уход");
    // This call looks up TimeIn and TimeOut by name, so both must be added first.
    setFILOTimes(t, false);
    setDuration(data(t, "WorkTime", FieldType::Float, "Рабочее время"));
    setDuration(data(t, "LInT", FieldType::Float, "Опоздание"));
    setDuration(data(t, "EOutT", FieldType::Float, "Ранний уход"));
    t->onCalcFields = [](DataSet &d) {
        if (d.autoCalcFields())
            d.fieldByName("CDay")->setValue(WorkTimeWeekDay(valueOf(d, "D")));
    };
}

void TWorkTimeTables::defineReport(TClientDataSet *t)
{
    static const QStringList hidden = {"ID",     "PCard", "PGroup",  "PFirm",  "PDepartment", "PPost", "PWGraph",
                                       "LName1", "LName2", "LName3", "DType", "Filter",      "DateIn", "TimeIn",
                                       "DateOut", "TimeOut", "DFrom", "DTo"};
    // An empty report is enough here, since only its column descriptions are used. FillReport
    // reads its values in the order of columns() as well, which keeps fields and values aligned.
    WorkTimeReportTables none;
    for (const WTRColumn &column : none.columns(t->objectName())) {
        // TimeIn and TimeOut are in the hidden list because the presence report shows calculated
        // columns instead. TableWTRFILO shows the two fields themselves, hence the exception.
        const bool shown = !hidden.contains(column.name)
                           || (column.name.startsWith(QLatin1String("Time")) && t == TableWTRFILO);
        Field *field = data(t, column.name, WTRFieldType(column.kind), column.label, shown);
        if (column.kind == WTRColumn::Duration)
            setDuration(field);
        else if (column.kind == WTRColumn::Moment || column.kind == WTRColumn::TimeOfDay)
            field->setTag(tagDateTime);
        else if (column.kind == WTRColumn::Day && (column.name == QLatin1String("D")))
            field->onGetText = [](const Field &f) { return WorkTimeDayText(f.value()); };
        if (column.name == QLatin1String("LTabN"))
            field->onGetText = [](const Field &f) { return PersonnelNumberText(f.value()); };
        // CFIO is added directly behind LTabN, and CDay below directly behind D, so their place
        // among the fields follows the report's columns.
        if (column.name == QLatin1String("LTabN"))
            addPersonName(t);
        if (column.name == QLatin1String("D"))
            addWeekDay(t);
    }
    if (t == TableWTRWorkTime) {
        addPresence(t, true);
        addPresence(t, false);
    }
    // DFrom and DTo exist only after the column loop, and addDayTexts needs their labels.
    if (t == TableWTRDeclines)
        addDayTexts(t, {"CDFrom", "CDTo"}, {"DFrom", "DTo"});
    if (t == TableWTRFILO)
        setFILOTimes(t, true);
    // The handler runs long after this method returns, so the two answers are captured by value.
    const bool workTime = t == TableWTRWorkTime, declines = t == TableWTRDeclines;
    t->onCalcFields = [workTime, declines](DataSet &d) {
        if (!d.autoCalcFields())
            return;
        d.fieldByName("CFIO")->setValue(FormatPersonName(valueOf(d, "LName1").toString(), valueOf(d, "LName2").toString(),
                                                         valueOf(d, "LName3").toString(), true));
        // Not every report has to have a D column; without one CDay was never added and findField
        // returns null.
        if (Field *day = d.findField("CDay"))
            day->setValue(WorkTimeWeekDay(valueOf(d, "D")));
        if (workTime)
            // The person's total row has no arrival: its moments stay empty.
            for (const QString side : {"In", "Out"}) {
                const QVariant date = valueOf(d, "Date" + side);
                const QVariant moment = date.isNull() ? QVariant()
                                                      : QVariant(GetDateTime(date.toInt(), valueOf(d, "Time" + side).toInt()));
                for (const QString prefix : {"CDate", "CTime", "CDateTime"})
                    d.fieldByName(prefix + side)->setValue(moment);
            }
        if (declines)
            for (const auto &[target, source] : {std::pair{"CDFrom", "DFrom"}, {"CDTo", "DTo"}}) {
                const QVariant day = valueOf(d, source);
                d.fieldByName(target)->setValue(day.isNull() ? QVariant() : QVariant(WorkTimeDayText(day)));
            }
    };
}

void TWorkTimeTables::FillSelection(const WorkTimeSelection &selection)
{
    TableWTGraph->emptyDataSet();
    for (const WTGraphRow &r : selection.graph) {
        // A WGFrom of 0 makes the four plan times null. Otherwise zero times would appear as a
        // shift at 00:00.
        const bool timed = r.WGFrom != 0;
        const auto plan = [timed](Moment m) { return timed ? momentValue(m) : QVariant(); };
        const auto zeroNull = [](int v) { return v == 0 ? QVariant() : QVariant(v); };
        // The values follow the data fields of defineGraph, from D to Color. CDay, CSmena, CDin,
        // CDFrom and CDTo lie between them there but have no value here.
        TableWTGraph->appendRecord({r.D, r.LWGraph, zeroNull(r.WGFrom), plan(r.Plan.TFrom), plan(r.Plan.TTo),
                                    plan(r.Plan.TDinFrom), plan(r.Plan.TDinTo), r.LDType, r.ChCode, r.PWGraph, r.PCard,
                                    zeroNull(r.DFrom), zeroNull(r.DTo), r.DType, r.Color});
    }
    TableWorkTime->emptyDataSet();
    // Times go in as raw milliseconds, as the Integer fields expect, while the first and last
    // times of TableFILO below go in as full moments.
    for (const WorkTimeRow &r : selection.workTime)
        TableWorkTime->appendRecord({r.DateIn, optionalValue(r.TimeIn), r.DateOut, optionalValue(r.TimeOut),
                                     double(r.WorkTime) / double(msPerDay)});
    TableFILO->emptyDataSet();
    for (const FILORow &r : selection.filo)
        TableFILO->appendRecord({r.D, momentValue(r.TimeIn), momentValue(r.TimeOut), durationValue(r.WorkTime),
                                 durationValue(r.LInT), durationValue(r.EOutT)});
    // Filling ends with the cursor on the first row of each table.
    for (TClientDataSet *t : {TableWTGraph, TableWorkTime, TableFILO})
        t->first();
}

// The tables' previous rows are dropped first, so nothing of an earlier run remains. Each value is
// converted by the kind of its column, the same kind that chose the field type in defineReport.
void TWorkTimeTables::FillReport(const WorkTimeReportTables &report)
{
    for (TClientDataSet *t : reportTables()) {
        t->emptyDataSet();
        const std::vector<WTRColumn> columns = report.columns(t->objectName());
        const size_t rows = report.rowCount(t->objectName());
        for (size_t row = 0; row < rows; ++row) {
            QVariantList values;
            values.reserve(qsizetype(columns.size()));
            for (int c = 0; c < int(columns.size()); ++c)
                values << WTRFieldValue(columns[size_t(c)].kind, report.value(t->objectName(), row, c));
            t->appendRecord(values);
        }
        t->first();
    }
}

void TWorkTimeTables::EmptyReport()
{
    for (TClientDataSet *t : reportTables())
        t->emptyDataSet();
}

void TWorkTimeTables::RefilterDeclines()
{
    // Filtering has been on since the constructor; setting it once more is meant to have
    // onFilterRecord asked again with the new choice.
    TableWTRDeclines->setFiltered(true);
}

std::optional<QColor> TWorkTimeTables::RowBackground(const TClientDataSet *table, const Record &record) const
{
    const auto value = [&](const char *name) {
        const Field *field = table->findField(QString::fromLatin1(name));
        // A table without the named field gives a null value, which toInt reads as 0.
        return field ? table->valueIn(*field, record) : QVariant();
    };
    std::optional<int> color;
    // The report tables differ in the day they pass along: D, DateIn or DFrom, and none for
    // TableWTReport. TableWorkTime and TableFILO match no branch, so they get no colour of their
    // own.
    if (table == TableWTGraph)
        color = OwnRowColor(value("Color").toInt(), 0);
    else if (table == TableWTReport)
        color = ReportRowColor(value("PCard").toInt(), value("PDepartment").toInt(), {}, false);
    else if (table == TableWTRDays || table == TableWTRFILO)
        color = ReportRowColor(value("PCard").toInt(), value("PDepartment").toInt(), value("D"), true);
    else if (table == TableWTRWorkTime)
        color = ReportRowColor(value("PCard").toInt(), value("PDepartment").toInt(), value("DateIn"), true);
    else if (table == TableWTRDeclines)
        color = ReportRowColor(value("PCard").toInt(), value("PDepartment").toInt(), value("DFrom"), true);
    if (!color)
        return std::nullopt;
    return StoredColor(*color);
}

bool TWorkTimeTables::RowBold(const TClientDataSet *table, const Record &record) const
{
    // The table is compared first, so PCard is looked up only in TableWTGraph, which has that
    // field. Its rows with PCard 0 are bold.
    return table == TableWTGraph && table->valueIn(*table->fieldByName(QStringLiteral("PCard")), record).toInt() == 0;
}
