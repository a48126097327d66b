/*
 * Builds the two pages that edit object groups and routes, and binds their controls to columns of
 * the group and member tables. CreateControls makes the widgets, and HookTables wraps the tables'
 * events so that moving to another group refreshes the labels and the reader tree, while posting a
 * group writes the ticks back. Two flags guard the tree: m_showingUses is set while code fills it,
 * so that its change signals are not taken for user edits, and m_usesModified holds back refills
 * until the ticks are stored or the edit ends. m_routes decides which defaults new rows receive.
 */
#include "ObjectGroupPages.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FBStatement.h"
#include "FormEdOGObject.h"
#include "RouteMembers.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TDBLookupComboBox.h"
#include "TreeData.h"
#include "UsesTree.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Portable readers: controllers of kind 7, their panels of model 11.
const TUsesTreeKinds PathUsesKinds = {{7}, QStringLiteral("11"), -1};
// Texts of the duration labels (Common library).
constexpr int textNotBelow = 9330, textNotAbove = 9331, textTolerance = 9332, textUnlimited = 9333,
              textStartsAt = 9335;
// Schedules 0 and 2 (never, always) start at midnight.
constexpr int scheduleNever = 0, scheduleAlways = 2;
// Compared with RES10 of the group; with another value the label of the period's start stays
// empty.
constexpr int periodTypeByStart = 1;
// OGROUPS.RES1 of a route.
constexpr int RouteGroupType = 1;

// Both grids made here are given the same members table, so they share its current row, which is
// the one EditMember opens.
TDBGridEh *membersGrid(TFTable *members, const QString &name, const QStringList &columns)
{
    auto *grid = new TDBGridEh;
    grid->setObjectName(name);
    for (const QString &column : columns)
        grid->addColumn(column);
    grid->setDataSource(members);
    return grid;
}

// Takes the columns' display texts, not their raw values. The result is in parentheses in both
// cases: when FormatDurations returns nothing, the text for "unlimited" is put there instead.
QString durationLabel(DataSet *groups, const char *value, const char *lower, const char *upper)
{
    const auto text = [groups](const char *column) {
        return groups->fieldByName(QString::fromLatin1(column))->displayText();
    };
    const QString durations = FormatDurations(text(value), text(lower), text(upper), GetStrW(textTolerance),
                                              GetStrW(textNotAbove), GetStrW(textNotBelow));
    return QStringLiteral("(%1)").arg(durations.isEmpty() ? GetStrW(textUnlimited) : durations);
}

} // namespace

void PostGroupMember(DataSet &members)
{
    NumberNewRow(members);
}

TObjectGroupPages::TObjectGroupPages(TDM &dm, TDMTables &tables, IsRight isRight, QObject *parent)
    : QObject(parent), m_dm(dm), m_tables(tables), m_isRight(std::move(isRight))
{
    // The pages have no parent here and belong to no window until they are placed in one. They
    // stay empty until CreateControls runs, which is why the update methods test their label and
    // tree pointers first.
    m_groupsPage = new QWidget;
    m_groupsPage->setObjectName(QStringLiteral("TabSheetObjectGroups"));
    m_pathesPage = new QWidget;
    m_pathesPage->setObjectName(QStringLiteral("TabSheetPathes"));
}

void TObjectGroupPages::CreateControls()
{
    TFTable *members = m_tables.TableOGObjects;
    DBGridOGObjects = membersGrid(members, QStringLiteral("DBGridOGObjects"),
                                  {"LOBJECT", "OBJECTTYPE", "NEWLINE", "PRINTNAME", "CPARAMS"});
    auto *groupsLayout = new QVBoxLayout(m_groupsPage);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->addWidget(DBGridOGObjects);

    DBGridPathPoints = membersGrid(members, QStringLiteral("DBGridPathPoints"), {"LOBJECT", "RES3", "RES4", "PRINTNAME"});
    TreeViewPathUses = new QTreeWidget;
    TreeViewPathUses->setObjectName(QStringLiteral("TreeViewPathUses"));
    TreeViewPathUses->setHeaderHidden(true);
    SetCheckImages(TreeViewPathUses, true);
    // The signal also comes when code changes the items, hence the test of m_showingUses. A user's
    // tick only sets the flag and marks PUSES as changed; the text itself is put together in
    // PostObjectGroup when the group is posted.
    connect(TreeViewPathUses, &QTreeWidget::itemChanged, this, [this] {
        TFTable *groups = m_tables.TableObjectGroups;
        if (m_showingUses || !HasRecords(groups))
            return;
        m_usesModified = true;
        MarkBlobModified(groups->fieldByName(QStringLiteral("PUSES")));
    });
    auto *uses = new QWidget;
    auto *usesLayout = new QVBoxLayout(uses);
    usesLayout->addWidget(new QLabel(QStringLiteral("Ограничить использование маршрута: ")));
    usesLayout->addWidget(TreeViewPathUses);
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControlPath"));
    tabs->addTab(pathForm(), QStringLiteral("Маршрут"));
    tabs->addTab(uses, QStringLiteral("Привязка маршрута"));
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(tabs);
    split->addWidget(DBGridPathPoints);
    // Index 1 is the grid of control points, which takes the extra height when the window grows.
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(m_pathesPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    for (QWidget *grid : {static_cast<QWidget *>(DBGridOGObjects), static_cast<QWidget *>(DBGridPathPoints)})
        connect(static_cast<TDBGridEh *>(grid), &QAbstractItemView::doubleClicked, this,
                [this] { EditMember(nullptr, nullptr); });
}

QWidget *TObjectGroupPages::pathForm()
{
    TFTable *groups = m_tables.TableObjectGroups;
    const auto field = [groups](const char *name) { return groups->fieldByName(QString::fromLatin1(name)); };
    // The field is bound before the caller connects textChanged, so a text that binding puts into
    // the edit does not reach the update methods.
    const auto edit = [&](const char *name) {
        auto *box = new TDBEdit;
        box->setObjectName(QStringLiteral("DBEditPath") + QString::fromLatin1(name));
        box->setField(field(name));
        return box;
    };
    // A duration with its lower and upper tolerance and the label that sums them up.
    const auto durationRow = [&](const char *value, const char *lower, const char *upper, QLabel *&label,
                                 void (TObjectGroupPages::*update)()) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        TDBEdit *valueEdit = edit(value);
        line->addWidget(valueEdit);
        line->addWidget(new QLabel(QStringLiteral("Меньше на")));
        TDBEdit *lowerEdit = edit(lower);
        line->addWidget(lowerEdit);
        line->addWidget(new QLabel(QStringLiteral("Больше на")));
        TDBEdit *upperEdit = edit(upper);
        line->addWidget(upperEdit);
        // Assigned through the reference parameter, so LabelPathDuration or LabelPathPeriod is set
        // before the connections below can call the method that writes to it.
        label = new QLabel;
        line->addWidget(label, 1);
        for (TDBEdit *control : {valueEdit, lowerEdit, upperEdit})
            connect(control, &QLineEdit::textChanged, this, update);
        return row;
    };
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto *schedule = new TDBLookupComboBox;
    schedule->setObjectName(QStringLiteral("DBLookupComboBoxPathTZ"));
    schedule->setField(field("LTIMEZONE"));
    form->addRow(QStringLiteral("Время действия:"), schedule);
    LabelPathDuration = new QLabel;
    form->addRow(QStringLiteral("Длительность:"),
                 durationRow("RES3", "RES4", "RES5", LabelPathDuration, &TObjectGroupPages::DBEditPathDurationChange));
    LabelPathPeriod = new QLabel;
    form->addRow(QStringLiteral("Периодичность:"),
                 durationRow("RES6", "RES7", "RES8", LabelPathPeriod, &TObjectGroupPages::DBEditPathPeriodChange));
    // A widget of its own, so that DBEditPathPeriodChange can hide the combo box and its label
    // together.
    PanelPathPeriodType = new QWidget;
    auto *typeLine = new QHBoxLayout(PanelPathPeriodType);
    typeLine->setContentsMargins(0, 0, 0, 0);
    auto *periodType = new TDBComboBox;
    periodType->setObjectName(QStringLiteral("DBComboBoxPathPeriodType"));
    periodType->setToolTip(QStringLiteral("Учет периодичности маршрута"));
    QStringList periodTypes;
    // The first type without a name ends the list, so the names must be numbered from 0 without a
    // gap, and an item's index equals its type number.
    for (int type = 0; !GetPathPeriodName(CommonAppMain, type).isEmpty(); ++type)
        periodTypes << GetPathPeriodName(CommonAppMain, type);
    // The items are added before the field is bound, so that a value coming from RES10 already has
    // its item to select.
    periodType->addItems(periodTypes);
    periodType->setField(field("RES10"));
    // DBEditPathPeriodTypeChange reads RES10 from the table and not from the combo box, so the new
    // choice must be written to the record first.
    connect(periodType, &TDBComboBox::changed, this, [this, periodType] {
        periodType->updateRecord();
        DBEditPathPeriodTypeChange();
    });
    LabelPathPeriodType = new QLabel;
    typeLine->addWidget(periodType);
    typeLine->addWidget(LabelPathPeriodType, 1);
    form->addRow(QString(), PanelPathPeriodType);
    auto *random = new TDBCheckBox;
    random->setText(QStringLiteral("Случайный порядок обхода контрольных точек"));
    random->setField(field("RES9"));
    random->setValueChecked(QStringLiteral("1"));
    random->setValueUnchecked(QStringLiteral("0"));
    form->addRow(QString(), random);
    return page;
}

// Each handler installed here keeps the one it replaces and calls it. Call this once only: a
// second call would wrap these handlers again and run each of them twice.
void TObjectGroupPages::HookTables()
{
    TFTable *members = m_tables.TableOGObjects;
    const DataSet::Event memberPost = members->beforePost;
    // The row is numbered first, so the earlier handler already sees its N.
    members->beforePost = [memberPost](DataSet &table) {
        PostGroupMember(table);
        if (memberPost)
            memberPost(table);
    };
    // A new member row opens the editor once the insert is done.
    const DataSet::Event inserted = members->afterInsert;
    members->afterInsert = [this, inserted](DataSet &table) {
        if (inserted)
            inserted(table);
        // Set after the earlier handler has run, so on the routes page this value wins over a
        // default given there.
        if (m_routes)
            table.fieldByName(QStringLiteral("OBJECTTYPE"))->setValue(ControlPointKind);
        // Rows inserted while neither page is visible open no dialog. The queued call runs from
        // the event loop, after all insert handlers have returned; a direct call would hold the
        // insert open inside a modal dialog.
        if (m_groupsPage->isVisible() || m_pathesPage->isVisible())
            QMetaObject::invokeMethod(this, [this] { EditMember(nullptr, nullptr); }, Qt::QueuedConnection);
    };
    TFTable *groups = m_tables.TableObjectGroups;
    const DataSet::Event groupInserted = groups->afterInsert;
    // The page last announced through PrepareDefaults decides whether a new group becomes a route
    // (1) or a plain group (0).
    groups->afterInsert = [this, groupInserted](DataSet &table) {
        if (groupInserted)
            groupInserted(table);
        table.fieldByName(QStringLiteral("RES1"))->setValue(m_routes ? RouteGroupType : 0);
    };
    const DataSet::Event groupPost = groups->beforePost;
    // The ticks are written to PUSES before the earlier handler runs, so that it and the post
    // itself work with the new text.
    groups->beforePost = [this, groupPost](DataSet &table) {
        PostObjectGroup(table);
        if (groupPost)
            groupPost(table);
    };
    // After each of these events the current group or its values may be different. The earlier
    // handler is copied into each lambda, because the event slot it came from is overwritten.
    for (DataSet::Event *event : {&groups->afterScroll, &groups->afterCancel, &groups->afterPost, &groups->afterRefresh}) {
        const DataSet::Event before = *event;
        *event = [this, before](DataSet &table) {
            if (before)
                before(table);
            // Once the group is no longer being edited, ticks that were not stored lapse. This
            // must come before DBEditDPathUsesChange, which does nothing while the flag is set and
            // would leave the old ticks on show.
            if (!IsEditing(&table))
                m_usesModified = false;
            // While this timer is stopped the page is not redrawn, but the flag above has been
            // cleared by then.
            if (!m_dm.TimerRefreshTables.isActive())
                return;
            DBEditDPathUsesChange();
            DBEditPathDurationChange();
            DBEditPathPeriodChange();
        };
    }
}

// Call this on a change of page, before a row can be inserted: the insert handlers read m_routes.
// A plain group has no duration or period labels to bring up to date.
void TObjectGroupPages::PrepareDefaults(bool routes)
{
    m_routes = routes;
    if (!routes)
        return;
    DBEditPathDurationChange();
    DBEditPathPeriodChange();
}

// Ticks the user did not touch leave PUSES as it is. Clearing the flag after the store lets the
// refresh that follows the post fill the tree again.
void TObjectGroupPages::PostObjectGroup(DataSet &groups)
{
    if (!m_usesModified)
        return;
    StoreUses(groups, QStringLiteral("PUSES"), PathUsesText());
    m_usesModified = false;
}

void TObjectGroupPages::DBEditPathDurationChange()
{
    // Reached from the edits and from table events, so the label may not exist yet or the table
    // may be empty; the label then keeps its text.
    if (LabelPathDuration && HasRecords(m_tables.TableObjectGroups))
        LabelPathDuration->setText(durationLabel(m_tables.TableObjectGroups, "RES3", "RES4", "RES5"));
}

void TObjectGroupPages::DBEditPathPeriodChange()
{
    TFTable *groups = m_tables.TableObjectGroups;
    if (!LabelPathPeriod || !HasRecords(groups))
        return;
    LabelPathPeriod->setText(durationLabel(groups, "RES6", "RES7", "RES8"));
    // Without a period the way of counting it has no meaning, so an empty RES6 hides the whole
    // panel. The start label is still worked out below, so it is right once the panel shows.
    PanelPathPeriodType->setVisible(!groups->fieldByName(QStringLiteral("RES6"))->displayText().isEmpty());
    DBEditPathPeriodTypeChange();
}

// With the period counted from the schedule's start: the start of a schedule
// that has exactly one interval (midnight for the built-in ones).
void TObjectGroupPages::DBEditPathPeriodTypeChange()
{
    TFTable *groups = m_tables.TableObjectGroups;
    if (!LabelPathPeriodType || !HasRecords(groups))
        return;
    QString text;
    if (groups->fieldByName(QStringLiteral("RES10"))->asInteger() == periodTypeByStart) {
        const int schedule = groups->fieldByName(QStringLiteral("RES2"))->asInteger();
        QString start;
        // The built-in schedules are answered here without a query to TZINTS.
        if (schedule == scheduleNever || schedule == scheduleAlways) {
            start = QTime(0, 0).toString(QStringLiteral("hh:mm:ss"));
        } else {
            const FBRows intervals = FBQueryRows(&m_dm.Database, QStringLiteral("SELECT TFROM FROM TZINTS WHERE PTZONE = ?"),
                                                 {schedule}, FBTransaction::readParams());
            // With no interval or several there is no single start, and the text stays empty. One
            // interval from 08:30 gives "08:30:00", which replaces %s in the library text.
            if (intervals.rows.size() == 1)
                start = intervals.rows[0][0].toTime().toString(QStringLiteral("hh:mm:ss"));
        }
        if (!start.isEmpty())
            text = QStringLiteral("(%1)").arg(GetStrW(textStartsAt).replace(QStringLiteral("%s"), start));
    }
    // Set in every case, so that an empty text clears the start shown for another route or type.
    LabelPathPeriodType->setText(text);
}

// A rebuild would lose ticks not yet stored, so it waits until m_usesModified is clear.
void TObjectGroupPages::RebuildPathUses()
{
    if (m_usesModified || !TreeViewPathUses)
        return;
    m_showingUses = true;
    BuildUsesTree(TreeViewPathUses, m_dm.Database,
                  m_tables.TableSystems->fieldByName(QStringLiteral("NAME"))->asString(), PathUsesKinds);
    // A plain flag, not a counter. The next call sets and clears it itself, so it has to follow
    // this block and not sit inside it.
    m_showingUses = false;
    DBEditDPathUsesChange();
}

void TObjectGroupPages::DBEditDPathUsesChange()
{
    if (m_usesModified || !TreeViewPathUses)
        return;
    TFTable *groups = m_tables.TableObjectGroups;
    // Without a current group the tree is shown for an empty text, unlike the labels, which keep
    // what they had.
    const QString uses = HasRecords(groups) ? groups->fieldByName(QStringLiteral("PUSES"))->asString() : QString();
    m_showingUses = true;
    ShowUses(TreeViewPathUses, uses, PathUsesKinds.panelNodeType);
    m_showingUses = false;
}

QString TObjectGroupPages::PathUsesText() const
{
    // Must use the same panel node type as ShowUses, or the stored text would not match the ticks
    // shown from it.
    return UsesText(TreeViewPathUses, PathUsesKinds.panelNodeType);
}

void TObjectGroupPages::EditMember(QWidget *hardTree, QWidget *configTree)
{
    TFTable *members = m_tables.TableOGObjects;
    // A table without records still passes while a row is being inserted, as with the first member
    // of a group.
    if (!HasRecords(members) && !IsInserting(members))
        return;
    // Whoever is already editing the group row may edit its members too, without a further check
    // of the right.
    const bool mayEdit = IsEditing(m_tables.TableObjectGroups) || m_isRight("RIGHT_OGROUPS_EDIT");
    TFormEdOGObject editor(m_tables, {mayEdit, m_isRight("RIGHT_KEYS"), hardTree, configTree, selectControlPoint},
                           m_pathesPage->window());
    // Closing the editor any other way than with OK cancels the member row, so one inserted just
    // for this dialog does not stay behind.
    if (editor.exec() != QDialog::Accepted)
        CancelTable(members);
}
