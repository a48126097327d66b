#pragma once
// What the main windows of the client programs do alike: the manual, the
// about box, the close query and the program's end.
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TDM;

// The manual in a folder: the PDF named after the database alias, else the
// first PDF there by name; empty when there is none.
QString ProgramManualIn(const QString &folder, const QString &aliasName);
// Opens the manual of the program's folder; tells the operator when there
// is none or it cannot be opened.
void OpenProgramManual();
// The splash form again, shown non-modally over the window.
void ShowAboutBox(QWidget *window);
// The close query of a client's main window (sender: the window itself or
// the application): the operator is asked unless the program already ends or
// the window is hidden, every table must post, then end() runs. Whether the
// window may close.
bool ClientCloseQuery(QWidget &window, QObject *sender, const std::function<void()> &end);
// The program's end: the ending text in the status bar while the refresh
// stops and saveSettings keeps what the window keeps.
void EndClientProgram(TDM &dm, QWidget *statusBar, const std::function<void()> &saveSettings);

// What every hosted client window gives up to its host: the frame, the help
// menu, the about box and exit, and the status bar; the file menu takes the
// host's title for it.
struct THostedFrame
{
    QWidget *window;
    QMenu *fileMenu;
    QString fileMenuTitle;
    QMenu *helpMenu;
    QAction *help, *about, *exit;
    QWidget *statusBar;
};
void ApplyHostedFrame(const THostedFrame &frame);

// The page actions of a main window, one checkable action per page. A click
// checks its action before the switch runs, so the check marks cannot tell
// which page is shown: the page switched to last does.
class TPageActions
{
public:
    TPageActions() = default;
    explicit TPageActions(QList<QAction *> pages) : m_pages(std::move(pages)) {}

    QAction *Shown() const { return m_shown; }
    // Whether action becomes the shown page: not when the window may not
    // leave its page (pending edits that cannot be posted) nor when it is
    // shown already. Either way the shown page alone stays checked.
    bool Switch(QAction *action, bool mayLeave);

private:
    QList<QAction *> m_pages;
    QAction *m_shown = nullptr;
};
