/*
 * Ties the main window to the commands that write or read the configuration of the equipment. The
 * sub-actions carry the current panel's ID, caption and state, renewed as the panels table moves,
 * and a click turns them into a target for the command dialog. The rows chosen there are written
 * as events one by one and reported to InfoReader. InfoReader and KeyIntake both get this object,
 * whose remaining methods show progress, results and the key being handled, and answer what the
 * main window currently has open.
 */
#include "ConfigQueue.h"

#include "AppState.h"
#include "DM.h"
#include "CurrentPanelTarget.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormMain.h"
#include "HostLink.h"
#include "ConfigTree.h"
#include "KeysPage.h"
#include "ObjectGroupPages.h"
#include "ObjectIcons.h"
#include "StatusBarPanels.h"
#include "TDBControl.h"

#include <QApplication>
#include <QMenu>

namespace {

// Status bar panels: the key being handled, the servers' progress.
constexpr int IntakePanel = 0, ProgressPanel = 5;

QAction *makeSubAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(caption);
    return action;
}

// Strips every ampersand, so that the dialog shows a caption without its shortcut mark; one inside
// a panel's name goes too.
QString withoutHotKey(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// Both helpers receive this object while it is still being built: the actions do not exist yet at
// that point. The form is the QObject parent and deletes the queue with itself.
TConfigQueue::TConfigQueue(TFormMain &form, TDM &dm)
    : QObject(&form), InfoReader(dm, *this), KeyIntake(dm, *form.Tables().TableKeys, *this), m_form(form), m_dm(dm)
{
    ActionWriteConfigAll = makeSubAction(this, "ActionWriteConfigAll", QStringLiteral("Во всю аппаратуру"));
    ActionWriteConfigCurPanel = makeSubAction(this, "ActionWriteConfigCurPanel", QStringLiteral("В панель"));
    // More than a hint: DBEditPanelIDChange puts this word before the panel's name to form the
    // caption, so a panel named "Пост 1" gives "В Пост 1". Changing the tooltip changes the menu
    // text.
    ActionWriteConfigCurPanel->setToolTip(QStringLiteral("В"));
    ActionReadConfigAll = makeSubAction(this, "ActionReadConfigAll", QStringLiteral("Из всей аппаратуры"));
    ActionReadConfigCurPanel = makeSubAction(this, "ActionReadConfigCurPanel", QStringLiteral("Из панели"));
    ActionReadConfigCurPanel->setToolTip(QStringLiteral("Из"));

    form.ActionWriteConfig->setText(QStringLiteral("&Записать конфигурацию"));
    form.ActionWriteConfig->setToolTip(QStringLiteral("Записать конфигурацию в аппаратуру"));
    form.ActionReadConfig->setText(QStringLiteral("&Прочитать конфигурацию"));
    form.ActionReadConfig->setToolTip(QStringLiteral("Прочитать конфигурацию из аппаратуры"));
    auto *writeMenu = new QMenu(&form);
    writeMenu->addActions({ActionWriteConfigAll, ActionWriteConfigCurPanel});
    writeMenu->setDefaultAction(ActionWriteConfigAll);
    form.ActionWriteConfig->setMenu(writeMenu);
    auto *readMenu = new QMenu(&form);
    readMenu->addActions({ActionReadConfigAll, ActionReadConfigCurPanel});
    readMenu->setDefaultAction(ActionReadConfigAll);
    form.ActionReadConfig->setMenu(readMenu);

    // A menu item that only unfolds its sub-items triggers nothing; the tool
    // bar's button and the shortcut trigger the parent.
    connect(form.ActionWriteConfig, &QAction::triggered, this, [this] { ActionWriteConfigExecute(m_form.ActionWriteConfig); });
    connect(form.ActionReadConfig, &QAction::triggered, this, [this] { ActionReadConfigExecute(m_form.ActionReadConfig); });
    for (QAction *a : {ActionWriteConfigAll, ActionWriteConfigCurPanel})
        connect(a, &QAction::triggered, this, [this, a] { ActionWriteConfigExecute(a); });
    for (QAction *a : {ActionReadConfigAll, ActionReadConfigCurPanel})
        connect(a, &QAction::triggered, this, [this, a] { ActionReadConfigExecute(a); });

    TFTable *panels = form.Tables().TablePanels;
    for (DataSet::Event *event : {&panels->afterScroll, &panels->afterPost, &panels->afterRefresh}) {
        // The handler already set is copied and called first; assigning over it without that would
        // cut off whoever installed it.
        DataSet::Event before = *event;
        *event = [this, before](DataSet &table) {
            if (before)
                before(table);
            // While this timer is stopped, moves in the table leave the captions alone. The direct
            // call at the end of the constructor sets their first state regardless.
            if (m_dm.TimerRefreshTables.isActive())
                DBEditPanelIDChange();
        };
    }
    // Looks the page up at every call, because the tree may be absent and its page changes. It
    // holds when the page is visible and its object name stands for a valid use of portable keys.
    PortableReaderPageShown = [this] {
        const QWidget *page = m_form.ConfigTree ? m_form.ConfigTree->ShownPage() : nullptr;
        return page && page->isVisible() && PortableKeysUse(page->objectName()).isValid();
    };
    DBEditPanelIDChange();
}

void TConfigQueue::DBEditPanelIDChange()
{
    const TCurrentPanelTarget target = CurrentPanelTarget(m_form.Tables().TablePanels, m_readerIdentity,
                                                          ObjectActionCaption(QStringLiteral("ActionKorvanel")));
    // A negative panel type means no picture, passed on as -1.
    const int image = target.panelType >= 0 ? GetDeviceImageIndex(0, target.panelType) : -1;
    for (QAction *action : {ActionWriteConfigCurPanel, ActionReadConfigCurPanel}) {
        // The actions themselves store the current panel: target() later reads the ID, caption and
        // enabled state back from them rather than from the table.
        action->setData(target.id);
        action->setText(action->toolTip() + QLatin1Char(' ') + target.name);
        action->setEnabled(target.enabled);
        action->setProperty("imageIndex", image);
    }
}

void TConfigQueue::ReaderIdentity(const QString &identity)
{
    // Stored first, since the captions are worked out from it; the signal goes last, so directly
    // connected receivers find the actions already renewed.
    m_readerIdentity = identity;
    DBEditPanelIDChange();
    emit readerIdentityChanged(identity);
}

// The open edits are saved first; when that fails the operator was told
// why, and nothing more happens: no dialog, no command of stored values.
bool TConfigQueue::mayQueue()
{
    // The order matters: the focused control hands over its text before the tables are posted, or
    // the last field typed would be left out.
    if (!WriteFocusedControl() || !PostAllTables())
        return false;
    if (!m_dm.isRunServer()) {
        ShowServerNotRunningMessage();
        return false;
    }
    return true;
}

TConfigTarget TConfigQueue::target(bool writing, QAction *sender) const
{
    QAction *all = writing ? ActionWriteConfigAll : ActionReadConfigAll;
    QAction *panel = writing ? ActionWriteConfigCurPanel : ActionReadConfigCurPanel;
    TConfigTarget t;
    t.panelCaption = withoutHotKey(panel->text());
    t.panelId = panel->data();
    t.panelEnabled = panel->isEnabled() && panel->isVisible();
    t.allCaption = withoutHotKey(all->text());
    // True just for the "all" sub-item. The tool bar button and the shortcut pass the parent
    // action as sender, which gives false.
    t.fromAllAction = sender == all;
    const TDMTables &tables = m_form.Tables();
    // Finds the current panel's controller by PCONTROLLER and takes its CTYPE. With no panel row
    // the kind keeps its default; a lookup that yields no number becomes 0.
    if (tables.TablePanels->isActive() && !tables.TablePanels->isEmpty())
        t.controllerKind = LookupValue(tables.TableControllers, QStringLiteral("ID"),
                                       tables.TablePanels->fieldByName(QStringLiteral("PCONTROLLER"))->value(),
                                       QStringLiteral("CTYPE"))
                               .toInt();
    t.registrar = LookupValue(tables.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    t.cardTableOpen = tables.TableCards->isActive();
    return t;
}

// mayQueue() comes first so that the target is read from tables already posted. An empty result
// from the dialog queues nothing.
void TConfigQueue::queue(TFormConfigCommands::Mode mode, QAction *sender)
{
    if (!mayQueue())
        return;
    const bool writing = mode == TFormConfigCommands::Mode::Write;
    TFormConfigCommands dialog(mode, target(writing, sender));
    for (const TConfigCommandRow &row : dialog.Execute()) {
        OutConfigEvent(m_dm, writing ? JOURNAL_WRITE_CONFIG : JOURNAL_READ_CONFIG, row);
        InfoReader.CommandQueued(row);
    }
}

void TConfigQueue::ActionWriteConfigExecute(QAction *sender)
{
    queue(TFormConfigCommands::Mode::Write, sender);
}

void TConfigQueue::ActionReadConfigExecute(QAction *sender)
{
    queue(TFormConfigCommands::Mode::Read, sender);
}

void TConfigQueue::ShowProgress(const QString &text)
{
    m_form.StatusBar->setPanelText(ProgressPanel, text);
}

void TConfigQueue::ShowResult(const QString &text, bool isError)
{
    // Hosted, the shell reads the same answers for this operator and computer
    // and shows them over whichever tab is open: one box, not two.
    if (m_form.isVisible() && !IsHosted())
        ShowMessageDlg(text, isError ? QMessageBox::Critical : QMessageBox::Information, QMessageBox::Ok);
}

// The sign tells the kind of object: 5 is panel 5, while -7 is controller 7 and clears the panel
// to 0. For a panel, WorkingControllerID keeps its earlier value.
void TConfigQueue::ShowWorkingOn(int pObject)
{
    if (pObject > 0)
        WorkingPanelID = pObject;
    else {
        WorkingControllerID = -pObject;
        WorkingPanelID = 0;
    }
    emit workingOnChanged();
}

void TConfigQueue::KeyRead(const TInfoRow &row, QString &passText)
{
    KeyIntake.KeyReadAtReader(row, passText);
}

void TConfigQueue::ShowIntakeStatus(const QString &text)
{
    m_form.StatusBar->setPanelText(IntakePanel, text);
}

// The right is needed in every case. Beyond that the key table must be unfiltered, or a page for
// the portable reader must be showing.
bool TConfigQueue::MayCreateKeys() const
{
    return m_form.isRight("RIGHT_KEYS_NEW", false) &&
           (!m_form.Tables().TableKeys->isFiltered() || (PortableReaderPageShown && PortableReaderPageShown()));
}

bool TConfigQueue::routesPageShown() const
{
    return m_form.ObjectGroupPages && m_form.ObjectGroupPages->PathesPage()->isVisible();
}

// Null means that the routes page is not visible, so callers have to test the result.
TFTable *TConfigQueue::RouteMembersShown() const
{
    return routesPageShown() ? m_form.Tables().TableOGObjects : nullptr;
}

// Recognises the window by its class name as text, so renaming that class would make this answer
// false with no compile error. A picker that exists but is hidden does not count as open.
bool TConfigQueue::KeyPickerOpen() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *w) { return w->isVisible() && w->inherits("TFormSelectKey"); });
}
