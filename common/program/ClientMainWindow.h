#pragma once
// What the main windows of the client programs do alike: the manual, the
// about box, the close query and the program's end.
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
// Opens the manual of the program's folder, when there is one.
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
