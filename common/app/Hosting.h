#pragma once
#include "HostLink.h"

#include <QString>

class FBDatabase;
class QWidget;

// The windows' side of hosting: the shell docks the main form into one of
// its tabs and takes its status texts over the message channel.

// Sets a status text on a StatusBarPanels panel or a QLabel; panel 0 also
// goes to the host (message 1035) while hosted, a main form exists and the
// program is not ending.
void SetStatusText(QWidget *control, const QString &text, int panel = 0);

// The whole caption of a window: "<title> <version> - <caption>" (title: the
// application title AppTitle), with the status and the database shown in
// status panels 1 and 2 of a status control, or appended to the title
// without one.
QString MakeAppTitle(FBDatabase *database, const QString &caption, const QString &status, QWidget *statusControl);

bool IsFormActive(QWidget *form);
bool IsApplicationActive();

// Keeps a hosted program in step with its host; false (and the program
// ending) when the host is gone. Runs from every Delay loop.
bool SyncWithHost();

// The main form sits inside the host's window.
bool IsDocked();
// A control carrying this property set to true is a fast-search panel: it is
// freed when the program loses the activation while the panel has the focus.
inline constexpr char FastSearchPanelProperty[] = "fastSearchPanel";
void FreeFastSearchPanel(QWidget *form);
// The modal result a form gets when the host takes the activation back.
inline constexpr int ModalResultAbort = 3;
// While docked, modal forms still waiting for an answer end with
// ModalResultAbort (the grey overlay is not a dialog and stays).
void AbortOtherModalForms();
// Gives the focus back to the control of the focused form that lost it.
void RefocusActiveControl();

// Docks the main form as the host last asked, once the form is up after the
// login; nothing when the host has not asked yet.
void ApplyLastDockOrder();

// Starts listening for the host's docking and closing messages (posted size
// messages naming the container window, the close message) and for Esc
// during waits, and keeps every wait (Delay) in step with the host.
void InstallHostMessageHook();
