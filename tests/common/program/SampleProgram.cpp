// A program of the system reduced to its entry: its main form opens SYSTEMS
// and ends itself shortly after the start, or with -stay only when it is
// told to (a termination signal), reading SYSTEMS and registering again
// meanwhile; with -ask also under a modal question, with -throw after a
// failing handler.
#include "AppLifecycle.h"
#include "DM.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "FTable.h"
#include "InitApplication.h"
#include "ProgramEntry.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

class SampleForm : public MainFormBase
{
public:
    SampleForm(TDM &dm, QWidget *status) : m_systems(&dm)
    {
        m_systems.setTag(52);
        m_systems.setTableName(QStringLiteral("SYSTEMS"));
        dm.AddTable(&m_systems);
        if (!InitApplication(&dm, {52}, status))
            TerminateApp();
        if (!QCoreApplication::arguments().contains(QStringLiteral("-stay"))) {
            QTimer::singleShot(300, [] { TerminateApp(); });
            return;
        }
        // The database in use to the end, as a monitor's list or a journal's
        // is; the registrations are read as the data module's reader reads them.
        connect(&m_reread, &QTimer::timeout, this, [this, &dm] {
            m_systems.refresh();
            dm.TableObjectUsers->beforeRefresh(*dm.TableObjectUsers);
        });
        m_reread.start(20);
    }

protected:
    // Once the program runs its main loop with its window shown:
    // -throw: a timer's handler fails as a refused save does (the program
    // tells it and goes on); -ask: a modal question stands open.
    void showEvent(QShowEvent *event) override
    {
        MainFormBase::showEvent(event);
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.contains(QStringLiteral("-throw")))
            QTimer::singleShot(100, this, [] {
                throw EFBError(QStringLiteral("string right truncation"), -303, isc_dsql_error);
            });
        if (arguments.contains(QStringLiteral("-ask")))
            QTimer::singleShot(100, this, [] {
                ShowMessageDlg(QStringLiteral("Продолжить?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
            });
    }

private:
    TFTable m_systems;
    QTimer m_reread;
};

} // namespace

int main(int argc, char *argv[])
{
    TProgramSetup setup;
    setup.title = QStringLiteral("Пример");
    setup.createMainForm = [](TDM &dm, QWidget *status) { return new SampleForm(dm, status); };
    return RunProgram(argc, argv, setup);
}
