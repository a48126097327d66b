#pragma once
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QToolBar;
class TDBGridEh;
class TDMTables;
class TSoundActions;
class TFTable;
struct TCellParams;

// The event names page: the system's events with their names, colours,
// priorities, viewing and confirmation times and sounds, as the monitor and
// the journal show them. Its tool bar carries the main window's sound
// actions (their target is the current event while the page shows) and the
// colour choice; the panel beside it shows the current event's colour.
class TEventNamesPage : public QWidget
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    // The colour dialog: the chosen colour, or an invalid one when cancelled.
    using ChooseColor = std::function<QColor(const QColor &initial)>;
    TEventNamesPage(TDMTables &tables, IsRight isRight, TSoundActions &sound, QWidget *parent = nullptr);

    void ActionEventColorExecute();
    // Enabled state of the page's actions and controls.
    void DataSourceEventNamesStateChange();

    QAction *ActionEventColor;
    QToolBar *ActionToolBarEventNames;
    QFrame *PanelEventColor;
    TDBGridEh *DBGridEventNames;
    ChooseColor chooseColor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DBEditEventColorChange();
    void addColumns();
    static bool inColumn(const TCellParams &params, const char *field);
    // The sound's icon where the event has one, the icon of the event's
    // object class beside its name, and the event's colour behind the row.
    void DBGridEventNamesSoundGetCellParams(TCellParams &params) const;
    void DBGridEventNamesNameGetCellParams(TCellParams &params) const;
    void DBGridEventNamesGetCellParams(TCellParams &params) const;

    TDMTables &m_tables;
    IsRight m_isRight;
    TSoundActions &m_sound;
};

// A colour as the database keeps it (blue, green, red from the high byte
// down; 0 is none), and back.
int ColorToValue(const QColor &color);
QColor ValueToColor(int value);
