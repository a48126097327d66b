/*
 * Acts on the current grid of the table tools; without one, the commands do nothing. Widths, row
 * height and titles return to values read from the grid's settings key, which has one subkey per
 * column, named by its field. Colours and fonts are reset on the columns themselves, without
 * reading settings.
 */
#include "ColumnCommands.h"

#include "TTT.h"

#include "AppState.h"
#include "CommonValues.h"
#include "Reg.h"
#include "TDBGridEh.h"

QString ColumnCommands::GridKey(const TDBGridEh *grid)
{
    const QString key = MakePath(AppRegKey, grid->window()->objectName(), grid->objectName(), true, CurrentUserID);
    // A backslash goes in front only when MakePath gave none, so the path never gets a second one
    // here.
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

void ColumnCommands::ActionTablePropertyExecute()
{
    CellEditors &editors = m_tools.Editors();
    if (TDBGridEh *grid = m_tools.curDBGrid(); grid && editors.ShowTableProperty)
        editors.ShowTableProperty(grid);
}

void ColumnCommands::ActionDefaultWidthExecute()
{
    TDBGridEh *grid = m_tools.curDBGrid();
    if (!grid)
        return;
    TReg reg;
    const QString key = GridKey(grid);
    if (reg.OpenKey(key, false) && reg.ValueExists(QStringLiteral("DefRowsHeight")))
        grid->setRowsHeight(reg.ReadInteger(QStringLiteral("DefRowsHeight")));
    // A column without a stored DefWidth, or with one of 0 or less, keeps its present width.
    for (TColumnEh *column : grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("DefWidth")) && reg.ReadInteger(QStringLiteral("DefWidth")) > 0)
            column->setChosenWidth(reg.ReadInteger(QStringLiteral("DefWidth")));
}

void ColumnCommands::ActionDefaultColorExecute()
{
    TDBGridEh *grid = m_tools.curDBGrid();
    if (!grid)
        return;
    for (TColumnEh *column : grid->columns()) {
        // A default-constructed QColor is invalid, so it names no colour rather than black.
        column->setColor(QColor());
        column->setTitleColor(QColor());
    }
}

void ColumnCommands::ActionDefaultFontExecute()
{
    TDBGridEh *grid = m_tools.curDBGrid();
    if (!grid)
        return;
    for (TColumnEh *column : grid->columns())
        column->resetFonts();
}

void ColumnCommands::ActionDefaultTitleExecute()
{
    TDBGridEh *grid = m_tools.curDBGrid();
    if (!grid)
        return;
    TReg reg;
    const QString key = GridKey(grid);
    // Only the presence of TDefCaption is tested, so a stored empty title is applied too.
    for (TColumnEh *column : grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("TDefCaption")))
            column->setTitleCaption(reg.ReadString(QStringLiteral("TDefCaption")));
}
