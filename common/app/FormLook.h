#pragma once

class QMainWindow;
class QWidget;

// The common look of a form: the application's font (the installation's font
// rules) and status bars high enough for their text. Without a form: every
// top-level form.
void ApplyFormLook(QWidget *form = nullptr);

// Tidies the separators of a main window's menu bar and its menus.
void HideMenuBarSeparators(QMainWindow *form);

// The application starts minimised, or shows its main form minimised.
void SetAppInitialMainFormState(bool minimised);
void SetAppIconic(bool iconic);
