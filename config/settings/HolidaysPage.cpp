/*
 * Shows the holidays as a list and as a calendar of twelve month panels, and runs the actions on a
 * single day. Calendar cells and the pop-up menu carry a day number in their Tag property, which
 * is turned into a date and passed to the action methods. These take a snapshot of the table with
 * rows(), find the day's holiday in it and move the table to that row by ID. Rebuilding the
 * calendar is put off while its tab is hidden: isNeedRefreshHolidays remembers the request until
 * the tab changes.
 */
#include "HolidaysPage.h"

#include "Clock.h"
#include "CommonTime.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormCalendar.h"
#include "FormMasterHolidays.h"
#include "TDBGridEh.h"
#include "TimeZones.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// These indexes follow the order of the addTab calls in the constructor and must change with them.
constexpr int listTab = 0, calendarTab = 1;
constexpr int monthsPerRow = 3;
constexpr int monthGap = 6;

} // namespace

THolidaysPage::THolidaysPage(TDMTables &tables, IsRight isRight, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetHolidays"));
    PageControlHolidays = new QTabWidget;
    PageControlHolidays->setObjectName(QStringLiteral("PageControlHolidays"));
    DBGridHolidays = new TDBGridEh;
    DBGridHolidays->setObjectName(QStringLiteral("DBGridHolidays"));
    DBGridHolidays->setDataSource(tables.TableHolidays);
    const std::pair<const char *, int> columns[] = {{"NAME", 260}, {"D", 100}, {"HTYPE", 160}};
    for (const auto &[field, width] : columns)
        DBGridHolidays->addColumn(QString::fromLatin1(field), width);
    DBGridHolidays->onGetCellParams = [this](TDBGridEh &, TCellParams &params) { DBGridHolidaysGetCellParams(params); };
    PageControlHolidays->addTab(DBGridHolidays, QStringLiteral("Список"));

    auto *calendarTabPage = new QWidget;
    auto *calendarLayout = new QVBoxLayout(calendarTabPage);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Год:")));
    MaskEditYearHolidays = new QLineEdit(QString::number(AppClock().now().date().year()));
    MaskEditYearHolidays->setObjectName(QStringLiteral("MaskEditYearHolidays"));
    MaskEditYearHolidays->setInputMask(QStringLiteral("9999"));
    MaskEditYearHolidays->setMaximumWidth(60);
    yearRow->addWidget(MaskEditYearHolidays);
    yearRow->addStretch();
    calendarLayout->addLayout(yearRow);
    ScrollBoxHolidays = new QScrollArea;
    ScrollBoxHolidays->setObjectName(QStringLiteral("ScrollBoxHolidays"));
    auto *months = new QWidget;
    ScrollBoxHolidays->setWidget(months);
    // The months widget keeps the size that layoutMonths gives it, and the area scrolls over it.
    ScrollBoxHolidays->setWidgetResizable(false);
    calendarLayout->addWidget(ScrollBoxHolidays, 1);
    PageControlHolidays->addTab(calendarTabPage, QStringLiteral("Календарь"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControlHolidays);

    // Never shown itself: it creates and fills the month panels, which live in the scroll area,
    // and supplies their pop-up menu and double-click signal.
    Calendar = new TFormCalendar(this);
    Calendar->hide();
    QMenu *menu = Calendar->PopupMenu();
    // Read when an entry is triggered, not when the menu is built, so it yields the day the menu
    // was opened for.
    const auto dayOfMenu = [menu] { return GetDateOfDay(menu->property("Tag").toInt()); };
    menu->addAction(QStringLiteral("Праздник..."), this, [this, dayOfMenu] { ActionHolidayExecute(dayOfMenu()); });
    menu->addAction(QStringLiteral("Удалить праздник"), this, [this, dayOfMenu] { ActionDelHolidayExecute(dayOfMenu()); });
    connect(Calendar, &TFormCalendar::dayDoubleClicked, this,
            [this](QFrame *cell) { ActionHolidayExecute(GetDateOfDay(cell->property("Tag").toInt())); });

    // Connected after both tabs were added, so building the page does not trigger it. A rebuild
    // that was put off while the list was showing is made up for here.
    connect(PageControlHolidays, &QTabWidget::currentChanged, this, [this] {
        if (isNeedRefreshHolidays)
            RebuildHolidayCalendar();
    });
    connect(MaskEditYearHolidays, &QLineEdit::returnPressed, this, [this] {
        // Writes the year back as it was understood, so 0985 becomes 985. setText does not emit
        // textEdited, hence the explicit rebuild.
        MaskEditYearHolidays->setText(QString::number(ShownYear()));
        RebuildHolidayCalendar();
    });
    // Follows each keystroke, so a half-typed 20 already shows the year 20.
    connect(MaskEditYearHolidays, &QLineEdit::textEdited, this, [this] { RebuildHolidayCalendar(); });
    // The handler set before is kept and runs first; the calendar is then rebuilt from the
    // refreshed rows.
    const DataSet::Event earlier = tables.TableHolidays->afterRefresh;
    tables.TableHolidays->afterRefresh = [this, earlier](DataSet &table) {
        if (earlier)
            earlier(table);
        RebuildHolidayCalendar();
    };
}

int THolidaysPage::ShownYear() const { return HolidayCalendarYear(MaskEditYearHolidays->text()); }

// The copies carry the ID because an index into this list says nothing about the table's current
// row.
QList<THolidayRow> THolidaysPage::rows() const
{
    QList<THolidayRow> list;
    ForEachRecord(m_tables.TableHolidays, [&list](DataSet &row) {
        list << THolidayRow{row.fieldByName(QStringLiteral("ID"))->asInteger(),
                            row.fieldByName(QStringLiteral("NAME"))->asString(),
                            row.fieldByName(QStringLiteral("D"))->asInteger(),
                            row.fieldByName(QStringLiteral("HTYPE"))->asInteger()};
    });
    return list;
}

// Twelve month panels, three to a row; January, April, July and October
// start a row.
void THolidaysPage::layoutMonths(int year)
{
    QWidget *owner = ScrollBoxHolidays->widget();
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (int month = 1; month <= 12; ++month) {
        // Panels are created on the first pass and reused for every later year.
        if (MonthPanels.size() < month)
            MonthPanels << Calendar->CreateCalendar(owner);
        QFrame *panel = MonthPanels[month - 1];
        Calendar->InitCalendar(panel, QDate(year, month, 1), true);
        // Starts a new row below the tallest panel of the last one. With panels 200 wide and 150
        // high, April (month 4, 3 % 3 == 0) goes to x = 0, y = 156.
        if ((month - 1) % monthsPerRow == 0 && month > 1) {
            x = 0;
            y += rowHeight + monthGap;
            rowHeight = 0;
        }
        panel->move(x, y);
        x += panel->width() + monthGap;
        rowHeight = qMax(rowHeight, panel->height());
        // x already includes the gap after the panel, so three panels of 200 give a width of 618.
        width = qMax(width, x);
    }
    // The last row's height is not yet part of y: with panels 150 high, y is 468 and the total
    // 618.
    owner->resize(width, y + rowHeight);
    m_panelsYear = year;
}

void THolidaysPage::RebuildHolidayCalendar()
{
    // Set before the checks, so that an early return leaves the request pending.
    isNeedRefreshHolidays = true;
    TFTable *holidays = m_tables.TableHolidays;
    if (!isVisible() || PageControlHolidays->currentIndex() != calendarTab || !holidays->isActive())
        return;
    isNeedRefreshHolidays = false;
    const int year = ShownYear();
    // m_panelsYear starts at 0 and ShownYear is at least 1, so the first rebuild always goes
    // through layoutMonths. The twelve panels therefore exist before any mark is set.
    if (year != m_panelsYear)
        layoutMonths(year);
    else
        for (QFrame *panel : MonthPanels)
            Calendar->InitCalendar(panel, TFormCalendar::FirstDay(panel), true);
    const QString typeLabel = holidays->fieldByName(QStringLiteral("HTYPE"))->displayLabel();
    // HolidayMarks returns only days of the shown year, so the month alone picks the panel.
    for (const THolidayMark &mark : HolidayMarks(rows(), year, typeLabel))
        Calendar->InitDay(MonthPanels[mark.day.month() - 1], mark.day, mark.color, mark.info, mark.hint);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so new panels
    // need an explicit show.
    for (QFrame *panel : MonthPanels)
        panel->show();
}

// A day with a holiday opens that holiday; a day without one asks first and then inserts a row. A
// one-off holiday is found before a yearly one on the same day.
void THolidaysPage::ActionHolidayExecute(const QDate &day)
{
    TFTable *holidays = m_tables.TableHolidays;
    const QList<THolidayRow> list = rows();
    const int found = FindHolidayOfDay(list, day);
    if (found >= 0) {
        LocateRecord(holidays, QStringLiteral("ID"), list[found].id);
    } else {
        // Without the right a double click on an ordinary day does nothing.
        if (!m_isRight("RIGHT_HOLIDAYS_NEW"))
            return;
        const QString question = QStringLiteral("Ввести праздник на %1 ?").arg(QLocale().toString(day, QLocale::ShortFormat));
        if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        holidays->insert();
        // Set before the dialog opens, because the dialog reads D to decide whether the holiday is
        // yearly.
        holidays->fieldByName(QStringLiteral("D"))->setValue(GetDayNumber(day));
    }
    TFormMasterHolidays dialog(*holidays, day, m_isRight("RIGHT_HOLIDAYS_EDIT"));
    // The result is not needed: the dialog has posted or cancelled the row by the time it returns.
    dialog.Run();
}

void THolidaysPage::ActionDelHolidayExecute(const QDate &day)
{
    const QList<THolidayRow> list = rows();
    const int found = FindHolidayOfDay(list, day);
    // No question is asked when the day has no holiday or the right is missing.
    if (found < 0 || !m_isRight("RIGHT_HOLIDAYS_DEL"))
        return;
    const QString question = QStringLiteral("Удалить праздник на %1 ?").arg(QLocale().toString(day, QLocale::ShortFormat));
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TFTable *holidays = m_tables.TableHolidays;
    // The row is looked up only after the answer; if it can no longer be found, nothing is
    // removed.
    if (LocateRecord(holidays, QStringLiteral("ID"), list[found].id)) {
        holidays->remove();
        // The calendar is hooked to afterRefresh and not to removal, so the refresh is what takes
        // the mark away.
        RefreshDataSet(holidays);
    }
}

// A one-off holiday that has passed is written in grey, struck through.
void THolidaysPage::DBGridHolidaysGetCellParams(TCellParams &params) const
{
    const int d = params.value(QStringLiteral("D")).toInt();
    // Today's holiday still counts as current: on 10 May a one-off holiday of 9 May is struck
    // through, one of 10 May is not.
    if (d <= 0 || IsYearlyHoliday(d) || GetDateOfDay(d) >= AppClock().now().date())
        return;
    params.fontColor = Qt::gray;
    params.font.setStrikeOut(true);
}
