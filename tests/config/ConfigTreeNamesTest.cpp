// Rows named in the configuration tree itself: a new row is named in place,
// an old one renamed (F2), and a name the column cannot hold is refused.
#include "DemoSiteConfigTest.h"

#include "ConfigTree.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "TTT.h"
#include "TreeData.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <utility>

namespace {

// Qt's own warnings while it lives: a second editor opened on a node that
// already has one shows only there ("edit: editing failed").
class QtWarnings
{
public:
    QtWarnings() { m_previous = qInstallMessageHandler(&QtWarnings::collect); }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    std::string take() { return std::exchange(collected, {}).join('\n').toStdString(); }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            collected << text;
    }
    static inline QStringList collected;
    QtMessageHandler m_previous = nullptr;
};

class ConfigTreeNames : public DemoSiteConfigTest
{
protected:
    void startNaming()
    {
        startAs({"RIGHT_CONFIG_", "RIGHT_RIGHTS", "RIGHT_RIGHTS_NEW", "RIGHT_RIGHTS_EDIT", "RIGHT_TZONES",
                 "RIGHT_TZONES_NEW", "RIGHT_TZONES_EDIT", "RIGHT_AZONES", "RIGHT_AZONES_NEW", "RIGHT_AZONES_EDIT",
                 "RIGHT_AGROUPS", "RIGHT_AGROUPS_NEW", "RIGHT_AGROUPS_EDIT", "RIGHT_ALEVELS", "RIGHT_ALEVELS_NEW",
                 "RIGHT_ALEVELS_EDIT", "RIGHT_GZONES", "RIGHT_GZONES_NEW", "RIGHT_GZONES_EDIT", "RIGHT_GGROUPS",
                 "RIGHT_GGROUPS_NEW", "RIGHT_GGROUPS_EDIT", "RIGHT_GLEVELS", "RIGHT_GLEVELS_NEW",
                 "RIGHT_GLEVELS_EDIT", "RIGHT_OGROUPS", "RIGHT_OGROUPS_NEW", "RIGHT_OGROUPS_EDIT", "RIGHT_OBJECTS",
                 "RIGHT_OBJECTS_NEW", "RIGHT_OBJECTS_EDIT", "RIGHT_ACTIONS", "RIGHT_ACTIONS_NEW",
                 "RIGHT_ACTIONS_EDIT", "RIGHT_USERS"});
        f.form->resize(1200, 760);
        f.form->show();
        QApplication::setActiveWindow(f.form.get());
        f.form->ActionConfig->trigger();
        tree()->setFocus();
        QApplication::processEvents();
    }
    QTreeWidget *tree() const { return f.form->ConfigTree->TreeViewConfig; }
    TTT &tools() const { return *f.form->TT; }
    TDMTables &tables() const { return const_cast<TDMTables &>(f.form->Tables()); }

    void select(QTreeWidgetItem *node)
    {
        tree()->setCurrentItem(node);
        QApplication::processEvents();
    }
    // The open editor of the selected node, or none.
    QLineEdit *nodeEditor() const { return qobject_cast<QLineEdit *>(tree()->indexWidget(tree()->currentIndex())); }
    // Types the name over the open editor's text and posts it.
    void typeAndPost(const QString &name)
    {
        QLineEdit *editor = nodeEditor();
        ASSERT_NE(editor, nullptr) << "no node editor open";
        editor->selectAll();
        editor->insert(name); // typed text; QTest types only Latin letters
        tools().ActionPostRec->trigger();
        QApplication::processEvents();
    }
    QString storedName(const char *table, int id)
    {
        return f.db.scalar(QStringLiteral("SELECT NAME FROM %1 WHERE ID = %2").arg(QLatin1String(table)).arg(id))
            .toString();
    }
};

struct NamedList
{
    const char *table;              // the database table
    TFTable *TDMTables::*dataSet;
    QString group;                  // caption of the group node the "+" is pressed on
};

// The group node of a list by its caption (object groups and routes share OGROUPS).
QTreeWidgetItem *groupNode(QTreeWidget *tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

const NamedList namedLists[] = {
    {"RTYPES", &TDMTables::TableRightTypes, "Типы прав"},
    {"TZONES", &TDMTables::TableTimeZones, "Временные зоны"},
    {"AZONES", &TDMTables::TableAccessZones, "Зоны доступа"},
    {"AGROUPS", &TDMTables::TableAccessGroups, "Группы доступа"},
    {"ALEVELS", &TDMTables::TableAccessLevels, "Уровни доступа"},
    {"GZONES", &TDMTables::TableGuardZones, "Охранные зоны"},
    {"GGROUPS", &TDMTables::TableGuardGroups, "Охранные группы"},
    {"GLEVELS", &TDMTables::TableGuardLevels, "Уровни охраны"},
    {"OGROUPS", &TDMTables::TableObjectGroups, "Группы объектов"},
    {"OGROUPS", &TDMTables::TableObjectGroups, "Маршруты обхода"},
    {"OBJECTS", &TDMTables::TableObjects, "Объекты"},
    {"ACTIONS", &TDMTables::TableActions, "Реакции"},
};

} // namespace

// "+" on a list's node adds a row whose node opens for its name at once;
// the typed name is what the row stores, and the page's title names it.
// F2 renames it again. Qt has nothing to warn about on the way.
TEST_F(ConfigTreeNames, ANewRowIsNamedInPlaceAndRenamedWithF2)
{
    startNaming();
    QtWarnings warnings;
    QLabel *title = f.form->ConfigTree->LabelTitle;
    for (const NamedList &list : namedLists) {
        SCOPED_TRACE(list.group.toStdString());
        QTreeWidgetItem *group = groupNode(tree(), list.group);
        ASSERT_NE(group, nullptr) << "captions: the tree has no such node";
        select(group);
        TFTable *table = tables().*list.dataSet;
        ASSERT_TRUE(tools().ActionNewRec->isEnabled());
        tools().ActionNewRec->trigger();
        QApplication::processEvents();
        const int id = table->fieldByName(QStringLiteral("ID"))->asInteger();
        ASSERT_GT(id, 0);
        ASSERT_NE(nodeEditor(), nullptr) << "the new node opens for its name";
        EXPECT_EQ(warnings.take(), "");
        const QString name = QStringLiteral("Новая ") + list.group;
        typeAndPost(name);
        EXPECT_EQ(table->state(), DataSetState::Browse);
        EXPECT_EQ(storedName(list.table, id), name);
        QTreeWidgetItem *node = f.form->ConfigTree->FindNode(table, id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), name);
        EXPECT_EQ(node->parent(), groupNode(tree(), list.group)) << "under its own list";
        EXPECT_EQ(title->text().toStdString(), (list.group + QStringLiteral(": ") + name).toStdString());

        select(node);
        QTest::keyClick(tree(), Qt::Key_F2);
        typeAndPost(QStringLiteral("Переименована"));
        EXPECT_EQ(storedName(list.table, id), QStringLiteral("Переименована"));
        EXPECT_EQ(f.form->ConfigTree->FindNode(table, id)->text(0), QStringLiteral("Переименована"));
        EXPECT_EQ(title->text().toStdString(), (list.group + QStringLiteral(": Переименована")).toStdString());
    }
    EXPECT_EQ(warnings.take(), "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A name left empty or longer than the column holds is refused with a
// message saying what to change; the editor opens again with the typed
// text, the stored name stays, and a good name then goes through.
TEST_F(ConfigTreeNames, AnEmptyOrTooLongNameIsRefusedAndEditedAgain)
{
    startNaming();
    TFTable *zones = tables().TableAccessZones;
    QTreeWidgetItem *node = f.form->ConfigTree->FindNode(zones, 1);
    ASSERT_NE(node, nullptr);
    const QString before = node->text(0);
    const int size = zones->fieldByName(QStringLiteral("NAME"))->size();
    ASSERT_GT(size, 0);
    struct Case
    {
        QString typed;
        QString saying;
    };
    const Case cases[] = {{QStringLiteral("   "), QStringLiteral("Введите название")},
                          {QString(size + 1, QLatin1Char('x')), QString::number(size)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.size());
        messages.clear();
        select(f.form->ConfigTree->FindNode(zones, 1));
        tools().ActionRename->trigger();
        typeAndPost(c.typed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(c.saying)) << messages.first().toStdString();
        EXPECT_EQ(storedName("AZONES", 1), before);
        EXPECT_EQ(tree()->currentItem()->text(0), before);
        ASSERT_NE(nodeEditor(), nullptr) << "edited again";
        EXPECT_EQ(nodeEditor()->text(), c.typed);
        tools().ActionCancelRec->trigger();
        QApplication::processEvents();
        EXPECT_EQ(zones->state(), DataSetState::Browse);
    }
    select(f.form->ConfigTree->FindNode(zones, 1));
    tools().ActionRename->trigger();
    typeAndPost(QString(size, QLatin1Char('y')));
    EXPECT_EQ(storedName("AZONES", 1), QString(size, QLatin1Char('y'))) << "the full size is taken";
}

// Nodes that stand for no single row are not renamed: the root, the list
// nodes and the pages of a whole table.
TEST_F(ConfigTreeNames, OnlyRowNodesAreEditable)
{
    startNaming();
    QTreeWidgetItem *root = tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->flags() & Qt::ItemIsEditable);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *group = root->child(i);
        EXPECT_FALSE(group->flags() & Qt::ItemIsEditable) << group->text(0).toStdString();
        for (int j = 0; j < group->childCount(); ++j) {
            QTreeWidgetItem *child = group->child(j);
            EXPECT_EQ(bool(child->flags() & Qt::ItemIsEditable), GetTreeData(child).PObject > 0)
                << child->text(0).toStdString();
        }
    }
}

// Pictures of each list with a new row named in place, for a look by eye:
// only when GARDIX_SHOTS names a folder.
TEST_F(ConfigTreeNames, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    startNaming();
    for (const NamedList &list : namedLists) {
        select(groupNode(tree(), list.group));
        tools().ActionNewRec->trigger();
        QApplication::processEvents();
        typeAndPost(QStringLiteral("Новая: ") + list.group);
        QApplication::processEvents();
        f.form->grab().save(QDir(folder).filePath(QStringLiteral("named-") + QLatin1String(list.table) + '-'
                                                  + QString::number(&list - namedLists) + QStringLiteral(".png")));
    }
}
