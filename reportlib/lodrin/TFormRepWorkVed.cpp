/*
 * Turns the day rows of the host's work-time report into a printed grid of persons by days. load()
 * must come first: it fills m_report, checks the period and indexes the day rows by person card.
 * layout() then has GatherPersonDays() condense each person's rows to one entry, exit, sum and
 * category per day, and draws firm by firm, within a firm one range of days after another. Its
 * drawing lambdas share one SheetLayout and each moves the position down past what it drew, so the
 * order of calls is the order on paper.
 */
#include "TFormRepWorkVed.h"

#include "CommonTime.h"
#include "ReportError.h"
#include "SheetLayout.h"

namespace {

// Left edges of the columns in millimetres, counted from the margin. They must agree with the
// widths written out in layout(): the name starts at 56 and is 28 wide, so the line labels start
// at 84, and these are 10 wide, so the days start at 94.
constexpr double colNumber = 0, colDepartment = 8, colPost = 32, colName = 56, colLabel = 84, colDays = 94;
constexpr double dayWidth = 12, totalWidth = 16, lineHeight = 5, personHeight = 3 * lineHeight;
constexpr double titleHeight = 17, headerHeight = 10;
constexpr double paperWidth = 297, paperHeight = 210, margin = 10;

const CellLook framed{6.5};
const CellLook smallNote{5, 0, Qt::AlignHCenter | Qt::AlignTop, 0};

// A run of neighbouring days drawn side by side; a period too wide for the paper is cut into
// several of them.
struct DayRange
{
    int first = 0, count = 0; // days of the period, from 0
    bool withTotal = false;
};

} // namespace

TFormRepWorkVed::TFormRepWorkVed(const HostCallback &host) : m_host(host)
{
}

void TFormRepWorkVed::load()
{
    m_report = WorkTimeReport::Ask(m_host);
    // The later code relies on this check: with both dates valid and in order the period has at
    // least one day, so the per-day lists are never empty or of negative size.
    if (!m_report.dFrom.isValid() || !m_report.dTo.isValid() || m_report.dTo < m_report.dFrom)
        throw ReportError(QStringLiteral("Ведомость не составлена: не задан период отчёта. Рассчитайте отчёт по рабочему времени."));
    m_decimalHours = m_host.ask('e') != 0;
    // The order and the filter are set in m_report before prepare() runs, and the day rows are
    // indexed from the table as prepare() leaves it.
    m_report.byPersonnelNumber = m_host.ask('t') != 0;
    m_report.filter = m_host.askText('f');
    m_report.prepare();
    m_dayRows = RowsByPerson(m_report.days);
}

PersonDays TFormRepWorkVed::GatherPersonDays(int card) const
{
    // Both end dates count: the 1st to the 31st gives 30 + 1 = 31 days.
    const qsizetype n = m_report.dFrom.daysTo(m_report.dTo) + 1;
    PersonDays p{QList<double>(n, 0), QList<double>(n, 0), QList<double>(n, 0), QList<TWorkTime>(n, TWorkTime::wtWorkTime)};
    const ReportTable &days = m_report.days;
    const auto value = [&days](const QVariantList &row, const char *field) {
        return DurationDays(row.value(days.fieldIndex(QLatin1String(field))));
    };
    for (const QVariantList *row : m_dayRows.rows(card)) {
        const QDate date = GetDateOfDay(row->value(days.fieldIndex(QStringLiteral("D"))).toInt());
        // A date outside the period would give an index outside the lists below.
        if (date < m_report.dFrom || date > m_report.dTo)
            continue;
        const qsizetype i = m_report.dFrom.daysTo(date);
        if (const double worked = value(*row, "WorkTime"); worked != 0) {
            const double in = value(*row, "WorkTimeIn"), out = value(*row, "WorkTimeOut");
            // A day may have several rows: the earliest entry, the latest exit and the sum of
            // worked time are kept. A sum still at 0 marks the first worked row, whose times are
            // taken as they are, so curWT may grow only after both comparisons. Rows of 9:00 to
            // 13:00 and 14:00 to 18:00 with 4 hours each give 9:00, 18:00 and 8 hours.
            if (p.curWT[i] == 0 || in < p.curIn[i])
                p.curIn[i] = in;
            if (p.curWT[i] == 0 || out > p.curOut[i])
                p.curOut[i] = out;
            p.curWT[i] += worked;
        }
        // Each later rule overrides the earlier ones.
        if (value(*row, "LAbsentT") != 0 && p.curWT[i] == 0)
            p.curWType[i] = TWorkTime::wtLAbsent;
        if (value(*row, "UpWorkT") != 0)
            p.curWType[i] = TWorkTime::wtUpWork;
        if (value(*row, "LInT") != 0)
            p.curWType[i] = TWorkTime::wtLIn;
        if (value(*row, "EOutT") != 0)
            p.curWType[i] = TWorkTime::wtEOut;
    }
    return p;
}

QColor TFormRepWorkVed::CategoryColor(TWorkTime category)
{
    switch (category) {
    case TWorkTime::wtUpWork: return Qt::darkGreen;
    case TWorkTime::wtLIn:
    case TWorkTime::wtEOut: return Qt::blue;
    case TWorkTime::wtLAbsent: return Qt::red;
    // An invalid colour means no colour of its own; person() tests for it and then leaves the
    // cell's look alone.
    default: return QColor();
    }
}

RenderedReport TFormRepWorkVed::layout(bool paged) const
{
    const int n = int(m_report.dFrom.daysTo(m_report.dTo)) + 1;
    const double printable = paperWidth - 2 * margin;
    // Room for the total column is kept on every page, though only the last range draws it: (277 -
    // 94 - 16) / 12 = 13.9, so 13 days. At least one day per page keeps the loop below advancing.
    const int perPage = paged ? std::max(1, int((printable - colDays - totalWidth) / dayWidth)) : n;
    QList<DayRange> ranges;
    // With 13 days a page, 31 days become ranges of 13, 13 and 5 starting at 0, 13 and 26; only
    // the last reaches the end and gets the total.
    for (int first = 0; first < n; first += perPage)
        ranges << DayRange{first, std::min(perPage, n - first), first + perPage >= n};
    // Unpaged, the sheet widens to hold every day: 31 days need 20 + 94 + 372 + 16 = 502 mm. Short
    // periods keep the A4 width.
    const double width = paged ? paperWidth : std::max(paperWidth, 2 * margin + colDays + n * dayWidth + totalWidth);
    SheetLayout sheet(QStringLiteral("Ведомость"), width, paperHeight, margin);
    const ReportTable &persons = m_report.persons;
    const auto text = [&persons](const QVariantList &row, const char *field) {
        return row.value(persons.fieldIndex(QLatin1String(field))).toString();
    };
    const auto hours = [this](double days) { return HourText(days, m_decimalHours); };

    const auto title = [&](const QVariantList &row) {
        sheet.cell(0, 0, 277, 6,
                   QStringLiteral("Ведомость учета рабочего времени по дням от ") + ShortDate(QDate::currentDate()),
                   CellLook{10, StyleBold, Qt::AlignCenter, 0}, BandType::GroupHeader);
        sheet.cell(0, 7, 180, 5, text(row, "LFirm"), CellLook{8, StyleBold, Qt::AlignCenter, FrameBottom},
                   BandType::GroupHeader);
        sheet.cell(0, 12, 180, 4, QStringLiteral("наименование организации"), smallNote, BandType::GroupHeader);
        sheet.moveDown(titleHeight);
    };
    const auto columnHeader = [&](const DayRange &range) {
        const auto head = [&sheet](double left, double w, const QString &caption) {
            sheet.cell(left, 0, w, headerHeight, caption, CellLook{6, StyleBold}, BandType::PageHeader);
        };
        head(colNumber, 8, QStringLiteral("№ п/п"));
        head(colDepartment, 24, QStringLiteral("Подразделение"));
        head(colPost, 24, QStringLiteral("Должность"));
        // 38 wide, to span both the names (28) and the line labels (10) beneath it.
        head(colName, 38, QStringLiteral("ФИО"));
        for (int i = 0; i < range.count; ++i)
            sheet.cell(colDays + i * dayWidth, 0, dayWidth, headerHeight, ShortDate(m_report.dFrom.addDays(range.first + i)),
                       CellLook{5}, BandType::PageHeader);
        if (range.withTotal)
            head(colDays + range.count * dayWidth, totalWidth, QStringLiteral("Итого отработ. часов"));
        sheet.moveDown(headerHeight);
    };
    const auto person = [&](int line, const QVariantList &row, const PersonDays &days, const DayRange &range) {
        sheet.cell(colNumber, 0, 8, personHeight, QString::number(line), framed);
        sheet.cell(colDepartment, 0, 24, personHeight, text(row, "LDepartment"), framed);
        sheet.cell(colPost, 0, 24, personHeight, text(row, "LPost"), framed);
        // The three name lines have no frame between them, so that they read as one tall cell.
        const CellLook nameLook{6.5, 0, Qt::AlignLeft | Qt::AlignVCenter, FrameLeft | FrameRight};
        sheet.cell(colName, 0, 28, lineHeight, text(row, "LName1"), CellLook{6.5, 0, Qt::AlignLeft | Qt::AlignVCenter, FrameLeft | FrameRight | FrameTop});
        sheet.cell(colName, lineHeight, 28, lineHeight, text(row, "LName2"), nameLook);
        sheet.cell(colName, 2 * lineHeight, 28, lineHeight, text(row, "LName3"), CellLook{6.5, 0, Qt::AlignLeft | Qt::AlignVCenter, FrameLeft | FrameRight | FrameBottom});
        const QStringList labels{QStringLiteral("Вход"), QStringLiteral("Выход"), QStringLiteral("Итого")};
        for (int l = 0; l < 3; ++l)
            sheet.cell(colLabel, l * lineHeight, 10, lineHeight, labels.at(l), framed);
        // The total runs over the whole period, not just the days of this range, since it is
        // printed only once, after the last range.
        double total = 0;
        for (int i = 0; i < int(days.curWT.size()); ++i)
            total += days.curWT.at(i);
        for (int i = 0; i < range.count; ++i) {
            const int day = range.first + i;
            const double x = colDays + i * dayWidth;
            sheet.cell(x, 0, dayWidth, lineHeight, hours(days.curIn.at(day)), framed);
            sheet.cell(x, lineHeight, dayWidth, lineHeight, hours(days.curOut.at(day)), framed);
            CellLook worked = framed;
            if (const QColor color = CategoryColor(days.curWType.at(day)); color.isValid())
                worked.color = color;
            sheet.cell(x, 2 * lineHeight, dayWidth, lineHeight, hours(days.curWT.at(day)), worked);
        }
        if (range.withTotal) {
            const double x = colDays + range.count * dayWidth;
            sheet.cell(x, 0, totalWidth, lineHeight, QString(), framed);
            sheet.cell(x, lineHeight, totalWidth, lineHeight, QString(), framed);
            sheet.cell(x, 2 * lineHeight, totalWidth, lineHeight, hours(total), CellLook{6.5, StyleBold});
        }
        sheet.moveDown(personHeight);
    };

    // Gathered once, in the order of persons.rows, so that one index serves both lists and each
    // range of days reuses the result.
    QList<PersonDays> gathered;
    for (const QVariantList &row : persons.rows)
        gathered << GatherPersonDays(row.value(persons.fieldIndex(QStringLiteral("PCard"))).toInt());
    // One group per firm, each starting a new page; wide periods go on in
    // further pages of day columns.
    for (qsizetype start = 0; start < persons.rows.size() || (start == 0 && persons.rows.isEmpty());) {
        qsizetype end = start;
        const QString firm = persons.rows.isEmpty() ? QString() : text(persons.rows.at(start), "PFirm");
        // Only neighbouring rows form a group: a firm that comes up again after another one starts
        // a new group.
        while (end < persons.rows.size() && text(persons.rows.at(end), "PFirm") == firm)
            ++end;
        for (const DayRange &range : ranges) {
            sheet.newPage();
            if (!persons.rows.isEmpty())
                title(persons.rows.at(start));
            columnHeader(range);
            for (qsizetype p = start; p < end; ++p) {
                // A person's three lines are never split between pages. The continuation page
                // repeats the column header but not the title.
                if (sheet.spaceLeft() < personHeight) {
                    sheet.newPage();
                    columnHeader(range);
                }
                // Numbering restarts at 1 for each firm, and a person keeps the same number in all
                // ranges of days.
                person(int(p - start + 1), persons.rows.at(p), gathered.at(p), range);
            }
        }
        // Happens only with no persons; start would stay 0 and the loop would never end.
        if (end == start)
            break;
        start = end;
    }
    return sheet.report();
}
