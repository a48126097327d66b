/*
 * Draws a month's time sheet, one form per department, from a work time report and the host's list
 * of declines. load has to run first: it checks the period, reads the codes and tables and indexes
 * the rows by person. layout then works in two passes: BuildPersonSheet reduces each person's rows
 * to day codes, hours and totals, and SheetPrinter draws them once the widest sheet is known.
 * Times travel as fractions of a day throughout and become hour texts only when a cell is drawn.
 */
#include "TFormRepWorkTab.h"

#include "CommDLL.h"
#include "CommonTime.h"
#include "ReportError.h"
#include "SheetLayout.h"

#include <QDate>

namespace {

// Turns the host's milliseconds into the day fractions used elsewhere: 28,800,000 ms, or 8 hours,
// becomes 0.333.
constexpr double msecsPerDay = 86400000.0;
constexpr int slotsPerGroup = 4;
constexpr int builtInSlots = 8;

// Columns of the form in mm from the printable left edge.
constexpr double colNumber = 0, colName = 7, colTabN = 41, colDays = 55, dayWidth = 6.2;
// Each column starts where the one before it ends, so a changed width shifts all that follow: the
// half-month column starts at 55 + 16 * 6.2 = 154.2, the month at 166.2 and the pay data at 178.2.
constexpr double colHalf = colDays + 16 * dayWidth, colMonth = colHalf + 12, colPay = colMonth + 12;
constexpr double payCode = 7, payAccount = 9, payDays = 12.5, payGroup = payCode + payAccount + payDays;
// Two pay groups of 28.5 put the reasons at 235.2. Two reason groups of 19.5 then end at 274.2,
// inside the 277 mm that the paper leaves between its side margins.
constexpr double colReasons = colPay + 2 * payGroup;
constexpr double reasonCode = 7, reasonDays = 12.5, reasonGroup = reasonCode + reasonDays;
// A person takes four lines: codes and hours of the first half month, then codes and hours of the
// second.
constexpr double lineHeight = 5, personHeight = 4 * lineHeight;
constexpr double formHeaderHeight = 44, columnHeaderHeight = 28, footerHeight = 27;
constexpr double paperWidth = 297, paperHeight = 210, margin = 10;

const CellLook plain{6.5, 0, Qt::AlignCenter, 0};
const CellLook framed{6.5};
const CellLook smallNote{5, 0, Qt::AlignHCenter | Qt::AlignTop, 0};
const CellLook dayCell{6};
// "22:35" must stay on one line of a day's narrow cell.
const CellLook dayHoursCell{5, 0, Qt::AlignCenter, FrameAll, false};

int reasonGroups(int slotCount)
{
    // Rounds up to whole groups and does not go below the two built into the form: 3 or 8 slots
    // give 2 groups, 9 slots give (9 + 3) / 4 = 3.
    return (std::max(builtInSlots, slotCount) + slotsPerGroup - 1) / slotsPerGroup;
}

// Field values of one row by name.
class Row
{
public:
    // Both arguments are kept by reference, so the table and the row must outlive this object.
    Row(const ReportTable &table, const QVariantList &row) : m_table(table), m_row(row) {}
    // QList::value returns an invalid QVariant for an index outside the row, which then reads as 0
    // or as an empty text instead of failing.
    QVariant operator[](const char *field) const { return m_row.value(m_table.fieldIndex(QLatin1String(field))); }
    double days(const char *field) const { return DurationDays((*this)[field]); }
    int integer(const char *field) const { return (*this)[field].toInt(); }
    QString text(const char *field) const { return (*this)[field].toString(); }

private:
    const ReportTable &m_table;
    const QVariantList &m_row;
};

} // namespace

// Returns the slot that collects this code, claiming one when the code is new: first a slot
// already holding it, then the first one without a code, then an appended one. The code must not
// be empty, since an empty one would match a free slot without claiming it.
int PersonSheet::ReasonSlot(const QString &reasonCode)
{
    for (int s = 0; s < reasons.size(); ++s)
        if (reasons.at(s).code == reasonCode)
            return s;
    for (int s = 0; s < reasons.size(); ++s)
        if (reasons.at(s).code.isEmpty()) {
            reasons[s].code = reasonCode;
            return s;
        }
    // A ninth and further reason gets a slot of its own, not slot 1's.
    reasons.append(AbsenceReason{reasonCode, 0, 0});
    // Appending may move the list's storage, so callers take a reference to a slot only after this
    // call and drop it before the next.
    return int(reasons.size()) - 1;
}

TFormRepWorkTab::TFormRepWorkTab(const QString &title, const HostCallback &host) : m_title(title), m_host(host)
{
}

void TFormRepWorkTab::load()
{
    // The period is checked before the other questions, so a report without a usable month fails
    // before the declines are read.
    m_report = WorkTimeReport::Ask(m_host);
    const QDate from = m_report.dFrom, to = m_report.dTo;
    if (!from.isValid() || !to.isValid() || to < from)
        throw ReportError(QStringLiteral("Табель не составлен: не задан период отчёта. Рассчитайте отчёт по рабочему времени за месяц."));
    // The sheet is a form of one month: a longer period is refused, not cut.
    if (to > QDate(from.year(), from.month(), from.daysInMonth()))
        throw ReportError(QStringLiteral("Табель составляется за один календарный месяц, а период отчёта с %1 по %2 "
                                         "захватывает больше одного месяца. Рассчитайте отчёт за период в пределах месяца.")
                              .arg(ShortDate(from), ShortDate(to)));
    m_declines = ReadDataPacket(QStringLiteral("TableWTRDeclines"), HostCallback::variantValue(m_host.ask('D')),
                                WorkTimeDeclineFields);
    m_decimalHours = m_host.ask('h') != 0;
    m_fullNames = m_host.ask('u') != 0;
    m_report.byPersonnelNumber = m_host.ask('t') != 0;
    // The answers fill the members of Codes by position, and a braced list is evaluated from left
    // to right, so the order here fixes both the meaning and the order of the requests.
    m_codes = Codes{m_host.askText('y'), m_host.askText('v'), m_host.askText('x'), m_host.askText('p')};
    // The filter, like the personnel number flag above, is set before prepare runs on the report.
    m_report.filter = m_host.askText('f');
    m_report.prepare();
    m_report.prepareTable(m_declines, {QStringLiteral("DFrom"), QStringLiteral("DTo")});
    // The indexes hand out pointers to rows, so they are built last, when both tables have been
    // prepared.
    m_dayRows = RowsByPerson(m_report.days);
    m_declineRows = RowsByPerson(m_declines);
}

PersonSheet TFormRepWorkTab::BuildPersonSheet(int card, int graph) const
{
    // Works in three passes whose order matters: the day rows set presence and truancy, the
    // declines then overwrite codes and book reasons, and the totals come last because a decline
    // can decide whether a day counts as worked.
    const QDate from = m_report.dFrom, to = m_report.dTo;
    PersonSheet s;
    // The form's eight slots exist from the start, so truancy can write to slot 0 without a check.
    s.reasons.resize(builtInSlots);
    // Days are indexed from 1. In a period from 1 to 30 June, day 31 gets the outside code, and so
    // do days before a later start.
    for (int d = 1; d <= 31; ++d)
        s.code[d] = d < from.day() || d > to.day() ? m_codes.outside : m_codes.dayOff;

    for (const QVariantList *values : m_dayRows.rows(card)) {
        const Row row(m_report.days, *values);
        const QDate date = GetDateOfDay(row.integer("D"));
        // Since load admits one calendar month at most, the day number alone identifies a date
        // once rows outside the period are dropped.
        if (date < from || date > to)
            continue;
        const int d = date.day();
        if (const double worked = row.days("WorkTime"); worked != 0) {
            s.code[d] = m_codes.presence;
            // Hours add up, so several rows for one date are summed. Evening and night time is
            // taken only from rows that have work time.
            s.hours[d] += worked;
            if (const double evening = row.days("Evening"); evening != 0) {
                s.EVENING += evening;
                ++s.EVENINGD;
            }
            if (const double night = row.days("Night"); night != 0) {
                s.NIGHT += night;
                ++s.NIGHTD;
            }
        }
        if (const double truancy = row.days("LAbsentT"); truancy != 0) {
            // A day without hours becomes a truancy day, marked by -1 so that the declines below
            // leave it alone. A day with 7 hours worked and 1 missed keeps its presence code and
            // hours, while the missed hour still goes to the reasons.
            if (s.hours[d] == 0) {
                s.code[d] = m_codes.truancy;
                s.hours[d] = -1;
            }
            // Truancy writes straight to slot 0. That works because no decline has been booked
            // yet; later ones look for a slot through ReasonSlot.
            s.reasons[0].code = m_codes.truancy;
            s.reasons[0].days += row.integer("LAbsentC");
            s.reasons[0].hours += truancy;
        }
    }

    for (const QVariantList *values : m_declineRows.rows(card)) {
        const Row row(m_declines, *values);
        QDate first = GetDateOfDay(row.integer("DFrom")), last = GetDateOfDay(row.integer("DTo"));
        const QString code = row.text("ChCode");
        // A decline without a time-sheet code (a shortened day, say) only
        // changes the plan: it marks nothing on the sheet, so the days it
        // covers keep their presence and hours.
        if (first > to || last < from || code.isEmpty())
            continue;
        const int byReasons = row.integer("PoPrichinam"), countsAsWork = row.integer("OtrabotanoZa");
        // Both 1 and 2 book the absence under a reason. They differ on days without planned time,
        // which 1 counts and 2 turns into days off.
        const bool isReason = byReasons == 1 || byReasons == 2;
        // Cutting the decline to the period keeps the day index within it: 28 May to 3 June on a
        // June sheet marks days 1 to 3.
        first = std::max(first, from);
        last = std::min(last, to);
        for (QDate q = first; q <= last; q = q.addDays(1)) {
            const int d = q.day();
            const double h = s.hours[d];
            // Negative hours mark truancy, which a decline does not override.
            if (h < 0)
                continue;
            // On a day with hours the decline may replace the code, and a reason also books the
            // hours worked. They remain in s.hours for now; the last pass drops them unless the
            // new code counts as work.
            if (h > 0) {
                if (byReasons == 0 || isReason)
                    s.code[d] = code;
                if (isReason) {
                    AbsenceReason &slot = s.reasons[s.ReasonSlot(code)];
                    ++slot.days;
                    slot.hours += h;
                }
            } else if (isReason) {
                s.code[d] = code;
                // The request w carries only a day number, so the card and the graph have to be
                // sent before it.
                m_host.ask('c', uintptr_t(card));
                m_host.ask('g', uintptr_t(graph));
                const double planned = double(m_host.ask('w', uintptr_t(GetDayNumber(q)))) / msecsPerDay;
                // For a week with five planned days of 8 hours and no recorded work, 1 books 7
                // days and 2 books 5; both book 40 hours.
                if (planned != 0 || byReasons == 1) {
                    AbsenceReason &slot = s.reasons[s.ReasonSlot(code)];
                    ++slot.days;
                    slot.hours += planned;
                } else {
                    // Takes back the code set above, as nothing was planned for this day.
                    s.code[d] = m_codes.dayOff;
                }
            }
            // The slashes on both sides make the later search match whole codes: /B/ is not found
            // in /AB/. The code is added again for each day, which does no harm to a search.
            if (countsAsWork > 0)
                s.sYavka += QLatin1Char('/') + code + QLatin1Char('/');
        }
    }

    for (int d = 1; d <= 31; ++d) {
        // A code noted in sYavka counts as worked on whichever of the person's days carries it.
        // Such a day adds to the day count even when its hours are 0.
        const bool worked = s.code[d] == m_codes.presence || s.sYavka.contains(QLatin1Char('/') + s.code[d] + QLatin1Char('/'));
        if (!worked) {
            // Clears the -1 of truancy days as well as hours whose code no longer counts, so that
            // neither reaches the totals or the printed cells. Days 1 to 15 go to the first half,
            // 16 and later to the second.
            s.hours[d] = 0;
            continue;
        }
        (d <= 15 ? s.OHMD : s.SHMD) += 1;
        (d <= 15 ? s.OHMH : s.SHMH) += s.hours[d];
    }
    // The month is the sum of its halves, so the three printed totals agree.
    s.MD = s.OHMD + s.SHMD;
    s.MH = s.OHMH + s.SHMH;
    return s;
}

namespace {

// Draws the blocks of the form on the sheet. Each public method places its cells relative to the
// current position and then moves down by the block's height, so callers check the space left
// beforehand and call the methods in reading order.
class SheetPrinter
{
public:
    SheetPrinter(SheetLayout &sheet, int groups, bool decimalHours, const QString &outside)
        : m_sheet(sheet), m_groups(groups), m_decimal(decimalHours), m_outside(outside)
    {
    }

    void formHeader(const Row &person, const QDate &from, const QDate &to)
    {
        // The block on the right is measured from the printable edge, so it moves outwards when
        // extra reason groups widen the paper.
        const double right = m_sheet.printableWidth();
        const CellLook note{6, 0, Qt::AlignRight | Qt::AlignVCenter, 0};
        m_sheet.cell(right - 80, 0, 80, 3.5, QStringLiteral("Унифицированная форма № Т-13"), note, BandType::GroupHeader);
        m_sheet.cell(right - 80, 3.5, 80, 3.5, QStringLiteral("Утверждена постановлением Госкомстата"), note, BandType::GroupHeader);
        m_sheet.cell(right - 80, 7, 80, 3.5, QStringLiteral("России от 05.01.2004 г. № 1"), note, BandType::GroupHeader);
        m_sheet.cell(right - 25, 11, 25, 4.5, QStringLiteral("Код"), framed, BandType::GroupHeader);
        m_sheet.cell(right - 60, 15.5, 35, 4.5, QStringLiteral("Форма по ОКУД"), note, BandType::GroupHeader);
        m_sheet.cell(right - 25, 15.5, 25, 4.5, QStringLiteral("0301008"), framed, BandType::GroupHeader);
        m_sheet.cell(right - 60, 20, 35, 4.5, QStringLiteral("по ОКПО"), note, BandType::GroupHeader);
        m_sheet.cell(right - 25, 20, 25, 4.5, QString(), framed, BandType::GroupHeader);
        const CellLook name{8, StyleBold, Qt::AlignCenter, FrameBottom};
        // The firm and department come from the row passed in, so it must belong to the group that
        // the form is for.
        m_sheet.cell(0, 12, 180, 5, person.text("LFirm"), name, BandType::GroupHeader);
        m_sheet.cell(0, 17, 180, 4, QStringLiteral("наименование организации"), smallNote, BandType::GroupHeader);
        m_sheet.cell(0, 21, 180, 5, person.text("LDepartment"), name, BandType::GroupHeader);
        m_sheet.cell(0, 26, 180, 4, QStringLiteral("структурное подразделение"), smallNote, BandType::GroupHeader);
        // Left edge of the small document table; its columns of 25, 25 and 44 mm end at 234.
        const double doc = 140;
        m_sheet.cell(doc, 30, 25, 7, QStringLiteral("Номер документа"), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 25, 30, 25, 7, QStringLiteral("Дата составления"), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 50, 30, 44, 3.5, QStringLiteral("Отчетный период"), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 50, 33.5, 22, 3.5, QStringLiteral("с"), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 72, 33.5, 22, 3.5, QStringLiteral("по"), framed, BandType::GroupHeader);
        m_sheet.cell(doc, 37, 25, 5, QString(), framed, BandType::GroupHeader);
        // The date drawn up is the day of the run, so the same data printed tomorrow carries
        // another date.
        m_sheet.cell(doc + 25, 37, 25, 5, ShortDate(QDate::currentDate()), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 50, 37, 22, 5, ShortDate(from), framed, BandType::GroupHeader);
        m_sheet.cell(doc + 72, 37, 22, 5, ShortDate(to), framed, BandType::GroupHeader);
        m_sheet.cell(40, 32, 60, 5, QStringLiteral("ТАБЕЛЬ"), CellLook{10, StyleBold, Qt::AlignCenter, 0}, BandType::GroupHeader);
        m_sheet.cell(40, 37, 60, 4, QStringLiteral("учета  рабочего времени"), CellLook{8, 0, Qt::AlignCenter, 0}, BandType::GroupHeader);
        m_sheet.moveDown(formHeaderHeight);
    }

    void columnHeader()
    {
        const auto head = [this](double left, double top, double width, double height, const QString &text) {
            // The narrowest heads take a smaller font, so that no word is cut.
            m_sheet.cell(left, top, width, height, text, CellLook{width < 10 ? 4 : 5.5}, BandType::PageHeader);
        };
        head(colNumber, 0, 7, 24, QStringLiteral("Номер по порядку"));
        head(colName, 0, 34, 24, QStringLiteral("Фамилия, инициалы, должность (специальность, профессия)"));
        head(colTabN, 0, 14, 24, QStringLiteral("Табельный номер"));
        head(colDays, 0, 16 * dayWidth, 8, QStringLiteral("Отметки о явках и неявках на работу по числам месяца"));
        // Sixteen columns hold up to 31 days in two rows: column 0 heads days 1 and 16, while
        // column 15 has a cross above and day 31 below.
        for (int i = 0; i < 16; ++i) {
            head(colDays + i * dayWidth, 8, dayWidth, 8, i < 15 ? QString::number(i + 1) : QStringLiteral("X"));
            head(colDays + i * dayWidth, 16, dayWidth, 8, QString::number(i + 16));
        }
        // This head spans the half-month and month columns, 12 mm each.
        head(colHalf, 0, 24, 8, QStringLiteral("Отработано за"));
        head(colHalf, 8, 12, 16, QStringLiteral("половину месяца (I, II)"));
        head(colMonth, 8, 12, 8, QStringLiteral("месяц"));
        head(colMonth, 16, 12, 8, QStringLiteral("дни\nчасы"));
        head(colPay, 0, 2 * payGroup, 8, QStringLiteral("Данные для начисления заработной платы по видам и направлениям затрат"));
        for (int g = 0; g < 2; ++g) {
            const double x = colPay + g * payGroup;
            head(x, 8, payCode, 16, QStringLiteral("код вида оплаты"));
            head(x + payCode, 8, payAccount, 16, QStringLiteral("корреспон- дирующий счет"));
            head(x + payCode + payAccount, 8, payDays, 16, QStringLiteral("дни (часы)"));
        }
        head(colReasons, 0, m_groups * reasonGroup, 8, QStringLiteral("Неявки по причинам"));
        for (int g = 0; g < m_groups; ++g) {
            head(colReasons + g * reasonGroup, 8, reasonCode, 16, QStringLiteral("код"));
            head(colReasons + g * reasonGroup + reasonCode, 8, reasonDays, 16, QStringLiteral("дни (часы)"));
        }
        // The columns drawn once are numbered 1 to 6 in this order. The pay and reason groups
        // repeat their own numbers below, so the numbering stays the same however many groups
        // there are.
        const QList<std::pair<double, double>> numbered{{colNumber, 7}, {colName, 34}, {colTabN, 14}, {colDays, 16 * dayWidth},
                                                        {colHalf, 12}, {colMonth, 12}};
        int number = 1;
        for (const auto &[left, width] : numbered)
            head(left, 24, width, 4, QString::number(number++));
        for (int g = 0; g < 2; ++g) {
            const double x = colPay + g * payGroup;
            head(x, 24, payCode, 4, QStringLiteral("7"));
            head(x + payCode, 24, payAccount, 4, QStringLiteral("8"));
            head(x + payCode + payAccount, 24, payDays, 4, QStringLiteral("9"));
        }
        for (int g = 0; g < m_groups; ++g) {
            head(colReasons + g * reasonGroup, 24, reasonCode, 4, QStringLiteral("10"));
            head(colReasons + g * reasonGroup + reasonCode, 24, reasonDays, 4, QStringLiteral("11"));
        }
        // The three rows of heads, 8, 16 and 4 mm, make up the 28 mm moved here.
        m_sheet.moveDown(columnHeaderHeight);
    }

    void person(int line, const QString &name, const Row &row, const PersonSheet &s)
    {
        const auto put = [this](double left, double top, double width, double height, const QString &text,
                                const CellLook &look = framed) { m_sheet.cell(left, top, width, height, text, look); };
        put(colNumber, 0, 7, personHeight, QString::number(line));
        put(colName, 0, 34, 2 * lineHeight, name, CellLook{6.5, 0, Qt::AlignLeft | Qt::AlignVCenter});
        put(colName, 2 * lineHeight, 34, 2 * lineHeight, row.text("LPost"), CellLook{6, 0, Qt::AlignLeft | Qt::AlignVCenter});
        put(colTabN, 0, 14, personHeight, row.text("LTabN"));
        // The day columns must match those of columnHeader: i + 1 in the upper pair of lines, i +
        // 16 in the lower. The cross in the last column keeps day 16 from appearing twice.
        for (int i = 0; i < 16; ++i) {
            const double x = colDays + i * dayWidth;
            const bool cross = i == 15;
            put(x, 0, dayWidth, lineHeight, cross ? QStringLiteral("Х") : s.code[i + 1], dayCell);
            put(x, lineHeight, dayWidth, lineHeight, cross ? QStringLiteral("Х") : dayHours(s, i + 1), dayHoursCell);
            put(x, 2 * lineHeight, dayWidth, lineHeight, s.code[i + 16], dayCell);
            put(x, 3 * lineHeight, dayWidth, lineHeight, dayHours(s, i + 16), dayHoursCell);
        }
        put(colHalf, 0, 12, lineHeight, QString::number(s.OHMD));
        put(colHalf, lineHeight, 12, lineHeight, hours(s.OHMH));
        put(colHalf, 2 * lineHeight, 12, lineHeight, QString::number(s.SHMD));
        put(colHalf, 3 * lineHeight, 12, lineHeight, hours(s.SHMH));
        put(colMonth, 0, 12, 2 * lineHeight, QString::number(s.MD));
        put(colMonth, 2 * lineHeight, 12, 2 * lineHeight, hours(s.MH));
        // Night time takes the upper half of the first pay group and evening time the lower half.
        payment(0, QStringLiteral("119"), s.NIGHTD, s.NIGHT);
        payment(2 * lineHeight, QStringLiteral("120"), s.EVENINGD, s.EVENING);
        // The second pay group has no data here, but its empty cells are drawn to keep the grid
        // whole.
        const double second = colPay + payGroup;
        put(second, 0, payCode, personHeight, QString());
        put(second + payCode, 0, payAccount, personHeight, QString());
        put(second + payCode + payAccount, 0, payDays, personHeight, QString());
        for (int slot = 0; slot < m_groups * slotsPerGroup; ++slot) {
            // A person may have fewer slots than the widest one; value then returns a default
            // reason, and the cell stays framed but empty.
            const AbsenceReason reason = s.reasons.value(slot);
            // Slots run down a group before moving right: slot 5 is the second line of the second
            // group, at x = 254.7 and y = 5.
            const double x = colReasons + (slot / slotsPerGroup) * reasonGroup, y = (slot % slotsPerGroup) * lineHeight;
            put(x, y, reasonCode, lineHeight, reason.code);
            put(x + reasonCode, y, reasonDays, lineHeight,
                reason.hours != 0 ? QStringLiteral("%1(%2)").arg(reason.days).arg(hours(reason.hours)) : QString());
        }
        m_sheet.moveDown(personHeight);
    }

    void footer()
    {
        const QStringList roles{QStringLiteral("Ответственное лицо "), QStringLiteral("Руководитель структурного подразделения"),
                                QStringLiteral("Работник кадровой службы")};
        const CellLook label{6.5, 0, Qt::AlignLeft | Qt::AlignBottom, 0};
        const CellLook line{6.5, 0, Qt::AlignCenter, FrameBottom};
        for (int r = 0; r < roles.size(); ++r) {
            // The three signature rows start at 3, 11 and 19 mm.
            const double y = 3 + r * 8;
            m_sheet.cell(0, y, 60, 5, roles.at(r), label);
            const QList<std::pair<double, QString>> blanks{{65, QStringLiteral("должность")},
                                                           {110, QStringLiteral("личная подпись")},
                                                           {155, QStringLiteral("расшифровка подписи")}};
            for (const auto &[left, caption] : blanks) {
                m_sheet.cell(left, y, 40, 5, QString(), line);
                m_sheet.cell(left, y + 5, 40, 4, caption, smallNote);
            }
            m_sheet.cell(205, y, 70, 5, QStringLiteral("\"      \" ____________ 20     г."), label);
        }
        m_sheet.moveDown(footerHeight);
    }

private:
    QString hours(double days) const { return HourText(days, m_decimal); }

    QString dayHours(const PersonSheet &s, int day) const
    {
        // A day outside the period repeats its code in the hours line; other days without hours
        // stay blank there.
        if (s.hours[day] != 0)
            return hours(s.hours[day]);
        return s.code[day] == m_outside ? m_outside : QString();
    }

    void payment(double top, const QString &code, int count, double time)
    {
        // Without time the code, count and hours are left out, but the cells are still drawn.
        const bool any = time > 0;
        m_sheet.cell(colPay, top, payCode, 2 * lineHeight, any ? code : QString(), framed);
        m_sheet.cell(colPay + payCode, top, payAccount, 2 * lineHeight, QString(), framed);
        m_sheet.cell(colPay + payCode + payAccount, top, payDays, lineHeight, any ? QString::number(count) : QString(), framed);
        m_sheet.cell(colPay + payCode + payAccount, top + lineHeight, payDays, lineHeight, any ? hours(time) : QString(), framed);
    }

    // The printer draws on the caller's sheet and must not outlive it.
    SheetLayout &m_sheet;
    int m_groups;
    bool m_decimal;
    QString m_outside;
};

} // namespace

RenderedReport TFormRepWorkTab::layout() const
{
    const ReportTable &persons = m_report.persons;
    QList<PersonSheet> sheets;
    // All persons are worked out before drawing starts, because the widest one sets the paper
    // width and the column heads of every page.
    int slotCount = builtInSlots;
    for (const QVariantList &values : persons.rows) {
        const Row row(persons, values);
        sheets << BuildPersonSheet(row.integer("PCard"), row.integer("PWGraph"));
        slotCount = std::max(slotCount, int(sheets.last().reasons.size()));
    }
    const int groups = reasonGroups(slotCount);
    // Each group beyond two widens the paper by 19.5 mm: a person with nine reasons gives three
    // groups and a sheet 316.5 mm wide.
    SheetLayout sheet(QStringLiteral("Табель"), paperWidth + (groups - 2) * reasonGroup, paperHeight, margin);
    SheetPrinter printer(sheet, groups, m_decimalHours, m_codes.outside);
    QString group;
    int line = 0;
    for (qsizetype p = 0; p < persons.rows.size(); ++p) {
        const Row row(persons, persons.rows.at(p));
        // Only neighbouring rows are compared, so persons of one department have to stand
        // together; a department that comes back later starts a new form.
        const QString key = row.text("PFirm") + QLatin1Char('/') + row.text("PDepartment");
        if (p == 0 || key != group) {
            if (p > 0) {
                // The footer closes the previous department before the new page is begun, and it
                // moves to a page of its own when less than 27 mm is left.
                if (sheet.spaceLeft() < footerHeight)
                    sheet.newPage();
                printer.footer();
            }
            group = key;
            // Line numbers start again at 1 for each department.
            line = 0;
            sheet.newPage();
            printer.formHeader(row, m_report.dFrom, m_report.dTo);
            printer.columnHeader();
        } else if (sheet.spaceLeft() < personHeight) {
            // A person's block is not split between pages. The continuation page repeats the
            // column heads but not the form header.
            sheet.newPage();
            printer.columnHeader();
        }
        const QString name = FormatPersonName(row.text("LName1"), row.text("LName2"), row.text("LName3"), m_fullNames);
        // The first pass added one sheet per row in the same order, so p selects the matching
        // sheet.
        printer.person(++line, name, row, sheets.at(p));
    }
    if (persons.rows.isEmpty()) {
        // With no persons there is no row to take the firm and department from, so one page with
        // just the column heads is produced.
        sheet.newPage();
        printer.columnHeader();
    } else {
        // The loop draws a footer only when the department changes, so the last department gets
        // its footer here.
        if (sheet.spaceLeft() < footerHeight)
            sheet.newPage();
        printer.footer();
    }
    return sheet.report();
}
