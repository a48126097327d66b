#pragma once
#include <QColor>
#include <QDate>
#include <QFrame>
#include <QPointer>

class QLabel;
class QMenu;

// The calendar template: one month as a title, the weekday names and six
// week rows of day cells. A host makes as many month panels as it shows
// (CreateCalendar), sets each to its month (InitCalendar) and marks days
// with colours, hints and short texts (InitDay).
//
// Tags as the hosts read them (the "Tag" property): a month panel's is the
// day number of its first day; a day cell's is its day number, 0 for cells
// outside the month.
class TFormCalendar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellWidth = 33;
    static constexpr int CellHeight = 37;
    static constexpr int TitleHeight = 17;
    static constexpr int WeekdayHeight = 17;
    static constexpr int WeekRows = 6;

    explicit TFormCalendar(QWidget *parent = nullptr);

    // A hidden month panel placed in the owner.
    QFrame *CreateCalendar(QWidget *owner);
    // Prepares a month panel for the month of the date (which becomes its
    // Tag). The fifth and sixth week rows show only when the month reaches
    // them, unless visibleLastWeeks; the panel's height follows.
    void InitCalendar(QFrame *panel, const QDate &month, bool visibleLastWeeks);
    // Marks a day of the panel's month: its colour (unless invalid or the
    // cell's font colour), hint and info text. Dates outside the month are
    // ignored.
    void InitDay(QFrame *panel, const QDate &day, const QColor &color, const QString &info, const QString &hint);

    // The parts of a month panel, for hosts and tests.
    static QLabel *Title(QFrame *panel);
    static QWidget *WeekRow(QFrame *panel, int row);            // 0 .. 5
    static QFrame *DayCell(QFrame *panel, int row, int column); // column 0 = Monday
    static QFrame *CellOfDay(QFrame *panel, const QDate &day);  // none outside the month
    static QLabel *DayNumber(QFrame *cell);
    static QLabel *DayInfo(QFrame *cell);
    static QLabel *WeekdayName(QFrame *panel, int column);
    static QDate FirstDay(QFrame *panel);

    // The pop-up menu of day cells; its "Tag" property is the day number of
    // the cell last right-clicked.
    QMenu *PopupMenu() const { return m_popupMenu; }

signals:
    void dayClicked(QFrame *cell);
    // A double-click on a cell of the month (the host's question for that day).
    void dayDoubleClicked(QFrame *cell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *buildMonthPanel(QWidget *owner);
    void resetCell(QFrame *panel, QFrame *cell);

    QFrame *m_panel; // the template's own month
    QMenu *m_popupMenu;
};
