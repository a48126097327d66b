/*
 * Lets the user pick a day, a time, both or a range of days in a frameless window placed under a
 * control. GetDateTime() loads the pickers, places the window and runs it; the OK action stores
 * the time in t, and withChosenTime() joins it to the day afterwards. A picker serves one call and
 * must be made with new, because runModal() ends with deleteLater(). Parts to be hidden must be
 * hidden before that call, as this decides what is loaded and read.
 */
#include "TFormGetDate.h"

#include "Dialogs.h"
#include "FormLook.h"
#include "TDBGridEh.h"
#include "TMonthCalendar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int bevelWidth = 2;

QDate yearOne(const QDate &day)
{
    return QDate(1, day.month(), day.day());
}

} // namespace

TFormGetDate::TFormGetDate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), Panel(new QFrame(this)),
      MonthCalendar(new TMonthCalendar(Panel)), PanelTime(new QWidget(Panel)), LabelTime(new QLabel(PanelTime)),
      TimePicker(new QTimeEdit(PanelTime)), ToolBar(new QToolBar(PanelTime)),
      ActionOk(new QAction(QStringLiteral("OK"), this)), ActionCancel(new QAction(QStringLiteral("Отмена"), this))
{
    FormGetDate = this;
    const QWidget *active = QApplication::activeWindow();
    // Over a window that stays on top, a plain one would open hidden behind it.
    if (active && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint);

    // The form's own colour, the selection background, shows as a frame.
    QPalette look = palette();
    look.setColor(QPalette::Window, TDBGridEh::selectionColor());
    setPalette(look);
    setAutoFillBackground(true);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(Panel);

    Panel->setFrameShape(QFrame::Panel);
    Panel->setLineWidth(bevelWidth);
    Panel->setAutoFillBackground(true);
    QPalette window = Panel->palette();
    window.setColor(QPalette::Window, window.color(QPalette::Base));
    Panel->setPalette(window);
    auto *panel = new QVBoxLayout(Panel);
    panel->setContentsMargins(bevelWidth, bevelWidth, bevelWidth, bevelWidth);
    panel->addWidget(MonthCalendar);
    panel->addWidget(PanelTime);

    connect(MonthCalendar, &QCalendarWidget::activated, ActionOk, &QAction::trigger);

    PanelTime->setFixedHeight(27);
    auto *time = new QHBoxLayout(PanelTime);
    time->setContentsMargins(2, 0, 2, 0);
    LabelTime->setText(QStringLiteral("&Время"));
    LabelTime->setBuddy(TimePicker);
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->addWidget(LabelTime);
    time->addWidget(TimePicker, 1);
    time->addWidget(ToolBar);

    ActionOk->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    ActionCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *action : {ActionOk, ActionCancel}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        ToolBar->addAction(action);
    }
    ActionOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ActionCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ToolBar->setIconSize(QSize(20, 20));
    connect(ActionOk, &QAction::triggered, this, [this] {
        // Takes in what is typed but not yet interpreted; time() could otherwise give the earlier
        // value.
        TimePicker->interpretText();
        t = TimePicker->time();
        accept();
    });
    connect(ActionCancel, &QAction::triggered, this, &QDialog::reject);
}

TFormGetDate::~TFormGetDate() = default;

bool TFormGetDate::calendarShown() const
{
    // isHidden() tells of an explicit hide, while isVisible() would also be false before the
    // window is shown and after it has closed, when this is asked.
    return !MonthCalendar->isHidden();
}

bool TFormGetDate::timeShown() const
{
    return !TimePicker->isHidden();
}

void TFormGetDate::showEvent(QShowEvent *event)
{
    adjustSize();
    ApplyFormLook(this);
    QDialog::showEvent(event);
}

// A click elsewhere cancels.
void TFormGetDate::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        // The loss counts only after the window was once active, and only while the result is
        // still 0: closing on OK takes the activation away too.
        if (isActiveWindow())
            m_wasActive = true;
        else if (m_wasActive && isVisible() && result() == 0)
            reject();
    }
    QDialog::changeEvent(event);
}

// A day the calendar cannot show: the day of a time-only value (the year 1)
// shows in the year 9999, anything else as today.
void TFormGetDate::showDay(const QDate &day)
{
    if (MonthCalendar->setDate(day))
        return;
    // 15 March of year 1 shows as 15 March 9999, and withChosenTime() turns it back.
    if (day.isValid() && day.year() == 1 && MonthCalendar->setDate(QDate(9999, day.month(), day.day())))
        return;
    MonthCalendar->setDate(QDate::currentDate());
}

void TFormGetDate::placeUnder(const QRect &rect, QWidget *control)
{
    adjustSize();
    QPoint at = control ? control->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)) : QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside, hence the 1: in an area from 0 to 1919 a window 300 wide
    // asked for at 1800 goes to 1620. qMax is applied last, so that a window larger than the area
    // keeps its top left corner in view.
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - height())));
    move(at);
}

// The picker frees itself once closed (after its caller read the choice).
bool TFormGetDate::runModal()
{
    const bool chosen = ShowFormModal(this, property("tag").toInt()) == QDialog::Accepted;
    deleteLater();
    return chosen;
}

QDateTime TFormGetDate::withChosenTime(const QDate &day) const
{
    // The chosen time is not used here: 15 March 9999 becomes 15 March of year 1 at midnight.
    if (day.year() == 9999)
        return QDateTime(yearOne(day), QTime(0, 0));
    return QDateTime(day, timeShown() ? t : QTime(0, 0));
}

QDateTime TFormGetDate::GetDateTime(const QRect &rect, QWidget *control, const QDateTime &date)
{
    TimePicker->setTime(date.isValid() ? date.time() : QTime(0, 0));
    if (calendarShown())
        showDay(date.isValid() ? date.date() : QDate::currentDate());
    placeUnder(rect, control);
    if (!runModal())
        return {};
    // Without the calendar the given day stays, and a missing one becomes 1 January of year 1, the
    // year of a time-only value.
    const QDate day = calendarShown() ? MonthCalendar->selectedDate()
                                      : (date.isValid() ? date.date() : QDate(1, 1, 1));
    return withChosenTime(day);
}

bool TFormGetDate::GetDateTime(const QRect &rect, QWidget *control, QDateTime &from, QDateTime &to)
{
    TimePicker->setTime(from.isValid() ? from.time() : QTime(0, 0));
    if (calendarShown()) {
        showDay(from.isValid() ? from.date() : QDate::currentDate());
        MonthCalendar->setMultiSelect(true);
        const QDate start = MonthCalendar->selectedDate();
        // daysTo() leaves out the first day, hence the strict comparison: with a limit of 7, 1 and
        // 7 May differ by 6 and fit, 1 and 8 May differ by 7 and do not.
        if (to.isValid() && start.daysTo(to.date()) < TMonthCalendar::maxSelectRange())
            MonthCalendar->setSelectionRange(start, to.date()); // falls back to the one day
    }
    placeUnder(rect, control);
    if (!runModal())
        return false;
    if (calendarShown()) {
        from = withChosenTime(MonthCalendar->rangeStart());
        to = withChosenTime(MonthCalendar->rangeEnd());
    } else {
        // Both ends get the same time. `from` is set first, since a missing `to` takes its day.
        from = withChosenTime(from.isValid() ? from.date() : QDate(1, 1, 1));
        to = withChosenTime(to.isValid() ? to.date() : from.date());
    }
    return true;
}
