#pragma once
#include <QTime>

class QWidget;
class TDM;

// The close-programs dialog: asks whether every running program of the
// system shall end, and start again after a delay, and whether this program
// ends too; on OK it posts the request (CloseAppsRequest.h). Creating it runs
// the whole dialog, as the programs that link it expect; Tag then holds the
// result: 1 when the request was posted, else 0 (no database, a declined
// question, or an operator without the right).
class TFormCloseApps
{
public:
    // The dialog opens over the window of `parent` (none: the main form).
    explicit TFormCloseApps(TDM &dm, QWidget *parent = nullptr);

    int Tag = 0;

private:
    // The choices of the dialog, kept per user in the program's settings.
    struct Choice
    {
        bool restart = true;
        QTime delay = QTime(0, 1);
        bool closeSelf = false;
    };

    bool ask(Choice &choice, bool closeSelfOffered, QWidget *parent);
    static QString settingsKey();
    static void loadChoice(Choice &choice, bool closeSelfOffered);
    static void saveChoice(const Choice &choice, bool closeSelfOffered);
};
