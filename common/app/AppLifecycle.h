#pragma once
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
MainFormBase *MainForm();
void SetMainForm(MainFormBase *form);
bool HasMainForm();
// Whether the application shows its main form (false for a hidden start, -S).
bool ShowsMainForm();
void SetShowsMainForm(bool shows);

// Ends the program in order: Terminating := true, the main form's close-query
// handler runs once (its failures ignored), then the application is asked to quit.
void TerminateApp();
// Terminating, or the application has been asked to quit.
bool IsTerminating();
// Only whether the application has been asked to quit (waits stop then).
bool IsQuitAsked();
