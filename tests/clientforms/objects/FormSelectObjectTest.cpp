/*
 * Checks the picker that offers objects of one kind in a tree and returns the one chosen. The tree
 * is built either from the data module's tables, which the form reaches through a static pointer
 * set in SetUp, or from a host tree passed by the caller. Some tests fill the form with
 * CreateObjects and press OK by calling ActionOkExecute; others go through the modal SelectObject
 * and SelectObjectEx, where a timer queued beforehand answers the dialog. The kind is a number,
 * such as -26 for keys or 30 for check points, and it also selects the remembered window size.
 */
#include "FormSelectObject.h"

#include "ObjectIcons.h"
#include "ObjectsFixture.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A site with two controllers of one group ("Корпус|..."), one of their
// own, a panel with a reader and a door output; keys, one of them stopped,
// and a check point.
class FormSelectObjectTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        // The bar in a controller's name parts the group from the caption: the first two
        // controllers appear as two nodes under one group node, while the third, without a bar,
        // stands directly under the site.
        db.run({QString::fromUtf8("insert into SYSTEMS (ID, NAME) values (1, 'Объект')"),
                QString::fromUtf8("insert into CONTROLS (ID, NAME, CTYPE) values (1, 'Корпус|Ввод', 0)"),
                QString::fromUtf8("insert into CONTROLS (ID, NAME, CTYPE) values (2, 'Корпус|Склад', 2)"),
                QString::fromUtf8("insert into CONTROLS (ID, NAME, CTYPE) values (3, 'Офис', 0)"),
                QString::fromUtf8("insert into PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) values (1, 1, 'Пульт', 0, 1)"),
                QString::fromUtf8("insert into PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) values (1, 1, 'Вход', 1, 1)"),
                QString::fromUtf8("insert into PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) values (2, 1, 'Замок', 3, 2)"),
                "insert into KEYS (ID, K, NAME, STOPCARD, USE) values (11, 1, 'A', 'T', 0)",
                "insert into KEYS (ID, K, NAME, STOPCARD, USE) values (12, 2, 'B', 'F', 0)",
                "insert into KEYS (ID, K, NAME, STOPCARD, USE) values (13, 3, 'P', 'F', 4)"});
        for (TFTable *table : {tables->TableSystems, tables->TableControllers, tables->TablePanels,
                               tables->TablePanelDevices, tables->TableKeys})
            table->open();
        // The pointer is static and the form takes no tables of its own, so this precedes any
        // form, and the datasets are opened before it.
        TFormSelectObject::SetTables(tables.get());
    }
    void TearDown() override
    {
        // The static pointer outlives the test, so it is cleared before the base class destroys
        // the tables.
        TFormSelectObject::SetTables(nullptr);
        ObjectsFixture::TearDown();
    }

    static QStringList texts(const QTreeWidgetItem *parent)
    {
        QStringList list;
        for (int i = 0; i < parent->childCount(); ++i)
            list << parent->child(i)->text(0);
        return list;
    }
    // Looks at direct children only and returns null when none has the text; the parent itself
    // must not be null.
    static QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
};

TEST_F(FormSelectObjectTest, HardwareFromTablesGroupsControllersAndOffersReaders)
{
    TFormSelectObject form;
    // Without a host tree the nodes come from the tables; 1 is the ID of the reader to select at
    // the start.
    form.CreateObjects(1, nullptr, -10, -1);
    QTreeWidget *tree = form.TreeViewObjects();
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *site = nullptr;
    // Other top-level nodes may stand beside the site, so it is recognised by having children.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childCount() > 0)
            site = tree->topLevelItem(i);
    ASSERT_TRUE(site);
    EXPECT_EQ(GetTreeData(site).ObjectType, -5);
    QTreeWidgetItem *group = child(site, QString::fromUtf8("Корпус"));
    ASSERT_TRUE(group);
    EXPECT_EQ(texts(group), QStringList({QString::fromUtf8("Ввод"), QString::fromUtf8("Склад")}));
    EXPECT_TRUE(child(site, QString::fromUtf8("Офис")));
    QTreeWidgetItem *panel = child(child(group, QString::fromUtf8("Ввод")), QString::fromUtf8("Пульт"));
    ASSERT_TRUE(panel);
    // The door output (DTYPE 3) of the same panel is left out, and only the device with DTYPE 1
    // remains.
    EXPECT_EQ(texts(panel), QStringList({QString::fromUtf8("Вход")})) << "readers only";
    EXPECT_EQ(tree->currentItem(), panel->child(0)) << "the reader asked for is selected";

    tree->setCurrentItem(group);
    form.ActionOkExecute();
    // A new QDialog already has the result Rejected, so this shows that OK was refused, not that
    // the form was closed.
    EXPECT_EQ(form.result(), QDialog::Rejected) << "a group node cannot be chosen";
    tree->setCurrentItem(panel->child(0));
    form.ActionOkExecute();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(FormSelectObjectTest, StoppedKeysShowGreyAndCanBeChosen)
{
    TFormSelectObject form;
    form.CreateObjects(0, nullptr, -26, -1);
    QTreeWidgetItem *root = form.TreeViewObjects()->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), ObjectActionCaption("ActionPoints"));
    // Key 13 has USE 4, which makes it a check point; it turns up only in the second form below,
    // opened for kind 30.
    EXPECT_EQ(texts(root), QStringList({"A", "B"})) << "check points are not keys";
    const TTreeData stopped = GetTreeData(root->child(0));
    // Key 11 has STOPCARD 'T' and is marked inactive, yet the OK further down accepts it.
    EXPECT_TRUE(stopped.Types.testFlag(TNodeType::ntInactive));
    EXPECT_EQ(stopped.PObject, 11);
    EXPECT_FALSE(GetTreeData(root->child(1)).Types.testFlag(TNodeType::ntInactive));
    form.TreeViewObjects()->setCurrentItem(root);
    form.ActionOkExecute();
    EXPECT_EQ(form.result(), QDialog::Rejected) << "the root cannot be chosen";
    form.TreeViewObjects()->setCurrentItem(root->child(0));
    form.ActionOkExecute();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    TFormSelectObject points;
    points.CreateObjects(13, nullptr, 30, -1);
    EXPECT_EQ(texts(points.TreeViewObjects()->topLevelItem(0)), QStringList({"P"}));
}

TEST_F(FormSelectObjectTest, HostTreeGivesTheZonesAndTheSite)
{
    QTreeWidget host;
    // The host has a zone and a group under one site. Asked for kind 3, the form copies the site
    // as a parent that cannot be chosen, takes the zone and drops the group.
    QTreeWidgetItem *site = AddTreeNode(&host, nullptr, "Site", {}, tables->TableSystems, -5, 1, 63);
    AddTreeNode(&host, site, "Zone 1", {}, tables->TableAccessZones, 3, 7, 32);
    AddTreeNode(&host, site, "Group 1", {}, tables->TableAccessGroups, 4, 8, 33);
    TFormSelectObject form;
    form.CreateObjects(7, &host, 3, -1);
    QTreeWidgetItem *copy = form.TreeViewObjects()->topLevelItem(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(texts(copy), QStringList({"Zone 1"}));
    EXPECT_TRUE(GetTreeData(copy).Types.testFlag(TNodeType::ntDisable)) << "the site cannot be chosen";
    EXPECT_EQ(GetTreeData(copy->child(0)).DataSource, tables->TableAccessZones) << "zones keep their table";
    EXPECT_EQ(form.TreeViewObjects()->currentItem(), copy->child(0));
}

// Answers the picker when it shows: notes its geometry, resizes it, and
// chooses (accept) or cancels.
void whenShown(const std::function<void(TFormSelectObject &)> &act)
{
    // The picker is modal, so its call does not return until it is closed. The timer must
    // therefore be queued before that call; it then fires inside the dialog's own event loop, when
    // the form is the active modal widget. The callback is captured by copy because it runs after
    // this function has returned.
    QTimer::singleShot(0, [act] {
        auto *form = qobject_cast<TFormSelectObject *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        act(*form);
    });
}

TEST_F(FormSelectObjectTest, PlacementIsKeptPerKindAndFitsTheScreen)
{
    QSize seen;
    // The size is kept although the choice is cancelled, and a cancelled choice returns PObject 0.
    whenShown([](TFormSelectObject &f) { f.resize(300, 400); f.reject(); });
    EXPECT_EQ(TFormSelectObject::SelectObject(nullptr, 0, nullptr, 30, -1, true).PObject, 0);
    // The second kind gets a different size, so the third opening shows whether sizes are kept
    // apart.
    whenShown([](TFormSelectObject &f) { f.resize(500, 200); f.reject(); });
    TFormSelectObject::SelectObject(nullptr, 0, nullptr, -26, -1, true);

    QWidget edge;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor starts 30 pixels before the right edge of the screen, so a form 300 wide opened
    // at it has to move left.
    edge.setGeometry(area.right() - 30, area.top() + 20, 20, 20);
    edge.show();
    QRect placed;
    whenShown([&](TFormSelectObject &f) { seen = f.size(); placed = f.frameGeometry(); f.reject(); });
    TFormSelectObject::SelectObject(&edge, 0, nullptr, 30, -1, true);
    EXPECT_EQ(seen, QSize(300, 400)) << "the size kept for check points, not for keys";
    // QRect::right() is the last column inside the area, while x plus width is the first one past
    // the form, hence the + 1.
    EXPECT_LE(placed.x() + seen.width(), area.right() + 1) << "moved left to fit";
}

TEST_F(FormSelectObjectTest, ChoosingTheObjectAlreadySetChangesNothing)
{
    // Key 12 is already selected when the form opens, so OK at once picks the same object; the
    // result then has PObject 0 but keeps the kind.
    whenShown([](TFormSelectObject &f) { f.ActionOkExecute(); });
    const TTreeData same = TFormSelectObject::SelectObjectEx(nullptr, 12, nullptr, nullptr, -26);
    EXPECT_EQ(same.PObject, 0);
    EXPECT_EQ(same.ObjectType, -26);
    whenShown([](TFormSelectObject &f) {
        QTreeWidgetItem *root = f.TreeViewObjects()->topLevelItem(0);
        // The first child is key 11, a real change, so its ID comes back.
        f.TreeViewObjects()->setCurrentItem(root->child(0));
        f.ActionOkExecute();
    });
    EXPECT_EQ(TFormSelectObject::SelectObjectEx(nullptr, 12, nullptr, nullptr, -26).PObject, 11);
}

} // namespace
