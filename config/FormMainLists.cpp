// The configurator's name lists: the Common library's names offered by the
// combo boxes and grid columns of the pages, and the columns each mode shows.
#include "FormMain.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "HardPage.h"
#include "HardwareLists.h"
#include "TColumnEh.h"
#include "TDBComboBox.h"
#include "TDBGridEh.h"

#include <QTabWidget>

TColumnEh *TFormMain::gridColumn(const char *grid, const char *field) const
{
    const auto *found = PageControl->findChild<TDBGridEh *>(QLatin1String(grid));
    return found ? found->columnByField(QLatin1String(field)) : nullptr;
}

void TFormMain::fillNameLists()
{
    const bool hosted = IsKandrelOn();
    const QStringList keyTypes = NamedCodes(GetKeyTypeName, hosted ? QList<int>{0, 3} : QList<int>{0, 1, 2, 3, 4, 6});
    SetDBComboBoxItems(PageControl->findChild<QWidget *>(QStringLiteral("DBComboBoxSystemKeyType")), keyTypes);
    const QList<std::tuple<const char *, const char *, QStringList>> pickLists = {
        {"DBGridKeys", "KTYPE", keyTypes},
        {"DBGridKeys", "USE", NamedCodes(GetUseKeyName, {1, 2, 3, 4, 5})},
        // The portable reader reads only these formats.
        {"DBGridPoints", "KTYPE", NamedCodes(GetKeyTypeName, {0, 3})},
        {"DBGridPrBook", "KTYPE", NamedCodes(GetKeyTypeName, {0, 3})},
        {"DBGridGLDevices", "PAR1", NamedCodes(GetShleifActionName, {0, 1, 2, 3})},
        {"DBGridHolidays", "HTYPE", NamedCodes(GetHolidayTypeName, {0, 1})},
    };
    for (const auto &[grid, field, texts] : pickLists)
        if (TColumnEh *column = gridColumn(grid, field))
            column->setPickList(texts);

    // Yes/no columns the operator ticks.
    const QList<std::pair<const char *, QStringList>> checkBoxes = {
        {"DBGridKeys", {"STOPCARD"}},
        {"DBGridPrBook", {"STOPCARD"}},
        {"DBGridALDevices", {"ISPIN"}},
        {"DBGridTZIntervals", {"MO", "TU", "WE", "TH", "FR", "SA", "SU", "HOLIDAY1", "HOLIDAY2"}}};
    for (const auto &[grid, fields] : checkBoxes)
        for (const QString &field : fields)
            if (TColumnEh *column = gridColumn(grid, field.toLatin1().constData()))
                column->setShowsCheckBoxes(true);

    // Hosted, the portable reader has no stop lists, event sounds or second holidays.
    const QList<std::pair<const char *, const char *>> hostedHidden = {
        {"DBGridKeys", "STOPCARD"}, {"DBGridEventNames", "SOUND"}, {"DBGridTZIntervals", "HOLIDAY1"}};
    for (const auto &[grid, field] : hostedHidden)
        if (TColumnEh *column = gridColumn(grid, field); column && hosted)
            column->setVisible(false);
    if (TColumnEh *holiday2 = gridColumn("DBGridTZIntervals", "HOLIDAY2"))
        holiday2->setVisible(!hosted && PageHard->GroupActions.value(QStringLiteral("ActionController"))->isVisible());
}
