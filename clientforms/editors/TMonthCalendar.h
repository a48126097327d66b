#pragma once
#include <QCalendarWidget>

// The month calendar of the date picker: one day, or, with multiple
// selection on, a range of up to maxSelectRange() days (a click with Shift
// held extends the range from the day selected before).
class TMonthCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit TMonthCalendar(QWidget *parent = nullptr);

    static int maxSelectRange() { return 31; }
    bool multiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);

    // Shows and selects the day; false when it lies outside the calendar's range.
    bool setDate(const QDate &date);
    // False (and nothing changed) without multiple selection, for a
    // reversed range or one longer than maxSelectRange() days.
    bool setSelectionRange(const QDate &from, const QDate &to);
    // The first and last selected day (the same day without a range).
    QDate rangeStart() const;
    QDate rangeEnd() const;

private:
    void dayClicked(const QDate &date);
    void selectionMoved();
    void paintRange();

    bool m_multiSelect = false;
    QDate m_from, m_to; // the range; null: the selected day alone
    QDate m_shown;      // the selected day as last seen
    QDate m_anchor;     // where a Shift+click range starts
    bool m_settingRange = false;
};
