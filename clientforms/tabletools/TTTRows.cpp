// The column dialog and the column defaults of the table tools' current grid.
#include "TTT.h"

#include "AppState.h"
#include "CommonValues.h"
#include "Reg.h"
#include "TDBGridEh.h"

// ---- column dialog and defaults ----

QString TTT::GridKey(const TDBGridEh *grid)
{
    const QString key = MakePath(AppRegKey, grid->window()->objectName(), grid->objectName(), true, CurrentUserID);
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

void TTT::ActionTablePropertyExecute()
{
    // The dialog is a hook that may be unset; the action then does nothing.
    if (m_grid && m_editors.ShowTableProperty)
        m_editors.ShowTableProperty(m_grid);
}

void TTT::ActionDefaultWidthExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    // The row height is stored in the grid's own key, each column's width in a sub-key named after
    // its field: for key "\K" and field "NAME" that is "\K\NAME".
    const QString key = GridKey(m_grid);
    if (reg.OpenKey(key, false) && reg.ValueExists(QStringLiteral("DefRowsHeight")))
        m_grid->setRowsHeight(reg.ReadInteger(QStringLiteral("DefRowsHeight")));
    // A column without a stored width, or with one of 0 or less, keeps its present width.
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("DefWidth")) && reg.ReadInteger(QStringLiteral("DefWidth")) > 0)
            column->setWidth(reg.ReadInteger(QStringLiteral("DefWidth")));
}

void TTT::ActionDefaultColorExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns()) {
        // A default-constructed QColor is invalid rather than black, so no particular colour is
        // set here.
        column->setColor(QColor());
        column->setTitleColor(QColor());
    }
}

void TTT::ActionDefaultFontExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns())
        column->resetFonts();
}

void TTT::ActionDefaultTitleExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    const QString key = GridKey(m_grid);
    // Only the presence of the value is tested, so an empty stored caption is applied too. Columns
    // without one keep the title they have.
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("TDefCaption")))
            column->setTitleCaption(reg.ReadString(QStringLiteral("TDefCaption")));
}
