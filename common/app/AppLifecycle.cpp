#include "AppLifecycle.h"

#include "AppState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace {

QPointer<MainFormBase> mainForm;
bool showsMainForm = true;
bool quitAsked = false;

} // namespace

MainFormBase::MainFormBase(QWidget *parent) : QMainWindow(parent) {}

void MainFormBase::FormCloseQuery(QObject *, bool &) {}

void MainFormBase::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    if (!m_closeQueryRemoved)
        FormCloseQuery(this, canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

MainFormBase *MainForm() { return mainForm; }
void SetMainForm(MainFormBase *form) { mainForm = form; }
bool HasMainForm() { return !mainForm.isNull(); }
bool ShowsMainForm() { return showsMainForm; }
void SetShowsMainForm(bool shows) { showsMainForm = shows; }

void TerminateApp()
{
    Terminating = true;
    if (mainForm && !mainForm->closeQueryRemoved()) {
        bool canClose = true;
        try {
            mainForm->FormCloseQuery(qApp, canClose);
        } catch (...) {
        }
        mainForm->removeCloseQuery();
    }
    quitAsked = true;
    QCoreApplication::quit();
}

bool IsTerminating()
{
    return Terminating || quitAsked;
}

bool IsQuitAsked()
{
    return quitAsked;
}
