#pragma once
#include "ProgramState.h"

#include <QList>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QGroupBox;
class QWidget;

// Message boxes captioned with the application title, over the window of
// `parent` (none: the main form) and kept on top as that window is. The
// caller owns the box.
std::unique_ptr<QMessageBox> CreateAppMessageDialog(const QString &text, QMessageBox::Icon kind,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                                    QWidget *parent = nullptr);
// Moves a message box's buttons one row down and puts the group in their
// place, across the box's width: the controls of a question that needs more
// than its buttons.
void PlaceUnderPrompt(QMessageBox &box, QGroupBox *group);
// Shown modally over the grey overlay; the answer is the button pressed.
QMessageBox::StandardButton ShowMessageDlg(const QString &text, QMessageBox::Icon kind,
                                           QMessageBox::StandardButtons buttons);
// Over the window of `parent` (none: the active window, else the main form).
QMessageBox::StandardButton ShowMessageDlgDef(const QString &text, QMessageBox::Icon kind,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton, QWidget *parent = nullptr);
// A message whose details (a database's own words) stay behind a
// "Подробнее" button; none without details. The answer is the button pressed.
QMessageBox::StandardButton ShowMessageDlgDetailed(const QString &text, const QString &details, QMessageBox::Icon kind,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// Puts details behind the box's "Подробнее" button; nothing without details.
void SetMessageDetails(QMessageBox &box, const QString &details);

// Tests answer message dialogs through a hook instead of a person: while a
// hook is set, ShowMessageDlg asks it and shows nothing.
using MessageDialogHook = std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::Icon kind)>;
void SetMessageDialogHook(MessageDialogHook hook);

// Puts the operator questions of the layers without windows (OperatorQuestions.h)
// into message boxes: a question with Yes and No, a notice with Ok.
void InstallOperatorDialogs();

void ShowNoRightMessage();
void ShowNoAccessMessage();
// The warning that the server (application 3) does not run.
void ShowServerNotRunningMessage();
// True unless the operator answers No.
bool AskStopOperation();
// True when the operator does NOT confirm leaving; a confirmed exit keeps the
// overlay. The question stands over the window that is closing.
bool AskExitProgram(QWidget *window);

// Shows a dialog modally with a tag; the active window learns that it lost
// and regained activation.
int ShowFormModal(QDialog *form, int tag);

// A countdown inside a non-modal message box: the digit of the seconds left
// replaces the sixth character from the end of the text every 100 ms. Ends
// with the button pressed, NoButton when the time ran out, or Cancel when the
// box was closed or never shown, or the program was told to stop.
QMessageBox::StandardButton RunCountdown(QMessageBox &box, const QString &text, int seconds = 9);

// Hides leading and trailing separators and collapses runs of them to one.
void HideMenuSeparators(const QList<QAction *> &actions);
