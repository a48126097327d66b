/*
 * Shows the key list under a row of filter tabs, with a tree of the current key's uses below it,
 * and builds two more grids for the portable reader's keys. All three grids share TableKeys, so
 * they have one cursor and one filter, and ShowKeysFor must set the filter when the main window
 * changes pages. HookKeys ties the tree to the table: moving to another row shows its uses,
 * ticking marks them modified, and posting writes them back. m_usesModified protects unsaved
 * ticks, while m_showingUses marks changes the code makes itself.
 */
#include "KeysPage.h"

#include "CommonKeys.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "HostLink.h"
#include "CommonBridge.h"
#include "ImageList.h"
#include "KeyFilters.h"
#include "ObjectIcons.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TableHandlers.h"
#include "JournalGridLook.h"
#include "TDBGridEh.h"
#include "TreeData.h"
#include "UsesTree.h"
#include "WaitCursor.h"

#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Controller kinds and panel models whose panels keep key lists of their own.
const TUsesTreeKinds KeyUsesKinds = {{0, 2, 4, 5, 6}, QStringLiteral("0,1,2,3,4,5,10,20,21,22,23,24,25,30"), 0};
// The tabs a hosted configurator hides.
const QList<int> HostedHiddenTabs = {KEYS_DOUBLE, KEYS_NOT_ISSUED, KEYS_ISSUED, KEYS_TO_ISSUE,
                                     KEYS_STOP, KEYS_USE_AREA, KEYS_MASTER};
constexpr int TextSettingFilter = 9008;
// KEYS.USE of a control point of the portable reader's rounds and of an
// entry of its program book.
constexpr int ControlPointUse = 4;
constexpr int ProgramBookUse = 5;

// A page of the portable reader's keys: the number, the name and the format
// of each; the program book adds its alarm flag.
QWidget *portableKeysPage(const QString &page, const QString &grid, TFTable *keys, bool alarmFlag)
{
    // Created without a parent, unlike the page itself; the grid inside belongs to this widget.
    auto *widget = new QWidget;
    widget->setObjectName(page);
    auto *view = new TDBGridEh(widget);
    view->setObjectName(grid);
    view->setDataSource(keys);
    // Names and formats are read whole: "Точка: проходная", "Шестнадцатеричный".
    const QList<std::pair<const char *, int>> columns = {{"K", 0}, {"NAME", 240}, {"KTYPE", 160}};
    for (const auto &[field, width] : columns)
        view->addColumn(QString::fromLatin1(field), width);
    if (alarmFlag)
        view->addColumn(QStringLiteral("STOPCARD"))->setTitleCaption(QStringLiteral("Тревога"));
    view->onGetCellParams = [](TDBGridEh &, TCellParams &p) { KeysGridCellParams(p); };
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(view);
    return widget;
}

} // namespace

// The number, the name with the key's icon, the format, the stop flag and
// the use (hosted, the main window adds the owner's name).
void TKeysPage::addKeyColumns()
{
    const std::pair<const char *, int> columns[] = {{"K", 0}, {"NAME", 240}, {"KTYPE", 160}, {"STOPCARD", 0}, {"USE", 160}};
    for (const auto &[field, width] : columns)
        DBGridKeys->addColumn(QString::fromLatin1(field), width);
}

// An invalid QVariant means the page is not one of the portable reader's, and callers test for
// that with isValid.
QVariant PortableKeysUse(const QString &pageName)
{
    if (pageName == QLatin1String("TabSheetPoints") || pageName == QLatin1String("TabSheetPathes"))
        return ControlPointUse;
    if (pageName == QLatin1String("TabSheetPrBook"))
        return ProgramBookUse;
    return {};
}

TKeysPage::TKeysPage(TDM &dm, TDMTables &tables, StatusBarPanels *statusBar, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_tables(tables), m_statusBar(statusBar)
{
    setObjectName(QStringLiteral("TabSheetKeys"));
    PageControlKeys = new QTabBar(this);
    PageControlKeys->setObjectName(QStringLiteral("PageControlKeys"));
    PageControlKeys->setExpanding(false);
    for (int tab = 0; tab < KEYS_TAB_COUNT; ++tab) {
        PageControlKeys->addTab(KeyFilterCaption(tab));
        PageControlKeys->setTabToolTip(tab, KeyFilterHint(tab));
    }
    // Hidden tabs keep their index, so the tab numbers still match the filter enum.
    if (IsKandrelOn())
        for (int tab : HostedHiddenTabs)
            PageControlKeys->setTabVisible(tab, false);
    // Connected after the tabs are added, because QTabBar reports a current tab as soon as the
    // first one goes in.
    connect(PageControlKeys, &QTabBar::currentChanged, this, &TKeysPage::tabChanging);

    DBGridKeys = new TDBGridEh;
    DBGridKeys->setObjectName(QStringLiteral("DBGridKeys"));
    DBGridKeys->setDataSource(m_tables.TableKeys);
    addKeyColumns();
    DBGridKeys->onGetCellParams = [](TDBGridEh &, TCellParams &p) { KeysGridCellParams(p); };

    auto *uses = new QWidget;
    auto *usesLayout = new QVBoxLayout(uses);
    usesLayout->setContentsMargins(0, 0, 0, 0);
    LabelKeyUses = new QLabel(QStringLiteral("Область использования карты/ключа: "), uses);
    TreeViewKeyUses = new QTreeWidget(uses);
    TreeViewKeyUses->setObjectName(QStringLiteral("TreeViewKeyUses"));
    TreeViewKeyUses->setHeaderHidden(true);
    SetCheckImages(TreeViewKeyUses, true);
    usesLayout->addWidget(LabelKeyUses);
    usesLayout->addWidget(TreeViewKeyUses);
    // A tick the table tools toggled: the key's uses are to be stored.
    connect(TreeViewKeyUses, &QTreeWidget::itemChanged, this, [this] {
        // Filling the tree also fires itemChanged; without this guard just showing a key would
        // mark its uses as modified.
        if (m_showingUses || !m_tables.TableKeys->isActive() || m_tables.TableKeys->isEmpty())
            return;
        m_usesModified = true;
        MarkBlobModified(m_tables.TableKeys->fieldByName(QStringLiteral("KUSES")));
    });

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(DBGridKeys);
    splitter->addWidget(uses);
    splitter->setStretchFactor(0, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControlKeys);
    layout->addWidget(splitter);

    PointsPage = portableKeysPage(QStringLiteral("TabSheetPoints"), QStringLiteral("DBGridPoints"),
                                  m_tables.TableKeys, false);
    PrBookPage = portableKeysPage(QStringLiteral("TabSheetPrBook"), QStringLiteral("DBGridPrBook"),
                                  m_tables.TableKeys, true);
}

// Tells which dataset layout is in use: with a PCARD column the filters for issued keys test it
// directly, otherwise they look into CKEYS.
bool TKeysPage::ownerStored() const
{
    return m_tables.TableKeys->findField(QStringLiteral("PCARD")) != nullptr;
}

// Wraps the handlers already set on the table instead of replacing them, except onPostError.
// Handlers assigned afterwards would drop these wrappers, so call this once the others are in
// place.
void TKeysPage::HookKeys()
{
    TFTable *keys = m_tables.TableKeys;
    DataSet::Event beforePost = keys->beforePost;
    // The page fills in the name and uses first, so the earlier handler sees the completed row.
    keys->beforePost = [this, beforePost](DataSet &table) {
        PostKey(static_cast<TFTable &>(table));
        if (beforePost)
            beforePost(table);
    };
    DataSet::Event afterInsert = keys->afterInsert;
    // The earlier handler runs first here, so the format and use set by the page have the last
    // word.
    keys->afterInsert = [this, afterInsert](DataSet &table) {
        if (afterInsert)
            afterInsert(table);
        KeysAfterInsert(static_cast<TFTable &>(table));
    };
    keys->onPostError = KeysPostError;
    for (DataSet::Event *event : {&keys->afterScroll, &keys->afterCancel, &keys->afterPost, &keys->afterRefresh}) {
        // Copied by value, because the slot is overwritten on the next statement.
        DataSet::Event before = *event;
        *event = [this, before](DataSet &table) {
            if (before)
                before(table);
            // Once the row is no longer being edited, the ticks were either stored or cancelled,
            // so the tree may follow the table again.
            if (&table == m_tables.TableKeys && !IsEditing(&table))
                m_usesModified = false;
            // The tree follows the cursor only while the refresh timer runs.
            if (m_dm.TimerRefreshTables.isActive())
                DBEditDKeyUsesChange();
        };
    }
}

// Runs before the row is posted. An empty name becomes the key's display text, but only when there
// is a number to make it from. The uses are written only if a tick changed, and the flag is
// cleared after StoreUses, so it stays set if that throws.
void TKeysPage::PostKey(TFTable &keys)
{
    Field *name = keys.fieldByName(QStringLiteral("NAME"));
    Field *k = keys.fieldByName(QStringLiteral("K"));
    if (name->asString().isEmpty() && !k->isNull())
        name->setValue(GetKeyText(k->asInteger(), keys.fieldByName(QStringLiteral("KTYPE"))->asInteger(), -1));
    if (!m_usesModified)
        return;
    StoreUses(keys, QStringLiteral("KUSES"), KeyUsesText());
    m_usesModified = false;
}

// A new key starts with the system's key format. On a portable reader page it also gets that
// page's USE; without it the new row would fall outside the page's own filter.
void TKeysPage::KeysAfterInsert(TFTable &keys)
{
    keys.fieldByName(QStringLiteral("KTYPE"))->setValue(
        m_tables.TableSystems->fieldByName(QStringLiteral("PAR5"))->value());
    if (m_useDefault.isValid())
        keys.fieldByName(QStringLiteral("USE"))->setValue(m_useDefault);
}

// Returning to the key page drops the default use and restores the filter of its current tab.
// TabSheetPoints gives "(Use=4)" and TabSheetPrBook "(Use=5)"; other pages get an empty filter and
// so see all keys.
void TKeysPage::ShowKeysFor(const QString &pageName)
{
    if (pageName == objectName()) {
        m_useDefault.clear();
        PageControlKeysChange();
        return;
    }
    m_useDefault = PortableKeysUse(pageName);
    FilterKeys(*m_tables.TableKeys,
               m_useDefault.isValid() ? QStringLiteral("(Use=%1)").arg(m_useDefault.toInt()) : QString());
}

QString TKeysPage::KeyUsesText() const
{
    return UsesText(TreeViewKeyUses, KeyUsesKinds.panelNodeType);
}

// Rebuilding would lose ticks not yet stored, so it is skipped while there are any. A fresh tree
// carries no ticks of the current key, hence the final call that shows them.
void TKeysPage::RebuildKeyUses()
{
    if (m_usesModified)
        return;
    m_showingUses = true;
    BuildUsesTree(TreeViewKeyUses, m_dm.Database, m_tables.TableSystems->fieldByName(QStringLiteral("NAME"))->asString(),
                  KeyUsesKinds);
    m_showingUses = false;
    DBEditDKeyUsesChange();
}

// Does nothing while the tree is still empty or has unsaved ticks. Without a current key an empty
// text is shown, so the ticks of the previous key do not linger.
void TKeysPage::DBEditDKeyUsesChange()
{
    if (m_usesModified || TreeViewKeyUses->topLevelItemCount() == 0)
        return;
    TFTable *keys = m_tables.TableKeys;
    const QString uses = keys->isActive() && !keys->isEmpty()
                             ? keys->fieldByName(QStringLiteral("KUSES"))->asString() : QString();
    m_showingUses = true;
    ShowUses(TreeViewKeyUses, uses, KeyUsesKinds.panelNodeType);
    m_showingUses = false;
}

// Leaving a tab needs the key list posted; the tab then filters the list.
void TKeysPage::tabChanging(int index)
{
    // m_tab is the last tab accepted, not the one the bar shows, so it is the place to go back to.
    if (index == m_tab)
        return;
    bool posted = false;
    // An exception from posting counts as a refusal, the same as a false result.
    try {
        posted = PostTable(m_tables.TableKeys);
    } catch (...) {
        posted = false;
    }
    if (!posted) {
        // The bar has already switched by now. Signals are blocked while it is set back, so this
        // handler is not entered again.
        const QSignalBlocker block(PageControlKeys);
        PageControlKeys->setCurrentIndex(m_tab);
        return;
    }
    m_tab = index;
    PageControlKeysChange();
}

// The filter is built first: if the criteria cannot be read, the exception leaves both the old
// filter and the old criteria in place. The list is not filtered here; PageControlKeysChange does
// that.
void TKeysPage::SetMasterCriteria(const TKeysWizardCriteria &criteria)
{
    MasterFilterKeys = KeysFilterText(BuildKeysCondition(criteria));
    m_masterCriteria = criteria;
}

namespace {

// A form key of Main gives \Main\MasterFilterKeys.
QString masterCriteriaKey(const QString &formKey)
{
    return QLatin1Char('\\') + formKey + QStringLiteral("\\MasterFilterKeys");
}

} // namespace

void TKeysPage::LoadLayout(const QString &formKey, TReg &reg)
{
    // SetMasterCriteria can throw on stored criteria, which is why it is inside the try as well.
    try {
        TKeysWizardCriteria criteria;
        if (LoadKeysWizard(reg, masterCriteriaKey(formKey), criteria, 0))
            SetMasterCriteria(criteria);
    } catch (const std::exception &) {
        // Settings that no longer make a filter leave the master tab empty;
        // the window starts all the same.
    }
}

void TKeysPage::SaveLayout(const QString &formKey, TReg &reg)
{
    // Without criteria from the wizard or from LoadLayout nothing is written, and settings already
    // stored stay as they are.
    if (m_masterCriteria)
        SaveKeysWizard(reg, masterCriteriaKey(formKey), *m_masterCriteria, 0);
}

void TKeysPage::PageControlKeysChange()
{
    const QString filter = KeyFilter(PageControlKeys->currentIndex(), ownerStored(), MasterFilterKeys);
    // Returning early spares the wait cursor and the status text when the list already has this
    // filter, as happens when the wizard calls this right after the tab signal did.
    if (SameFilter(m_tables.TableKeys, filter))
        return;
    // Clears the panel and ends the wait even when filtering throws. The status bar may be null.
    struct Wait
    {
        StatusBarPanels *status;
        ~Wait()
        {
            if (status)
                status->setPanelText(0, QString());
            EndWait();
        }
    } wait{m_statusBar};
    BeginWait();
    if (m_statusBar && !filter.isEmpty())
        m_statusBar->setPanelText(0, GetStr(TextSettingFilter));
    FilterKeys(*m_tables.TableKeys, filter);
}
