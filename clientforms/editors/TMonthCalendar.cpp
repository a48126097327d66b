/*
 * Adds a day range to Qt's single-day calendar by keeping its ends in m_from and m_to and painting
 * the days through text formats. A change of the selected day runs selectionMoved, which drops the
 * range and remembers an anchor; dayClicked then builds a new range from that anchor when Shift is
 * held.
 */
#include "TMonthCalendar.h"

#include "TDBGridEh.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTextCharFormat>

TMonthCalendar::TMonthCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(ISOWeekNumbers);
    setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    connect(this, &QCalendarWidget::clicked, this, &TMonthCalendar::dayClicked);
    connect(this, &QCalendarWidget::selectionChanged, this, &TMonthCalendar::selectionMoved);
}

void TMonthCalendar::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on) {
        m_from = m_to = QDate();
        paintRange();
    }
}

bool TMonthCalendar::setDate(const QDate &date)
{
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return false;
    setSelectedDate(date);
    setCurrentPage(date.year(), date.month());
    return true;
}

bool TMonthCalendar::setSelectionRange(const QDate &from, const QDate &to)
{
    // The count includes both ends: 1 to 31 January is 30 days apart and passes, 1 January to 1
    // February is 31 apart and is refused.
    if (!m_multiSelect || !from.isValid() || !to.isValid() || to < from || from.daysTo(to) >= maxSelectRange())
        return false;
    {
        // setDate changes the selected day, and without the flag selectionMoved would treat that
        // as the user leaving the range.
        const QScopedValueRollback setting(m_settingRange, true);
        if (!setDate(from))
            return false;
    }
    m_from = from;
    m_to = to;
    m_shown = from;
    paintRange();
    return true;
}

QDate TMonthCalendar::rangeStart() const
{
    return m_from.isValid() ? m_from : selectedDate();
}

QDate TMonthCalendar::rangeEnd() const
{
    return m_to.isValid() ? m_to : selectedDate();
}

void TMonthCalendar::dayClicked(const QDate &date)
{
    if (!m_multiSelect || !(QApplication::keyboardModifiers() & Qt::ShiftModifier) || !m_anchor.isValid())
        return;
    QDate from = qMin(m_anchor, date), to = qMax(m_anchor, date);
    // A longer range is cut at the clicked end: anchor 10 January with a click on 20 March gives
    // 10 January to 9 February.
    if (from.daysTo(to) >= maxSelectRange()) {
        if (date < m_anchor)
            from = to.addDays(1 - maxSelectRange());
        else
            to = from.addDays(maxSelectRange() - 1);
    }
    const QDate anchor = m_anchor;
    setSelectionRange(from, to);
    m_anchor = anchor;
}

// Any other change of the selected day ends the range; the range's start
// (or the day selected before) anchors a Shift+click.
void TMonthCalendar::selectionMoved()
{
    if (m_settingRange)
        return;
    // m_shown still holds the previous day here, so it is read before being replaced.
    m_anchor = m_from.isValid() ? m_from : m_shown;
    m_shown = selectedDate();
    if (!m_from.isValid())
        return;
    m_from = m_to = QDate();
    paintRange();
}

void TMonthCalendar::paintRange()
{
    // A null date clears the formats of all days, which removes the old range.
    setDateTextFormat(QDate(), QTextCharFormat());
    if (!m_from.isValid())
        return;
    QTextCharFormat selected;
    selected.setBackground(TDBGridEh::selectionColor());
    selected.setForeground(TDBGridEh::selectionTextColor());
    for (QDate day = m_from; day <= m_to; day = day.addDays(1))
        setDateTextFormat(day, selected);
}
