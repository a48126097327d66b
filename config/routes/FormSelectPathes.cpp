/*
 * Lets the user compose a route by ticking and ordering control points in a tree. SelectPath is
 * the way in: it notes the mode, has FillTree load the route, runs the dialog and leaves the
 * saving to AcceptChoice, which reads the ticked nodes from top to bottom. The order of the nodes
 * is therefore the order of the route, and the copy and move actions change nothing but the tree.
 * One time and one tolerance apply to all points. ActionCreatePathExecute takes another path: it
 * stores a route from a reader's round directly and closes the dialog as if cancelled.
 */
#include "FormSelectPathes.h"

#include "CommonBridge.h"
#include "CommonValues.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FBStatement.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "RouteMembers.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int textNewRoute = 9903, textTolerance = 9332, textNotAbove = 9331, textNotBelow = 9330,
              textUnlimited = 9333;
// Shared by msText and DurationEditMs, so that a time written by one can be read by the other.
const QString timeFormat = QStringLiteral("hh:mm:ss");

QString msText(int ms)
{
    // 90000 gives "00:01:30"; fractions of a second are cut off. A value outside one day makes an
    // invalid QTime and thus an empty text.
    return QTime::fromMSecsSinceStartOfDay(ms).toString(timeFormat);
}

} // namespace

int DurationEditMs(const QString &text)
{
    // The reverse of msText: "00:01:30" gives 90000. Text that is no valid time, such as
    // "25:00:00", which the input mask lets through, counts as 0, the same as no time set.
    const QTime time = QTime::fromString(text.trimmed(), timeFormat);
    return time.isValid() ? time.msecsSinceStartOfDay() : 0;
}

TFormSelectPathes::TFormSelectPathes(FBDatabase &database, TDMTables &tables, QWidget *parent)
    : QDialog(parent), m_database(database), m_tables(tables)
{
    setObjectName(QStringLiteral("FormSelectPathes"));
    setWindowTitle(QStringLiteral("Мастер маршрута"));
    const auto action = [this](const QString &name, const QString &caption, const QString &hint, const QString &keys) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        if (!keys.isEmpty())
            a->setShortcut(QKeySequence(keys));
        return a;
    };
    ActionCreatePath = action(QStringLiteral("ActionCreatePath"), QStringLiteral("Создать маршрут..."),
                              QStringLiteral("Создать маршрут по последнему обходу"), QString());
    ActionCopyRec = action(QStringLiteral("ActionCopyRec"), QStringLiteral("Копи&ровать строку"),
                           QStringLiteral("Копировать строку"), QStringLiteral("Ctrl+Shift+Return"));
    ActionMoveUp = action(QStringLiteral("ActionMoveUp"), QStringLiteral("Сдвинуть вверх"),
                          QStringLiteral("Сдвинуть строку вверх"), QStringLiteral("Alt+Up"));
    ActionMoveDown = action(QStringLiteral("ActionMoveDown"), QStringLiteral("Сдвинуть вниз"),
                            QStringLiteral("Сдвинуть строку вниз"), QStringLiteral("Alt+Down"));
    ActionMoveFirst = action(QStringLiteral("ActionMoveFirst"), QStringLiteral("Сдвинуть в начало"),
                             QStringLiteral("Сдвинуть строку в начало"), QStringLiteral("Alt+Shift+Up"));
    ActionMoveLast = action(QStringLiteral("ActionMoveLast"), QStringLiteral("Сдвинуть в конец"),
                            QStringLiteral("Сдвинуть строку в конец"), QStringLiteral("Alt+Shift+Down"));
    const QList<QAction *> actions = {ActionCreatePath, ActionCopyRec, ActionMoveUp, ActionMoveDown, ActionMoveFirst,
                                      ActionMoveLast};
    int tag = 0;
    for (QAction *move : {ActionMoveUp, ActionMoveDown, ActionMoveFirst, ActionMoveLast}) {
        // Tags follow the order of this list: 1 up, 2 down, 3 to the start, 4 to the end, as
        // ActionMoveExecute reads them. Each lambda needs its own copy, since a reference to tag
        // would dangle once the constructor returns.
        const int moveTag = ++tag;
        connect(move, &QAction::triggered, this, [this, moveTag] { ActionMoveExecute(moveTag); });
    }
    connect(ActionCopyRec, &QAction::triggered, this, &TFormSelectPathes::ActionCopyRecExecute);
    connect(ActionCreatePath, &QAction::triggered, this, &TFormSelectPathes::ActionCreatePathExecute);
    SetActionImages(actions);

    auto *menuBar = new QMenuBar;
    menuBar->addMenu(QStringLiteral("Действия"))->addActions(actions);
    auto *toolBar = new QToolBar;
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->addActions(actions);

    TreeViewConfig = new QTreeWidget;
    TreeViewConfig->setObjectName(QStringLiteral("TreeViewConfig"));
    TreeViewConfig->setHeaderHidden(true);
    SetCheckImages(TreeViewConfig, true);
    connect(TreeViewConfig, &QTreeWidget::currentItemChanged, this, &TFormSelectPathes::TreeViewConfigChange);

    auto *point = new QWidget;
    point->setObjectName(QStringLiteral("PanelPointKey"));
    auto *pointLine = new QHBoxLayout(point);
    MaskEditOGObjectDuration = new QLineEdit;
    MaskEditOGObjectDurationDelta = new QLineEdit;
    pointLine->addWidget(new QLabel(QStringLiteral("Время от пред. точки")));
    for (QLineEdit *edit : {MaskEditOGObjectDuration, MaskEditOGObjectDurationDelta}) {
        // The mask keeps the colons in place and accepts digits alone, but sets no limit on hours,
        // minutes or seconds.
        edit->setInputMask(QStringLiteral("99:99:99;_"));
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16);
        // Set before the connection, because the slot writes to LabelOGObjectDuration, which is
        // created after this loop. The constructor's last line fills the label for the first time.
        edit->setText(msText(0));
        connect(edit, &QLineEdit::textChanged, this, &TFormSelectPathes::MaskEditOGObjectDurationChange);
    }
    MaskEditOGObjectDuration->setObjectName(QStringLiteral("MaskEditOGObjectDuration"));
    MaskEditOGObjectDurationDelta->setObjectName(QStringLiteral("MaskEditOGObjectDurationDelta"));
    pointLine->addWidget(MaskEditOGObjectDuration);
    pointLine->addWidget(new QLabel(QStringLiteral("±")));
    pointLine->addWidget(MaskEditOGObjectDurationDelta);
    LabelOGObjectDuration = new QLabel;
    pointLine->addWidget(LabelOGObjectDuration, 1);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonCancel"));
    // OK merely ends exec(); the choice is read and stored afterwards in SelectPath.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    layout->addWidget(TreeViewConfig, 1);
    layout->addWidget(point);
    layout->addWidget(buttons);
    resize(520, 560);
    MaskEditOGObjectDurationChange();
}

QTreeWidgetItem *TFormSelectPathes::root() const
{
    // nullptr while the tree is empty; after FillTree it is the one top item that holds the
    // points.
    return TreeViewConfig->topLevelItem(0);
}

// The points of the route first, in its order (a point visited again once
// more), then the other points by name; the route's points are ticked.
void TFormSelectPathes::FillTree(int route)
{
    // Kept for AcceptChoice and ActionCreatePathExecute, which pass it on when they store.
    m_route = route;
    BeginWait();
    // The guard also runs on an exception, so a failed query does not leave BeginWait without its
    // counterpart.
    const auto waited = qScopeGuard([] { EndWait(); });
    TreeViewConfig->clear();
    auto *top = new QTreeWidgetItem(TreeViewConfig, {ObjectActionCaption(QStringLiteral("ActionPoints"))});
    SetTreeData(top, {-ObjectActionImage(QStringLiteral("ActionPoints")), -std::abs(m_tables.TableKeys->tag()), nullptr,
                      TNodeType::ntGroupList});
    top->setIcon(0, QIcon(ImageListApp().image(ObjectActionImage(QStringLiteral("ActionPoints")))));
    // USE = 4 selects the control points among the keys. The ID as second sort key keeps points of
    // equal name in a steady order.
    const FBRows points = FBQueryRows(&m_database, QStringLiteral("SELECT ID, NAME, STOPCARD FROM KEYS WHERE USE = 4 "
                                                                  "ORDER BY NAME, ID"),
                                      {}, FBTransaction::readParams());
    const TPathesList list = ReadPathesList(m_database, route);
    const QList<int> members = RouteMemberKeys(list.membersOf(route));
    const auto addPoint = [&](const QVariantList &key, int state) {
        auto *node = new QTreeWidgetItem(top, {key[1].toString()});
        // Such a point is marked inactive and greyed, yet it can still be a ticked member of the
        // route.
        const bool stopped = key[2].toString() == QLatin1String("T");
        SetTreeData(node, {key[0].toInt(), ControlPointKind, nullptr,
                           stopped ? TNodeTypes(TNodeType::ntInactive) : TNodeTypes()});
        node->setIcon(0, QIcon(ImageListApp().image(GetDeviceImageIndex(ControlPointKind, 0))));
        if (stopped)
            node->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        SetNodeState(node, state);
    };
    // The outer loop runs over the route, so its order and repeats survive: members 7, 3, 7 give
    // three ticked nodes in that order. A member whose key is not among the points gets no node
    // and so is absent from what AcceptChoice collects.
    for (const int key : members)
        for (const QVariantList &row : points.rows)
            if (row[0].toInt() == key)
                addPoint(row, csChecked);
    // Points already listed as members are left out here, so an unvisited point appears exactly
    // once.
    for (const QVariantList &row : points.rows)
        if (!members.contains(row[0].toInt()))
            addPoint(row, csUnchecked);
    SetNodeState(top, csUnchecked);
    RecalcTreeStates(TreeViewConfig);
    TreeViewConfig->expandAll();
    // Changing the texts also refreshes the duration label, through textChanged.
    MaskEditOGObjectDuration->setText(msText(list.duration));
    MaskEditOGObjectDurationDelta->setText(msText(list.tolerance));
    // Brings the move and copy actions in line with the rebuilt list.
    TreeViewConfigChange();
}

int TFormSelectPathes::SelectPath(int route, bool doAppend)
{
    // Set before exec(), together with m_route in FillTree, because AcceptChoice saves with both.
    m_append = doAppend;
    FillTree(route);
    // 0 tells the caller that there is no route to take over.
    if (exec() != QDialog::Accepted)
        return 0;
    // Failures while saving are shown and turned into 0; the dialog is already closed by then.
    try {
        return AcceptChoice();
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return 0;
    }
}

int TFormSelectPathes::AcceptChoice()
{
    if (!root())
        return 0;
    const int duration = DurationEditMs(MaskEditOGObjectDuration->text());
    const int tolerance = DurationEditMs(MaskEditOGObjectDurationDelta->text());
    QList<int> keys;
    QList<TRouteMember> members;
    // Ticked nodes become members in tree order, numbered from 1: size() is taken before the
    // append, so nodes 7, 3, 7 get 1, 2 and 3. A point ticked twice is thus collected twice, and
    // keys runs parallel to members.
    for (int i = 0; i < root()->childCount(); ++i) {
        const TTreeData data = GetTreeData(root()->child(i));
        if (data.ObjectType == ControlPointKind && GetNodeState(root()->child(i)) == csChecked) {
            keys << data.PObject;
            members << TRouteMember{data.PObject, int(members.size()) + 1, duration, tolerance};
        }
    }
    // The stored routes are read anew, after the dialog. If one already has the same members, its
    // id is the answer and nothing is saved, whatever m_append says.
    const int same = ReadPathesList(m_database, m_route).routeWith(RouteMemberText(members));
    if (same != 0)
        return same;
    BeginWait();
    const auto waited = qScopeGuard([] { EndWait(); });
    return SaveRoute(m_database, {.route = m_route, .append = m_append, .keys = keys, .duration = duration,
                                  .tolerance = tolerance, .newName = GetStrW(textNewRoute)});
}

QTreeWidgetItem *TFormSelectPathes::copyNode(QTreeWidgetItem *node)
{
    // A clone has no parent, so it has to be added, and the parent then owns it. It goes to the
    // end of the list, not next to the original. The node itself must have a parent, which
    // ActionCopyRecExecute checks.
    QTreeWidgetItem *copy = node->clone();
    node->parent()->addChild(copy);
    return copy;
}

void TFormSelectPathes::ActionCopyRecExecute()
{
    QTreeWidgetItem *node = TreeViewConfig->currentItem();
    // The top item and nodes with children are not copied. Copying a point is the way to have a
    // route visit it more than once.
    if (!node || !node->parent() || node->childCount() > 0)
        return;
    // The copy becomes current, so the move actions can take it from the end to its place at once.
    TreeViewConfig->setCurrentItem(copyNode(node));
}

void TFormSelectPathes::ActionMoveExecute(int tag)
{
    QTreeWidgetItem *node = TreeViewConfig->currentItem();
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    const int at = parent->indexOfChild(node);
    const int last = parent->childCount() - 1;
    // With five points and the second one current (at = 1), tags 1 to 4 give 0, 2, 0 and 4. Up
    // from the first gives -1 and down from the last gives last + 1; both are refused below, as is
    // a move to the same place.
    const int to = tag == 1 ? at - 1 : tag == 2 ? at + 1 : tag == 3 ? 0 : last;
    if (to < 0 || to > last || to == at)
        return;
    const int state = GetNodeState(node);
    // The list is one shorter after this, so inserting at last appends the node, and one step down
    // lands it behind its former neighbour. In between the node belongs to no parent and must be
    // put back.
    parent->takeChild(at);
    parent->insertChild(to, node);
    // The state read before the move is set again once the node is back in the tree.
    SetNodeState(node, state);
    // Taking the node out makes it lose its place as current item; restoring it lets repeated
    // shortcuts move the same row.
    TreeViewConfig->setCurrentItem(node);
    TreeViewConfigChange();
}

void TFormSelectPathes::TreeViewConfigChange()
{
    QTreeWidgetItem *node = TreeViewConfig->currentItem();
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    // -1 without a parent. The conditions below test parent first, so nothing is dereferenced when
    // no item or the top item is current.
    const int at = parent ? parent->indexOfChild(node) : -1;
    ActionCopyRec->setEnabled(parent && node->childCount() == 0);
    // Moving up needs a row above, moving down one below. With a single point at is 0 and so is
    // childCount() - 1, which turns all four moves off; a disabled action ignores its shortcut as
    // well.
    ActionMoveUp->setEnabled(parent && at > 0);
    ActionMoveFirst->setEnabled(parent && at > 0);
    ActionMoveDown->setEnabled(parent && at < parent->childCount() - 1);
    ActionMoveLast->setEnabled(parent && at < parent->childCount() - 1);
}

void TFormSelectPathes::MaskEditOGObjectDurationChange()
{
    // Zero becomes an empty string, so "00:00:00" is handed on as no value and not as a time of
    // zero. A half-typed time that does not parse is treated the same way.
    const auto shown = [](const QLineEdit *edit) {
        const int ms = DurationEditMs(edit->text());
        return ms ? msText(ms) : QString();
    };
    const QString tolerance = shown(MaskEditOGObjectDurationDelta);
    // The one tolerance is passed for both sides, as the ± between the fields says.
    const QString text = FormatDurations(shown(MaskEditOGObjectDuration), tolerance, tolerance, GetStrW(textTolerance),
                                         GetStrW(textNotAbove), GetStrW(textNotBelow));
    LabelOGObjectDuration->setText(QStringLiteral("(%1)").arg(text.isEmpty() ? GetStrW(textUnlimited) : text));
}

// The route from a portable reader's last round: the reader, whether to keep
// the times between touches, and one tolerance for all points.
void TFormSelectPathes::ActionCreatePathExecute()
{
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("FormCreatePath"));
    ask.setWindowTitle(ActionCreatePath->toolTip());
    auto *panels = new QComboBox;
    const FBRows rows = FBQueryRows(&m_database, QStringLiteral("SELECT ID, NAME FROM PANELS ORDER BY NAME, ID"), {},
                                    FBTransaction::readParams());
    // The reader's ID travels as item data. With no readers in the list currentData() is invalid,
    // and the panel passed below is 0.
    for (const QVariantList &row : rows.rows)
        panels->addItem(row[1].toString(), row[0]);
    auto *withTimes = new QCheckBox(QStringLiteral("Добавить временные параметры"));
    withTimes->setChecked(true);
    auto *tolerance = new QTimeEdit(QTime(0, 0));
    tolerance->setDisplayFormat(timeFormat);
    auto *form = new QFormLayout(&ask);
    form->addRow(new QLabel(QStringLiteral("Создать маршрут по событиям от:")));
    form->addRow(panels);
    form->addRow(withTimes);
    form->addRow(QStringLiteral("Допуски (±):"), tolerance);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() != QDialog::Accepted)
        return;
    bool created = false;
    try {
        BeginWait();
    // Being inside the try block, the guard ends the wait before the catch handler runs, so the
    // error message does not appear during the wait state.
    const auto waited = qScopeGuard([] { EndWait(); });
        created = CreateRouteFromRound(m_database, {.route = m_route, .panel = panels->currentData().toInt(),
                                                    .withTimes = withTimes->isChecked(),
                                                    .tolerance = tolerance->time().msecsSinceStartOfDay()});
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // When nothing was created, the wizard stays open with its tree as it was.
    if (created)
        reject(); // the members are stored; the wizard answers 0
}
