/*
 * Shows the RIGHTS text of the current right type as a tree of check marks and writes the marks
 * back when the row is posted. Two flags steer it: isNeedRefreshRights says the tree's objects are
 * out of date, m_modified that marks hold unsaved changes. Prepare rebuilds the tree from the
 * tables and then sets the marks; DBEditDRightsChange sets the marks alone and does nothing while
 * either flag is set. The page hooks into the tables' events and keeps the handlers that were
 * there before.
 */
#include "RightTypesPage.h"

#include "Clock.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "TreeData.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString text(DataSet &row, const char *field) { return row.fieldByName(QString::fromLatin1(field))->asString(); }
int number(DataSet &row, const char *field) { return row.fieldByName(QString::fromLatin1(field))->asInteger(); }

// The rows of a table as objects; parentField names the owner column.
std::optional<QList<TRightObject>> objectsOf(DataSet *table, const char *parentField = nullptr)
{
    // A closed table gives no value, which differs from an open table without rows, which gives an
    // empty list.
    if (!table || !table->isActive())
        return std::nullopt;
    QList<TRightObject> list;
    ForEachRecord(table, [&](DataSet &row) {
        list << TRightObject{number(row, "ID"), text(row, "NAME"), parentField ? number(row, parentField) : 0};
    });
    return list;
}

bool systemFlag(DataSet *systems, const char *field)
{
    return systems->isActive() && systems->fieldByName(QString::fromLatin1(field))->asString() == QLatin1String("1");
}

} // namespace

TRightTypesPage::TRightTypesPage(TDMTables &tables, bool hosted, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_hosted(hosted)
{
    setObjectName(QStringLiteral("TabSheetRightTypes"));
    TreeViewRights = new QTreeWidget;
    TreeViewRights->setObjectName(QStringLiteral("TreeViewRights"));
    TreeViewRights->setHeaderHidden(true);
    SetCheckImages(TreeViewRights, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreeViewRights);

    // A click on a mark (the table tools toggle it with its children and
    // parents) is a change of the right type's RIGHTS.
    connect(TreeViewRights, &QTreeWidget::itemChanged, this, [this] {
        // itemChanged also comes when the code sets marks; m_showing tells those changes from
        // clicks, which alone make the row modified.
        if (m_showing)
            return;
        m_modified = true;
        MarkBlobModified(m_tables.TableRightTypes->fieldByName(QStringLiteral("RIGHTS")));
    });
    TFTable *rightTypes = m_tables.TableRightTypes;
    // The page goes first, so an earlier handler already sees the new RIGHTS and DRIGHTS in the
    // row.
    const DataSet::Event before = rightTypes->beforePost;
    rightTypes->beforePost = [this, before](DataSet &table) {
        PostRightTypeRights(table);
        if (before)
            before(table);
    };
    for (DataSet::Event *event : {&rightTypes->afterScroll, &rightTypes->afterCancel, &rightTypes->afterPost,
                                  &rightTypes->afterRefresh}) {
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            // After a scroll, cancel, post or refresh the unsaved marks no longer apply. The flag
            // has to be cleared before the call below, which returns at once while it is set.
            m_modified = false;
            DBEditDRightsChange();
        };
    }
    for (TFTable *table : {m_tables.TableCardGroups, m_tables.TableFirms, m_tables.TableDeparts}) {
        const DataSet::Event earlier = table->afterRefresh;
        table->afterRefresh = [this, earlier](DataSet &changed) {
            if (earlier)
                earlier(changed);
            RebuildRightsTree(&changed);
        };
    }
}

TRightObjects TRightTypesPage::readObjects() const
{
    const TDMTables &t = m_tables;
    TRightObjects objects;
    // A PAR14 of "1" leaves the card groups without a value, as if their table were closed; PAR15
    // does so for firms and leaves the departments empty.
    if (!systemFlag(t.TableSystems, "PAR14"))
        objects.cardGroups = objectsOf(t.TableCardGroups);
    if (!systemFlag(t.TableSystems, "PAR15")) {
        objects.firms = objectsOf(t.TableFirms);
        objects.departs = objectsOf(t.TableDeparts, "PFIRM").value_or(QList<TRightObject>());
    }
    objects.layouts = objectsOf(t.TableMakets);
    objects.accessLevels = objectsOf(t.TableAccessLevels);
    objects.guardLevels = objectsOf(t.TableGuardLevels);
    objects.reactions = objectsOf(t.TableFActions);
    if (t.TablePlans->isActive()) {
        QList<TRightPlan> plans;
        ForEachRecord(t.TablePlans, [&](DataSet &plan) {
            TRightPlan entry{number(plan, "ID"), text(plan, "NAME"), {}};
            if (t.TablePlanObjects->isActive())
                ForEachRecord(t.TablePlanObjects, [&](DataSet &placed) {
                    entry.objects << TPlanObject{number(placed, "POBJECT"), number(placed, "OBJECTTYPE"),
                                                 number(placed, "POBJECTTYPE"), text(placed, "LOBJECT")};
                });
            plans << entry;
        }, true);
        objects.plans = plans;
    }
    for (const TRightObject &device : objectsOf(t.TablePanelDevices, "PPANEL").value_or(QList<TRightObject>()))
        objects.panelOfDevice.insert(device.id, device.parent);
    objects.panels = objectsOf(t.TablePanels).value_or(QList<TRightObject>());
    objects.devices = objectsOf(t.TablePanelDevices, "PPANEL").value_or(QList<TRightObject>());
    objects.accessZones = objectsOf(t.TableAccessZones).value_or(QList<TRightObject>());
    objects.guardZones = objectsOf(t.TableGuardZones);
    return objects;
}

void TRightTypesPage::RebuildRightsTree(const DataSet *)
{
    // Set before the test, so that a rebuild put off because the page is hidden or has unsaved
    // marks is still due at the next Prepare.
    isNeedRefreshRights = true;
    if (!isVisible() || m_modified)
        return;
    Prepare();
}

void TRightTypesPage::Prepare()
{
    if (!isNeedRefreshRights)
        return;
    {
        // Rebuilding changes items; with the signals blocked, that is not taken for clicks that
        // modify the row.
        const QSignalBlocker quiet(TreeViewRights);
        RebuildRightsObjects(TreeViewRights, readObjects(), m_hosted);
    }
    // Cleared before the marks are set, because DBEditDRightsChange does nothing while it is true.
    // A new tree needs its marks set again.
    isNeedRefreshRights = false;
    DBEditDRightsChange();
}

void TRightTypesPage::DBEditDRightsChange()
{
    if (isNeedRefreshRights || m_modified)
        return;
    m_showing = true;
    DataSet *rightTypes = m_tables.TableRightTypes;
    const QString rights = rightTypes->isActive() && !rightTypes->isEmpty()
                               ? rightTypes->fieldByName(QStringLiteral("RIGHTS"))->asString()
                               : QStringLiteral(" ");
    ShowRightsText(TreeViewRights, rights);
    m_showing = false;
}

void TRightTypesPage::PostRightTypeRights(DataSet &rightTypes)
{
    // A post that changed only other fields leaves RIGHTS and its time DRIGHTS untouched.
    if (!m_modified)
        return;
    m_showing = true;
    // m_modified stays set here and is cleared in afterPost, so if the post fails the marks are
    // still there and are written at the next attempt.
    rightTypes.fieldByName(QStringLiteral("RIGHTS"))->setValue(RightsTextOf(TreeViewRights, m_hosted));
    rightTypes.fieldByName(QStringLiteral("DRIGHTS"))->setValue(AppClock().now());
    m_showing = false;
}
