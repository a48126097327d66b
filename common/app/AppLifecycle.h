#pragma once
#include "ProgramState.h"

#include <QMainWindow>

// The main form of every program derives from this: shared code asks it
// questions through its close-query handler (a Sender whose class says what
// is asked; the answer comes back in canClose), and real close requests
// arrive the same way with a form or the application as Sender.
class MainFormBase : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainFormBase(QWidget *parent = nullptr);
    virtual void FormCloseQuery(QObject *sender, bool &canClose);

    // TerminateApp runs the handler once, then takes it away.
    bool closeQueryRemoved() const { return m_closeQueryRemoved; }
    void removeCloseQuery() { m_closeQueryRemoved = true; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closeQueryRemoved = false;
};

// The program's main form once it exists; none before (and after it is gone).
// Setting it links its close-query handler to the program's state (AskMainForm, TerminateApp).
MainFormBase *MainForm();
void SetMainForm(MainFormBase *form);
bool HasMainForm();
