// The shown person's calendar days: a day leads to its work graph's day of
// the cycle, or to its decline (single or group), which is opened, or
// created for that day when there is none and the operator wants one.
#include "WorkTimePages.h"

#include "ClientDataSet.h"
#include "CommonTime.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "FormCalendar.h"
#include "OperatorQuestions.h"
#include "TDBGridEh.h"
#include "TreeData.h"
#include "WorkTimeReportAccounting.h"
#include "WorkTimeTables.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void TWorkTimePages::createDayActions()
{
    ActionGraphDay = new QAction(QStringLiteral("Рабочий график дня"), this);
    ActionGraphDay->setObjectName(QStringLiteral("ActionGraphDay"));
    ActionDecDay = new QAction(QStringLiteral("Отклонение дня..."), this);
    ActionDecDay->setObjectName(QStringLiteral("ActionDecDay"));
    QMenu *menu = Calendar->PopupMenu(); // PopupMenuGraph: its Tag is the day right-clicked
    menu->setObjectName(QStringLiteral("PopupMenuGraph"));
    menu->addActions({ActionGraphDay, ActionDecDay});
    for (QAction *action : {ActionGraphDay, ActionDecDay})
        connect(action, &QAction::triggered, this,
                [this, action, menu] { ActionGraphDayExecute(action, menu->property("Tag").toInt()); });
    connect(Calendar, &TFormCalendar::dayDoubleClicked, this,
            [this](QFrame *cell) { CalendarDayRequest(cell->property("Tag").toInt()); });
}

const WTGraphRow *TWorkTimePages::plannedDay(int day)
{
    for (const WTGraphRow &row : m_accounting->selection().graph)
        if (row.D == day) {
            m_wtTables->TableWTGraph->locate(QStringLiteral("D"), day);
            return &row;
        }
    return nullptr;
}

bool TWorkTimePages::CalendarDayRequest(int day)
{
    const WTGraphRow *row = plannedDay(day);
    if (!row)
        return false;
    return ActionGraphDayExecute(row->DType == 0 ? ActionGraphDay : ActionDecDay, day);
}

bool TWorkTimePages::ActionGraphDayExecute(QAction *sender, int day)
{
    const WTGraphRow *planned = sender->isEnabled() ? plannedDay(day) : nullptr;
    if (!planned)
        return false;
    const WTGraphRow row = *planned; // the pages' switches compute the selection again
    const bool answer = sender == ActionGraphDay ? showGraphDay(row) : openDayDecline(row);
    m_computedPerson = -1;
    DBEditWTCardIDChange(false);
    return answer;
}

// The day's graph, its date block and the block's day of the cycle, shown
// on the work graphs' page with the graph chosen in the tree.
bool TWorkTimePages::showGraphDay(const WTGraphRow &row)
{
    if (!LocateRecord(m_t.TableWorkGraphics, QStringLiteral("ID"), row.PWGraph))
        return true;
    if (row.WGFrom && LocateRecord(m_t.TableWGDates, QStringLiteral("DFROM"), row.WGFrom)) {
        TFTable *days = m_t.TableWGDays;
        if (const int count = RecordCount(days)) {
            days->first();
            for (int k = (row.D - row.WGFrom) % count; k > 0; --k)
                days->next();
        }
    }
    for (QTreeWidgetItemIterator it(TreeViewWorkTimeCards); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        if (data.DataSource == m_t.TableWorkGraphics && data.PObject == row.PWGraph) {
            TreeViewWorkTimeCards->setCurrentItem(*it);
            break;
        }
    }
    if (!ActionWTGraphics->isChecked())
        ActionWTGraphics->trigger();
    DBGridWGDays->setFocus();
    return true;
}

// The day's decline, or a new one for the day: a group decline on the
// group page, the person's own on the single page.
bool TWorkTimePages::openDayDecline(const WTGraphRow &row)
{
    const bool single = pageEnabled(TabSheetWCardDeclines), group = pageEnabled(TabSheetWGroupDeclines);
    const auto right = [this](const char *name) { return m_host.isRight && m_host.isRight(name, false); };
    const auto showTab = [this](QWidget *tab) {
        if (!ActionWTDeclines->isChecked())
            ActionWTDeclines->trigger();
        PageControlWorkTime->setCurrentWidget(TabSheetWGDeclines);
        PageControlDeclines->setCurrentWidget(tab);
    };
    const auto found = [&row](TFTable *table) {
        return row.DType != 0
               && table->locate(QStringLiteral("PCARD;DTO;DFROM;DTYPE"),
                                QVariantList{row.PCard, row.KeyDTo, row.KeyDFrom, row.DType});
    };
    if (row.DType != 0 && row.PCard == 0 && group) {
        showTab(TabSheetWGroupDeclines);
        if (found(m_t.TableWGroupDeclines))
            return OpenDecline(m_t.TableWGroupDeclines);
    }
    if (row.DType != 0 && row.PCard != 0 && single) {
        showTab(TabSheetWCardDeclines);
        if (found(m_t.TableWGDeclines))
            return OpenDecline(m_t.TableWGDeclines);
    }
    const QString dayText = GetDateOfDay(row.D).toString(QStringLiteral("dd.MM.yyyy"));
    TFTable *table = nullptr;
    if (single && right("RIGHT_WDECLINES_NEW")) {
        const QString name = m_t.TableCards->fieldByName(QStringLiteral("CFIO"))->asString().trimmed();
        if (!AskOperator(QStringLiteral("Ввести отклонение для %1 на %2 ?").arg(name, dayText)))
            return false;
        table = m_t.TableWGDeclines;
        showTab(TabSheetWCardDeclines);
    } else if (group && right("RIGHT_WGDECLINES_NEW")) {
        if (!AskOperator(QStringLiteral("Ввести групповое отклонение на %1 ?").arg(dayText)))
            return false;
        table = m_t.TableWGroupDeclines;
        showTab(TabSheetWGroupDeclines);
    } else
        return false;
    table->append();
    if (table == m_t.TableWGroupDeclines)
        table->fieldByName(QStringLiteral("PCARD"))->setValue(0);
    for (const char *column : {"DFROM", "DTO"})
        table->fieldByName(QString::fromLatin1(column))->setValue(row.D);
    return OpenDecline(table);
}
