#pragma once
#include "SoundTarget.h"

#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QToolBar;
class TDBGridEh;
class TFormMediaPlay;
class TDMTables;
class TFTable;
struct TCellParams;

// The event names page: the system's events with their names, colours,
// priorities, viewing and confirmation times and sounds, as the monitor and
// the journal show them. Its tool bar carries the sound actions and the
// colour choice; the panel beside it shows the current event's colour.
class TEventNamesPage : public QWidget
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    // The colour dialog: the chosen colour, or an invalid one when cancelled.
    using ChooseColor = std::function<QColor(const QColor &initial)>;
    TEventNamesPage(TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);

    void ActionEventColorExecute();
    // Enabled state of the page's actions and controls.
    void DataSourceEventNamesStateChange();

    // The sound actions (also offered by the main menu).
    QAction *ActionLoadSound, *ActionSaveSound, *ActionDeleteSound, *ActionPlaySound, *ActionEventColor;
    QToolBar *ActionToolBarEventNames;
    QFrame *PanelEventColor;
    TDBGridEh *DBGridEventNames;
    ChooseColor chooseColor;
    // File dialogs; tests answer them.
    std::function<QString()> openWAVDialog, saveWAVDialog;
    // The program's sound player, when the main window has one; else the page makes its own.
    TFormMediaPlay *SharedPlayer = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ActionLoadSoundExecute();
    void ActionSaveSoundExecute();
    void ActionDeleteSoundExecute();
    void ActionPlaySoundExecute();
    void DBEditEventColorChange();
    void DBGridEventNamesGetCellParams(TCellParams &params) const;

    TDMTables &m_tables;
    IsRight m_isRight;
    TFormMediaPlay *player();

    TSoundTarget m_sound;
    TFormMediaPlay *m_player = nullptr;
};

// A colour as the database keeps it (blue, green, red from the high byte
// down; 0 is none), and back.
int ColorToValue(const QColor &color);
QColor ValueToColor(int value);
