/*
 * Builds and fills month panels made of plain Qt widgets that are found again by object name.
 * buildMonthPanel makes a fixed grid of 42 cells once; InitCalendar then lays a month over it and
 * must run before InitDay, which finds its cell through the panel's Tag and ColumnOffset. Running
 * InitCalendar again wipes the marks that InitDay left. One event filter serves the cells of the
 * panels made by the same object and turns mouse events into signals or the shared pop-up menu.
 */
#include "FormCalendar.h"

#include "CommonTime.h"

#include <QApplication>
#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

namespace {

const QColor panelColor(0xF0, 0xF0, 0xF0);
// The trailing note has the same colour with its bytes in the order blue, green, red.
const QColor titleColor(0x00, 0x40, 0x82); // $00824000
constexpr char tagProperty[] = "Tag";

// A property that was never set reads as 0, the same as a cell outside the month.
int tagOf(const QObject *object)
{
    return object->property(tagProperty).toInt();
}

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette look = widget->palette();
    look.setColor(role, color);
    widget->setPalette(look);
    // Without auto fill a child widget leaves its background to the parent, and the new colour
    // would not show.
    if (role == QPalette::Window)
        widget->setAutoFillBackground(true);
}

QString capitalized(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

// The month alone, as a title names it ("Январь 2026", not the "января" of a date).
QString monthTitle(const QDate &first)
{
    const QLocale russian(QLocale::Russian);
    return capitalized(russian.standaloneMonthName(first.month())) + u' ' + QString::number(first.year());
}

// A weekday counted from Sunday = 1 in its short form ("Пн"): a day's
// column is too narrow for the full name.
QString shortDayName(int dayFromSunday)
{
    // Qt counts weekdays from Monday = 1: Sunday, 1 here, gives (1 + 5) % 7 + 1 = 7, and Monday, 2
    // here, gives 1.
    return capitalized(QLocale(QLocale::Russian).standaloneDayName((dayFromSunday + 5) % 7 + 1, QLocale::ShortFormat));
}

QString weekRowName(int row)
{
    return QStringLiteral("PanelWeek%1").arg(row + 1);
}

QString cellName(int column)
{
    return QStringLiteral("Day%1").arg(column);
}

// Weekday of a date counted from Sunday = 1.
int weekdayFromSunday(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

// Finds the day cell for an event on the cell itself or on one of its labels. A QLabel is a QFrame
// too, so the cast alone cannot tell them apart: the name decides, and then the parent is tried.
// Null for other objects.
QFrame *cellOwning(QObject *object)
{
    auto *cell = qobject_cast<QFrame *>(object);
    if (!cell || !cell->objectName().startsWith(QLatin1String("Day")))
        cell = qobject_cast<QFrame *>(object->parent());
    return cell && cell->objectName().startsWith(QLatin1String("Day")) ? cell : nullptr;
}

} // namespace

TFormCalendar::TFormCalendar(QWidget *parent) : QWidget(parent), m_popupMenu(new QMenu(this))
{
    QFont font = QApplication::font("QMessageBox");
    font.setBold(true);
    setFont(font);
    // The font has to be set before this call, because buildMonthPanel derives the info text's
    // font and position from it.
    m_panel = buildMonthPanel(this);
}

QFrame *TFormCalendar::buildMonthPanel(QWidget *owner)
{
    auto *panel = new QFrame(owner);
    panel->setObjectName(QStringLiteral("Panel"));
    setColor(panel, QPalette::Window, panelColor);
    panel->setFixedSize(7 * CellWidth, TitleHeight + WeekdayHeight + WeekRows * CellHeight);

    auto *title = new QLabel(panel);
    title->setObjectName(QStringLiteral("Panel1"));
    title->setGeometry(0, 0, panel->width(), TitleHeight);
    title->setAlignment(Qt::AlignCenter);
    setColor(title, QPalette::Window, titleColor);
    setColor(title, QPalette::WindowText, Qt::white);

    auto *weekdays = new QWidget(panel);
    weekdays->setObjectName(QStringLiteral("Panel2"));
    weekdays->setGeometry(0, TitleHeight, panel->width(), WeekdayHeight);
    for (int column = 0; column < 7; ++column) {
        auto *name = new QLabel(weekdays);
        name->setObjectName(cellName(column));
        name->setGeometry(column * CellWidth, 0, CellWidth, WeekdayHeight);
        name->setAlignment(Qt::AlignCenter);
    }

    QFont small = font();
    small.setBold(false);
    small.setPointSizeF(small.pointSizeF() * 0.75);
    // The info text starts below the day number's digits, which have no
    // descent: two lines of it (a work graph's "09:00 18:00") fit the cell.
    const int infoTop = 1 + QFontMetrics(font()).ascent() + 1;
    for (int row = 0; row < WeekRows; ++row) {
        auto *week = new QWidget(panel);
        week->setObjectName(weekRowName(row));
        week->setGeometry(0, TitleHeight + WeekdayHeight + row * CellHeight, panel->width(), CellHeight);
        for (int column = 0; column < 7; ++column) {
            auto *cell = new QFrame(week);
            cell->setObjectName(cellName(column));
            cell->setGeometry(column * CellWidth, 0, CellWidth, CellHeight);
            cell->setFrameShape(QFrame::Box);
            cell->setAutoFillBackground(true);
            auto *number = new QLabel(cell);
            number->setObjectName(QStringLiteral("Number"));
            number->setGeometry(0, 1, CellWidth, CellHeight / 2);
            number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            auto *info = new QLabel(cell);
            info->setObjectName(QStringLiteral("Info"));
            info->setGeometry(1, infoTop, CellWidth - 2, CellHeight - infoTop - 1);
            info->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            info->setWordWrap(true);
            info->setFont(small);
            // The labels lie over the cell and get the mouse events first, so they need the filter
            // as well.
            for (QWidget *part : {static_cast<QWidget *>(cell), static_cast<QWidget *>(number),
                                  static_cast<QWidget *>(info)})
                part->installEventFilter(this);
        }
    }
    panel->hide();
    return panel;
}

QFrame *TFormCalendar::CreateCalendar(QWidget *owner)
{
    return buildMonthPanel(owner);
}

QLabel *TFormCalendar::Title(QFrame *panel)
{
    return panel->findChild<QLabel *>(QStringLiteral("Panel1"));
}

QWidget *TFormCalendar::WeekRow(QFrame *panel, int row)
{
    return panel->findChild<QWidget *>(weekRowName(row), Qt::FindDirectChildrenOnly);
}

// The names Day0 to Day6 repeat in each week row and in the weekday header, so a cell is searched
// only among the direct children of its row. A row outside the grid gives null.
QFrame *TFormCalendar::DayCell(QFrame *panel, int row, int column)
{
    QWidget *week = WeekRow(panel, row);
    return week ? week->findChild<QFrame *>(cellName(column), Qt::FindDirectChildrenOnly) : nullptr;
}

QLabel *TFormCalendar::DayNumber(QFrame *cell)
{
    return cell->findChild<QLabel *>(QStringLiteral("Number"));
}

QLabel *TFormCalendar::DayInfo(QFrame *cell)
{
    return cell->findChild<QLabel *>(QStringLiteral("Info"));
}

QLabel *TFormCalendar::WeekdayName(QFrame *panel, int column)
{
    QWidget *row = panel->findChild<QWidget *>(QStringLiteral("Panel2"));
    return row->findChild<QLabel *>(cellName(column));
}

QDate TFormCalendar::FirstDay(QFrame *panel)
{
    return GetDateOfDay(tagOf(panel));
}

QFrame *TFormCalendar::CellOfDay(QFrame *panel, const QDate &day)
{
    const QDate first = FirstDay(panel);
    const int k = int(first.daysTo(day)) + 1;
    if (k < 1 || k > first.daysInMonth())
        return nullptr;
    // The month panel's column offset: the first day lies at offset + 1.
    const int index = k + panel->property("ColumnOffset").toInt();
    // Must agree with the placing in InitCalendar: for January 2026 the offset is 2, so the 15th
    // has index 17 and lies in row 2, column 3.
    return DayCell(panel, index / 7, index % 7);
}

// Makes a cell blank. Tag 0 is what the event filter tests to refuse the menu and the double-click
// signal; the background goes back to the panel's colour because InitDay may have painted it.
void TFormCalendar::resetCell(QFrame *panel, QFrame *cell)
{
    cell->setProperty(tagProperty, 0);
    setColor(cell, QPalette::Window, panel->palette().color(QPalette::Window));
    cell->setToolTip(QString());
    DayNumber(cell)->clear();
    DayInfo(cell)->clear();
    cell->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFormCalendar::InitCalendar(QFrame *panel, const QDate &month, bool visibleLastWeeks)
{
    const QDate first(month.year(), month.month(), 1);
    panel->setProperty(tagProperty, GetDayNumber(first));
    Title(panel)->setText(monthTitle(first));
    // Sunday = 1 goes to column 6 and Monday = 2 to column 0.
    for (int day = 1; day <= 7; ++day)
        WeekdayName(panel, (day + 5) % 7)->setText(shortDayName(day));
    // Every cell is cleared first, since the panel may have shown another month and the loop below
    // touches only the days of this one.
    for (int row = 0; row < WeekRows; ++row)
        for (int column = 0; column < 7; ++column)
            resetCell(panel, DayCell(panel, row, column));

    // b is the weekday of the day before the first, which puts day k at index k + b - 2. January
    // 2026 begins on a Thursday: b = 4, day 1 has index 3 (row 0, column 3) and day 31 has index
    // 33 (row 4, column 5).
    const int b = weekdayFromSunday(first.addDays(-1));
    panel->setProperty("ColumnOffset", b - 2);
    const int days = first.daysInMonth();
    for (int k = 1; k <= days; ++k) {
        QFrame *cell = DayCell(panel, (k + b - 2) / 7, (k + b - 2) % 7);
        cell->setProperty(tagProperty, GetDayNumber(first.addDays(k - 1)));
        DayNumber(cell)->setText(QString::number(k));
        cell->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    // The last day has index b + days - 2; row 4 starts at index 28 and row 5 at 35, hence the
    // limits 30 and 37. A February of 28 days that begins on a Monday has b + days = 29 and fits
    // four rows.
    const bool fifth = visibleLastWeeks || b + days >= 30;
    const bool sixth = visibleLastWeeks || b + days > 36;
    WeekRow(panel, 4)->setVisible(fifth);
    WeekRow(panel, 5)->setVisible(sixth);
    const int fullHeight = TitleHeight + WeekdayHeight + WeekRows * CellHeight;
    // 256 pixels with six rows, 37 less for each hidden one.
    panel->setFixedHeight(fullHeight - (fifth ? 0 : CellHeight) - (sixth ? 0 : CellHeight));
}

void TFormCalendar::InitDay(QFrame *panel, const QDate &day, const QColor &color, const QString &info,
                            const QString &hint)
{
    QFrame *cell = CellOfDay(panel, day);
    if (!cell)
        return;
    // A background in the colour of the day number would hide the number, so the cell then keeps
    // the background it has.
    if (color.isValid() && color != DayNumber(cell)->palette().color(QPalette::WindowText))
        setColor(cell, QPalette::Window, color);
    cell->setToolTip(hint);
    DayInfo(cell)->setText(info);
}

// dayClicked is emitted for blank cells too, so a host has to look at the cell's Tag; the
// double-click signal and the menu are limited to days of the month.
bool TFormCalendar::eventFilter(QObject *watched, QEvent *event)
{
    QFrame *cell = cellOwning(watched);
    if (!cell)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit dayClicked(cell);
        return false;
    case QEvent::MouseButtonDblClick:
        if (tagOf(cell) != 0)
            emit dayDoubleClicked(cell);
        return true;
    case QEvent::ContextMenu:
        if (tagOf(cell) == 0)
            return true;
        // Stored before the menu opens, so that its actions can read the day. popup returns at
        // once, so the value must outlive this call.
        m_popupMenu->setProperty(tagProperty, tagOf(cell));
        if (!m_popupMenu->isEmpty())
            m_popupMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        return false;
    }
}
