/*
 * Keeps track of the program's main form and connects its close-query handler to the shared
 * program state. A window close runs the handler through closeEvent, while the state reaches the
 * same handler through the two callbacks that SetMainForm installs. Once the ending callback has
 * run, the form closes without being asked again.
 */
#include "AppLifecycle.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

namespace {

QPointer<MainFormBase> mainForm;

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
bool HasMainForm() { return !mainForm.isNull(); }

void SetMainForm(MainFormBase *form)
{
    mainForm = form;
    if (!form) {
        SetMainFormLink({});
        return;
    }
    // The callbacks can outlive the form, so they hold a guarded pointer and do nothing once it is
    // gone.
    const QPointer<MainFormBase> linked(form);
    TMainFormLink link;
    link.query = [linked](QObject *sender, bool &canClose) {
        if (linked)
            linked->FormCloseQuery(sender, canClose);
    };
    link.ending = [linked] {
        if (!linked || linked->closeQueryRemoved())
            return;
        // Taken away even when the handler fails (TerminateApp ignores the failure).
        const auto removed = qScopeGuard([&linked] {
            if (linked)
                linked->removeCloseQuery();
        });
        bool canClose = true;
        linked->FormCloseQuery(qApp, canClose);
    };
    SetMainFormLink(std::move(link));
}
