#pragma once
#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QAction;
class QFrame;
class QLabel;
class QTimeEdit;
class QToolBar;
class TMonthCalendar;

// The drop-down date picker: a month calendar over a time field. Callers
// create it, hide the parts they do not need (MonthCalendar, or LabelTime
// with TimePicker) and ask once; it frees itself when it closes. Enter (or
// a double-click on a day) takes the choice, Esc or a click elsewhere
// drops it.
class TFormGetDate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormGetDate(QWidget *parent = nullptr);
    ~TFormGetDate() override;

    // Shows the picker under rect of control (at the mouse without a
    // control) on date (null: now); the moment chosen, or null when closed
    // without OK. A day shown in the year 9999 comes back in the year 1, the
    // day of time-only values.
    QDateTime GetDateTime(const QRect &rect, QWidget *control, const QDateTime &date);
    // The same for a period: true on OK, with from and to the first and last
    // day chosen (the chosen time added to both while the time field shows).
    bool GetDateTime(const QRect &rect, QWidget *control, QDateTime &from, QDateTime &to);

    QFrame *Panel;
    TMonthCalendar *MonthCalendar;
    QWidget *PanelTime;
    QLabel *LabelTime;
    QTimeEdit *TimePicker;
    QToolBar *ToolBar;
    QAction *ActionOk;
    QAction *ActionCancel;
    QTime t; // the time of day chosen

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool calendarShown() const;
    bool timeShown() const;
    void showDay(const QDate &day);
    void placeUnder(const QRect &rect, QWidget *control);
    bool runModal();
    QDateTime withChosenTime(const QDate &day) const;

    bool m_wasActive = false;
};

// The last picker created; none once it has closed.
inline QPointer<TFormGetDate> FormGetDate;
