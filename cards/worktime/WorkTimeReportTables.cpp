/*
 * Holds the column lists of the five report tables and reads their cells by table name, row and
 * column. A cell request passes from value(), which checks the bounds and maps the row through the
 * sort order, to rawValue, which looks in the row itself and falls back on the columns of the
 * row's person. applyIndex ranks the persons by the keys that indexName asks for and builds one
 * order per table, leaving the stored rows where they are. It has to run again after rows are
 * added, as an order of the wrong size is ignored.
 */
#include "WorkTimeReportTables.h"

#include <QCollator>

#include <algorithm>

namespace {

// The values are positions in tableNames() and m_order, so all three must keep the same sequence.
enum TableId { Report, Days, WorkTime, Declines, FILO };

// A null C means that the category has no count column. This has to agree with HasCountColumn,
// which decides whether a count is stored at all.
struct CategoryNames
{
    int category;
    const char *T, *C, *pair, *label, *countLabel;
};

// The value columns of each category: time, count, the day table's pair
// prefix and the labels of the time and the count column.
const CategoryNames categories[] = {
    {0, "WorkTime", nullptr, "WorkTime", "Отработанное время", nullptr},
    {1, "UpWorkT", "UpWorkC", "UpWork", "Сум. время переработок", "Кол-во переработок"},
    {2, "LInT", "LInC", "LIn", "Сум. время опозд.", "Кол-во опозд."},
    {3, "LInTFrom", "LInCFrom", "LInTFrom", "Опозд. к нач. работы", "Кол-во опозд. к нач. работы"},
    {4, "LInTDinTo", "LInCDinTo", "LInDin", "Опозд. с перерывов", "Кол-во опозд. с перерывов"},
    {5, "EOutT", "EOutC", "EOut", "Сум. время ран. уход.", "Кол-во ран. уход."},
    {6, "EOutTTo", "EOutCTo", "EOutTTo", "Ран. уход с работы", "Кол-во ран. уход. с работы"},
    {7, "EOutTDinFrom", "EOutCDinFrom", "EOutDin", "Ран. уход на перерыв", "Кол-во ран. уход. на перерыв"},
    {8, "EInT", "EInC", "EIn", "Сум. время ран. прих.", "Кол-во ран. прих."},
    {9, "EInTFrom", "EInCFrom", "EInTFrom", "Ран. прих. на работу", "Кол-во ран. прих. на работу"},
    {10, "EInTDinTo", "EInCDinTo", "EInDin", "Ран. прих. с перерыва", "Кол-во ран. прих. с перерыва"},
    {11, "LOutT", "LOutC", "LOut", "Сум. время позд. уход.", "Кол-во позд. уход."},
    {12, "LOutTTo", "LOutCTo", "LOutTTo", "Позд. уход с работы", "Кол-во позд. уход. с работы"},
    {13, "LOutTDinFrom", "LOutCDinFrom", "LOutDin", "Позд. уход на перерыв", "Кол-во позд. уход. на перерыв"},
    {14, "AbsentT", "AbsentC", "Absent", "Сум. время отсут.", "Кол-во отсут."},
    {15, "AbsentTFrom", "AbsentCFrom", "AbsentTFrom", "Отсут. на работе", "Кол-во отсут. на работе"},
    {16, "LAbsentT", "LAbsentC", "LAbsent", "Сум. время прогулов", "Кол-во прогулов"},
    {17, "LAbsentTFrom", "LAbsentCFrom", "LAbsentTFrom", "Прогулы работы", "Кол-во прогулов работы"},
    {18, "LAbsentTLA", "LAbsentCLA", "LAbsentLA", "Прогулы по длит. отсутствию", "Кол-во прогулов по длит. отсут."},
    {19, "Evening", nullptr, "Evening", "Вечерние часы", nullptr},
    {22, "Night", nullptr, "Night", "Ночные часы", nullptr},
};

// Starts every table. The names after ID must be ones personValue knows, or the cells stay empty.
// The flag changes only the label of LWGraph, because a decline row can show the decline's graph
// instead of the person's.
std::vector<WTRColumn> personColumns(bool declines)
{
    return {{"ID", WTRColumn::Integer, " "}, {"PCard", WTRColumn::Integer, " "}, {"PGroup", WTRColumn::Integer, " "},
            {"PFirm", WTRColumn::Integer, " "}, {"PDepartment", WTRColumn::Integer, " "}, {"PPost", WTRColumn::Integer, " "},
            {"PWGraph", WTRColumn::Integer, " "}, {"LTabN", WTRColumn::Integer, "Таб. №"},
            {"LName1", WTRColumn::Text, "Фамилия"}, {"LName2", WTRColumn::Text, "Имя"}, {"LName3", WTRColumn::Text, "Отчество"},
            {"LGroup", WTRColumn::Text, "Группа"}, {"LFirm", WTRColumn::Text, "Фирма"},
            {"LDepartment", WTRColumn::Text, "Отдел"}, {"LPost", WTRColumn::Text, "Должность"},
            {"LWGraph", WTRColumn::Text, declines ? "По графику" : "Рабочий график"}};
}

// Adds the time and count columns of all categories first and, for the day table, the start and
// stop columns in a second pass. Category 2 gives LInT and LInC, and later LInIn and LInOut;
// category 0 has no count and gives only WorkTime in the first pass.
void addCategoryColumns(std::vector<WTRColumn> &columns, bool days)
{
    for (const CategoryNames &c : categories) {
        QString label = QString::fromUtf8(c.label);
        if (days && c.category == wtEvening)
            label = QStringLiteral("Сумма вечерних часов");
        if (days && c.category == wtNight)
            label = QStringLiteral("Сумма ночных часов");
        columns.push_back({c.T, WTRColumn::Duration, label});
        if (c.C)
            columns.push_back({c.C, WTRColumn::Count, QString::fromUtf8(c.countLabel)});
    }
    if (days)
        for (const CategoryNames &c : categories) {
            columns.push_back({QString::fromLatin1(c.pair) + "In", WTRColumn::TimeOfDay, "С"});
            columns.push_back({QString::fromLatin1(c.pair) + "Out", WTRColumn::TimeOfDay, "По"});
        }
}

// Finds the category a column belongs to and sets part to 0 for time, 1 for count, 2 for start and
// 3 for stop. Some prefixes equal the time column's name, such as LInTFrom, and only the added In
// or Out tells them apart. When nothing matches, part is left as it was.
const CategoryNames *categoryOfColumn(const QString &column, int *part)
{
    for (const CategoryNames &c : categories) {
        if (column == QLatin1String(c.T)) { *part = 0; return &c; }
        if (c.C && column == QLatin1String(c.C)) { *part = 1; return &c; }
        if (column == QLatin1String(c.pair) + "In") { *part = 2; return &c; }
        if (column == QLatin1String(c.pair) + "Out") { *part = 3; return &c; }
    }
    return nullptr;
}

QVariant personValue(const WTRPersonColumns &p, const QString &column)
{
    // The case numbers below are positions in this list, so a name may be added only at the end or
    // with the cases renumbered. An unknown name gives -1 and an empty value.
    static const QStringList names = {"PCard", "PGroup", "PFirm", "PDepartment", "PPost", "PWGraph", "LTabN", "LName1",
                                      "LName2", "LName3", "LGroup", "LFirm", "LDepartment", "LPost", "LWGraph"};
    switch (names.indexOf(column)) {
    case 0: return p.PCard;
    case 1: return p.PGroup;
    case 2: return p.PFirm;
    case 3: return p.PDepartment;
    case 4: return p.PPost;
    case 5: return p.PWGraph;
    case 6: return p.LTabN;
    case 7: return p.LName1;
    case 8: return p.LName2;
    case 9: return p.LName3;
    case 10: return p.LGroup;
    case 11: return p.LFirm;
    case 12: return p.LDepartment;
    case 13: return p.LPost;
    case 14: return p.LWGraph;
    default: return {};
    }
}

// An empty optional becomes a null QVariant, so the cell shows as empty and not as zero.
template <typename T> QVariant optional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant categoryValue(const WTRValue *value, int part)
{
    if (!value)
        return {};
    switch (part) {
    case 0: return value->T;
    case 1: return value->C;
    // Zero is midnight and a real time; only negative values, as in the total rows, mean that
    // there is none.
    case 2: return value->In >= 0 ? QVariant(value->In) : QVariant();
    default: return value->Out >= 0 ? QVariant(value->Out) : QVariant();
    }
}

} // namespace

bool IsReportCategory(int category)
{
    // Categories 20 and 21 are left out, as they have no entry in the list of columns.
    return (category >= 0 && category <= 19) || category == wtNight;
}

bool HasCountColumn(int category)
{
    // These three categories carry time only, and addDayValue stores a count of 0 for them.
    return IsReportCategory(category) && category != wtWorkTime && category != wtEvening && category != wtNight;
}

WTRValue *WTRDayRow::find(int category)
{
    for (WTRValue &value : values)
        if (value.Category == category)
            return &value;
    return nullptr;
}

// Casting const away is harmless here, because the other overload only reads the row before
// returning the pointer.
const WTRValue *WTRDayRow::find(int category) const
{
    return const_cast<WTRDayRow *>(this)->find(category);
}

// Assigning a new object drops the sort orders and the index name along with the rows.
void WorkTimeReportTables::clear()
{
    *this = WorkTimeReportTables();
}

const QStringList &WorkTimeReportTables::tableNames()
{
    static const QStringList names = {"TableWTReport", "TableWTRDays", "TableWTRWorkTime", "TableWTRDeclines", "TableWTRFILO"};
    return names;
}

const std::vector<WTRColumn> &WorkTimeReportTables::columnsOf(int table)
{
    // The lists are built once, at the first call. The sixth stays empty and answers for an
    // unknown table, whose index is -1.
    static const std::array<std::vector<WTRColumn>, 6> all = [] {
        std::array<std::vector<WTRColumn>, 6> tables; // the last: no such table
        for (int id = 0; id < 5; ++id)
            tables[size_t(id)] = tableColumns(id);
        return tables;
    }();
    return all[table >= 0 && table < 5 ? size_t(table) : 5];
}

std::vector<WTRColumn> WorkTimeReportTables::columns(const QString &table) const
{
    return columnsOf(int(tableNames().indexOf(table)));
}

// Each name pushed here must also be handled by rawValue; one that it does not know falls through
// to personValue and reads as empty.
std::vector<WTRColumn> WorkTimeReportTables::tableColumns(int id)
{
    std::vector<WTRColumn> columns = personColumns(id == Declines);
    switch (id) {
    case Report: addCategoryColumns(columns, false); break;
    case Days:
        columns.push_back({"D", WTRColumn::Day, "Дата"});
        addCategoryColumns(columns, true);
        break;
    case WorkTime:
        columns.insert(columns.end(), {{"DateIn", WTRColumn::Day, "Дата и время прихода"}, {"TimeIn", WTRColumn::Milliseconds, " "},
                                       {"DateOut", WTRColumn::Day, "Дата и время ухода"}, {"TimeOut", WTRColumn::Milliseconds, " "},
                                       {"WorkTime", WTRColumn::Duration, "Рабочее время"}});
        break;
    case Declines:
        columns.insert(columns.end(), {{"DFrom", WTRColumn::Day, "Начало"}, {"DTo", WTRColumn::Day, "Окончание"},
                                       {"DType", WTRColumn::Integer, " "}, {"LDType", WTRColumn::Text, "Отклонение"},
                                       {"DigCode", WTRColumn::Integer, "Цифровое обозн."}, {"ChCode", WTRColumn::Text, "Обозн."},
                                       {"OtrabotanoZa", WTRColumn::Integer, "Входит в отработано"},
                                       {"PoPrichinam", WTRColumn::Integer, "Неявки по причинам"}, {"Filter", WTRColumn::Text, " "}});
        break;
    case FILO:
        columns.insert(columns.end(), {{"D", WTRColumn::Day, "Дата"}, {"TimeIn", WTRColumn::Moment, "Первый приход"},
                                       {"TimeOut", WTRColumn::Moment, "Последний уход"}, {"WorkTime", WTRColumn::Duration, "Рабочее время"},
                                       {"LInT", WTRColumn::Duration, "Опоздание"}, {"EOutT", WTRColumn::Duration, "Ранний уход"}});
        break;
    default: return {};
    }
    return columns;
}

size_t WorkTimeReportTables::rowCount(const QString &table) const
{
    switch (tableNames().indexOf(table)) {
    case Report: return report.size();
    case Days: return days.size();
    case WorkTime: return workTime.size();
    case Declines: return declines.size();
    case FILO: return filo.size();
    default: return 0;
    }
}

QVariant WorkTimeReportTables::value(const QString &table, size_t row, int column) const
{
    const int id = int(tableNames().indexOf(table));
    const std::vector<WTRColumn> &all = columnsOf(id);
    // A request outside the table returns an empty value, and the unsigned index casts below rely
    // on this check.
    if (id < 0 || column < 0 || size_t(column) >= all.size() || row >= rowCount(table))
        return {};
    // The order maps a shown row to a stored one. Until applyIndex has run for the present number
    // of rows the sizes differ, and rows are read as they were stored.
    const size_t at = m_order[size_t(id)].size() == rowCount(table) ? m_order[size_t(id)][row] : row;
    return rawValue(id, at, all[size_t(column)].name);
}

QVariant WorkTimeReportTables::rawValue(int table, size_t row, const QString &column) const
{
    // The row is already the stored position here, so ID tells the order of insertion: the third
    // row stored has ID 3 wherever sorting puts it.
    if (column == QLatin1String("ID"))
        return qint64(row + 1);
    // The person is looked up ahead of the table's own columns, because columns not answered there
    // fall through to the person's at the end.
    int person = 0;
    switch (table) {
    case Report: person = report[row].person; break;
    case Days: person = days[row].person; break;
    case WorkTime: person = workTime[row].person; break;
    case Declines: person = declines[row].person; break;
    default: person = filo[row].person; break;
    }
    int part = 0;
    // The category counts only for the first two tables. The other tables reuse names such as
    // WorkTime and LInT for fields of their own and test for them by name.
    const CategoryNames *category = categoryOfColumn(column, &part);
    switch (table) {
    case Report:
        // The person's row has sums but no start or stop, so parts 2 and 3 are not answered here.
        if (category && part < 2) {
            const auto &value = report[row].values[size_t(category->category)];
            return categoryValue(value ? &*value : nullptr, part);
        }
        break;
    case Days:
        if (column == QLatin1String("D"))
            return days[row].D;
        // A category that the day row does not hold gives a null pointer and so an empty cell.
        if (category)
            return categoryValue(days[row].find(category->category), part);
        break;
    case WorkTime: {
        const WTRWorkTimeRow &r = workTime[row];
        if (column == QLatin1String("DateIn")) return optional(r.DateIn);
        if (column == QLatin1String("TimeIn")) return optional(r.TimeIn);
        if (column == QLatin1String("DateOut")) return optional(r.DateOut);
        if (column == QLatin1String("TimeOut")) return optional(r.TimeOut);
        if (column == QLatin1String("WorkTime")) return r.WorkTime;
        break;
    }
    case Declines: {
        const WTRDeclineRow &r = declines[row];
        // The decline's graph goes before the person's; when it is empty, the test fails and the
        // person's graph is returned at the end.
        if (column == QLatin1String("PWGraph") && r.PWGraph) return *r.PWGraph;
        if (column == QLatin1String("LWGraph") && r.LWGraph) return *r.LWGraph;
        if (column == QLatin1String("DFrom")) return optional(r.DFrom);
        if (column == QLatin1String("DTo")) return optional(r.DTo);
        if (column == QLatin1String("DType")) return optional(r.DType);
        if (column == QLatin1String("LDType")) return optional(r.LDType);
        if (column == QLatin1String("DigCode")) return optional(r.DigCode);
        if (column == QLatin1String("ChCode")) return optional(r.ChCode);
        if (column == QLatin1String("OtrabotanoZa")) return optional(r.OtrabotanoZa);
        if (column == QLatin1String("PoPrichinam")) return optional(r.PoPrichinam);
        if (column == QLatin1String("Filter")) return r.Filter.isEmpty() ? QVariant() : QVariant(r.Filter);
        break;
    }
    default: {
        const WTRFILORow &r = filo[row];
        if (column == QLatin1String("D")) return r.D;
        if (column == QLatin1String("TimeIn")) return optional(r.TimeIn);
        if (column == QLatin1String("TimeOut")) return optional(r.TimeOut);
        if (column == QLatin1String("WorkTime")) return optional(r.WorkTime);
        if (column == QLatin1String("LInT")) return optional(r.LInT);
        if (column == QLatin1String("EOutT")) return optional(r.EOutT);
        break;
    }
    }
    return personValue(persons[size_t(person)], column);
}

void WorkTimeReportTables::applyIndex()
{
    // A leading N asks for sorting by number; none of the base names IDs, FIOs, Firms and
    // Departments begins with that letter. NDepartments gives the keys LFirm, LDepartment, LTabN,
    // LName1, LName2, LName3.
    const bool byNumber = indexName.startsWith(QLatin1Char('N'));
    const QString base = byNumber ? indexName.mid(1) : indexName;
    QStringList names = {"LName1", "LName2", "LName3"};
    if (byNumber)
        names.prepend("LTabN");
    if (base == QLatin1String("Firms"))
        names.prepend("LFirm");
    else if (base == QLatin1String("Departments"))
        names = QStringList{"LFirm", "LDepartment"} + names;
    else if (base != QLatin1String("FIOs"))
        names.clear();
    // The name keys belong to the person columns: the persons are ranked
    // once, texts by their collation keys made once per person.
    const QCollator collator;
    // Holds either a number or a collation key. The k-th key comes from the same column for every
    // person, so its kind is the same in both keys compared.
    struct Key
    {
        qint64 number = 0;
        std::optional<QCollatorSortKey> text;
    };
    std::vector<std::vector<Key>> keys(persons.size());
    for (size_t i = 0; i < persons.size(); ++i)
        for (const QString &name : std::as_const(names)) {
            const QVariant value = personValue(persons[i], name);
            keys[i].push_back(value.typeId() == QMetaType::QString ? Key{0, collator.sortKey(value.toString())}
                                                                   : Key{value.toLongLong(), std::nullopt});
        }
    std::vector<size_t> byName(persons.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    // Compares key by key until one differs. The sort is stable, so persons equal in all keys stay
    // in the order they were added.
    std::stable_sort(byName.begin(), byName.end(), [&keys](size_t a, size_t b) {
        for (size_t k = 0; k < keys[a].size(); ++k) {
            const Key &x = keys[a][k], &y = keys[b][k];
            const int c = x.text ? x.text->compare(*y.text) : (x.number < y.number ? -1 : x.number > y.number ? 1 : 0);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    // Turns the sorted list round into a place for each person: byName {2, 0, 1} gives person 2
    // rank 0, person 0 rank 1 and person 1 rank 2. Persons with equal names still get different
    // ranks, so their rows do not mix; without keys all ranks are 0.
    std::vector<size_t> rank(persons.size());
    for (size_t i = 0; i < byName.size(); ++i)
        rank[byName[i]] = names.isEmpty() ? 0 : i;
    const auto personOf = [this](int table, size_t row) {
        switch (table) {
        case Report: return report[row].person;
        case Days: return days[row].person;
        case WorkTime: return workTime[row].person;
        case Declines: return declines[row].person;
        default: return filo[row].person;
        }
    };
    // Each order starts as 0, 1, 2 and so on and is then sorted, so order[i] is the stored row
    // shown at place i. The row vectors themselves do not move, which keeps ID and the row indexes
    // valid.
    for (int table = 0; table < 5; ++table) {
        const size_t count = rowCount(tableNames().at(table));
        std::vector<size_t> &order = m_order[size_t(table)];
        order.resize(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = i;
        // Rows keep their order (ID) within a person, declines by their days.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const size_t ra = rank[size_t(personOf(table, a))], rb = rank[size_t(personOf(table, b))];
            if (ra != rb)
                return ra < rb;
            if (table == Declines) {
                // The first day decides, then the last; a missing day counts as 0 and sorts before
                // positive day numbers.
                const auto days = [this](size_t row) { return std::pair(declines[row].DFrom.value_or(0), declines[row].DTo.value_or(0)); };
                return days(a) < days(b);
            }
            return false;
        });
    }
}
