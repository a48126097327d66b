// The key editor's printing of the issued key's layout: the issue is stored
// first, as OK stores it, and the layout then printed or previewed with the
// main window's layout print.
#include "FormCardKeys.h"

#include "ActionButton.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormMain.h"
#include "IssueChange.h"

#include <QAction>
#include <QHBoxLayout>

void TFormCardKeys::addMaketPrinting(QHBoxLayout *row)
{
    ActionPrintMaket = new QAction(QStringLiteral("&Печать"), this);
    ActionPrintMaket->setObjectName(QStringLiteral("ActionPrintMaket"));
    ActionPrintMaket->setProperty("tag", 1); // prints; the preview's tag 0 previews
    ActionPreviewMaket = new QAction(QStringLiteral("П&росмотр..."), this);
    ActionPreviewMaket->setObjectName(QStringLiteral("ActionPreviewMaket"));
    for (QAction *maket : {ActionPrintMaket, ActionPreviewMaket}) {
        connect(maket, &QAction::triggered, this, [this, maket] {
            if (PostRequest())
                m_main.ActionPrintMaketExecute(maket);
        });
        row->addWidget(ActionButton(maket));
    }
}

bool TFormCardKeys::PostRequest()
{
    if (IsEditing(m_issues)) {
        bool stored = false;
        if (!RunGuarded([&] { stored = issueKey(false); }, m_issues) || !stored)
            return false;
    }
    if (m_was.pKey == 0 || !LocateRecord(m_issues, QStringLiteral("PKEY"), m_was.pKey)) {
        ShowMessageDlg(QStringLiteral("Не выбрана выданная карта."), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    // What is stored and sent now is what OK compares against: OK after the
    // print sends only what changes after it.
    m_was = ReadIssueValues(m_issues);
    return true;
}
