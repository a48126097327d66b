// The shared editors the table tools open: the fast search panel, the
// column dialog and its print mode.
#include "TTT.h"

#include "TFormTableCols.h"
#include "TPanelFFind.h"

#include <QApplication>

namespace {

void openSearchPanel(TDBGridEh *grid, QChar key, StatusBarPanels *statusBar)
{
    new TPanelFFind(grid->window(), grid->visualRect(grid->currentIndex()), grid, key, statusBar);
}

bool closeSearchPanels(QWidget *form)
{
    const bool open = !form->findChildren<TPanelFFind *>().isEmpty();
    TPanelFFind::closeOn(form);
    return open;
}

bool showColumnDialog(TDBGridEh *grid)
{
    TFormTableCols dialog(grid->window(), 0);
    return dialog.ShowProperty(grid) == QDialog::Accepted;
}

// The column dialog in print mode: the ticked columns with a title.
QList<TColumnEh *> choosePrintColumnsInDialog(TDBGridEh *grid)
{
    TFormTableCols dialog(grid->window(), 1);
    if (dialog.ShowProperty(grid) != QDialog::Accepted)
        return {};
    grid->viewport()->update();
    const QList<TColumnEh *> columns = grid->columns();
    QList<TColumnEh *> chosen;
    // The dialog lists the grid's columns first, in their order.
    for (int i = 0; i < columns.size() && i < dialog.curColumns.size(); ++i)
        if (dialog.curColumns[i].visible && !dialog.curColumns[i].title.trimmed().isEmpty())
            chosen << columns[i];
    return chosen;
}

} // namespace

void TTT::useSharedEditors()
{
    OpenFastSearch = openSearchPanel;
    CloseFastSearch = closeSearchPanels;
    ShowTableProperty = showColumnDialog;
    m_reports.ChoosePrintColumns = choosePrintColumnsInDialog;
}

bool TTT::fastSearchHasFocus()
{
    return qobject_cast<TPanelFFind *>(QApplication::focusWidget());
}
