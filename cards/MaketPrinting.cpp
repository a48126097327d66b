// The card file's layout printing: the current key's layout from the main
// window or the owner editor, and an owner's personal card.
#include "FormMain.h"

#include "AppState.h"
#include "CommonValues.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "TFRT.h"
#include "WaitCursor.h"

#include <QAction>
#include <QMessageBox>
#include <QScopeGuard>

// Runs the report library on the layout settings that formKey names for the current user. The
// result is false when nothing was shown, but a message appears only if the library has no reports
// at all.
bool TFormMain::PreviewMaket(const QString &formKey, const QString &title, bool isPrint, bool withData)
{
    BusyWait = true; // Esc clears it and the report library then stops
    BeginGray();
    BeginWait();
    // The guard undoes the three steps in reverse order on every way out, exceptions included, so
    // the window cannot stay grey or busy.
    const auto end = qScopeGuard([] {
        EndWait();
        EndGray();
        BusyWait = false;
    });
    TFRT *tools = TFRT::Instance();
    tools->setTables(m_tables);
    const bool shown =
        tools->PreviewMaket(MakePath(AppRegKey, formKey, QString(), true, CurrentUserID), title, withData, isPrint);
    if (!shown && !tools->hasReports())
        ShowMessageDlg(tools->reportProblem(), QMessageBox::Warning, QMessageBox::Ok);
    return shown;
}

void TFormMain::ActionPrintMaketExecute(QObject *sender)
{
    const TDMTables &t = *m_tables;
    const int maket = t.TableCardKeys->fieldByName(QStringLiteral("PMAKET"))->asInteger();
    // Besides checking that the layout exists, this moves TableMakets to its row. A PMAKET of 0
    // means none and skips the search.
    if (maket == 0 || !LocateRecord(t.TableMakets, QStringLiteral("ID"), maket)) {
        ShowMessageDlg(QStringLiteral("Не задан макет для карты/пропуска %1.")
                           .arg(t.TableCardKeys->fieldByName(QStringLiteral("LKEYNAME"))->asString()),
                       QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // A nonzero tag on the sender asks for printing; no sender gives the preview.
    const bool isPrint = sender && sender->property("tag").toInt() != 0;
    PreviewMaket(QStringLiteral("FormRepMaket"), QStringLiteral("Печать макета"), isPrint);
}
