// A program of the system reduced to its entry: its main form opens SYSTEMS
// and ends itself shortly after the start.
#include "AppLifecycle.h"
#include "DM.h"
#include "FTable.h"
#include "InitApplication.h"
#include "ProgramEntry.h"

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
        QTimer::singleShot(300, [] { TerminateApp(); });
    }

private:
    TFTable m_systems;
};

} // namespace

int main(int argc, char *argv[])
{
    TProgramSetup setup;
    setup.title = QStringLiteral("Пример");
    setup.createMainForm = [](TDM &dm, QWidget *status) { return new SampleForm(dm, status); };
    return RunProgram(argc, argv, setup);
}
