/*
 * Shows a tree of plans and their objects beside a zoomable canvas on which the selected object,
 * or the plan's background, is moved, resized and animated. Picking a tree node moves the plans
 * table to its row and redraws the canvas, and the view calls back for each object it places, so
 * that a frame is laid over it. The selection is held in curObject and curShape: ShowSelection
 * starts it and DropSelection ends it and posts the object's row. Moves go at once to the widgets
 * and, with the zoom taken out, to the fields of the current row, which stays in edit until it is
 * posted. Both tables are also walked to build the tree, so their current row has to be put back
 * or located again before fields are written. The tables must be open before AfterOpen is called,
 * which fills the page and starts the animation timer.
 */
#include "PlanPage.h"

#include "Clock.h"
#include "CommonConvert.h"
#include "DM.h"
#include "DMTables.h"
#include "DataRec.h"
#include "DatasetRoutines.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "PlanKinds.h"
#include "PlanZoom.h"
#include "Reg.h"
#include "TFormImages.h"
#include "TMImage.h"
#include "TTT.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The view of the editor: each placed object gets its frame laid over it,
// and the selection ends before the objects go.
class TPlanPage::TEditorView : public TPlanView
{
public:
    TEditorView(TPlanPage &page, TDMTables &tables, TFormImages &images) : TPlanView(tables, images), m_page(page) {}

protected:
    void objectPlaced(TMImage *object) override { m_page.objectPlaced(object); }
    // Both curObject and AnimObjects hold plain pointers to the view's objects, so they are
    // emptied before the objects go. The list is cleared second because DropSelection may itself
    // put the deselected object into it.
    void aboutToClear() override
    {
        m_page.DropSelection();
        m_page.AnimObjects.clear();
    }

private:
    TPlanPage &m_page;
};

TObjectShape::TObjectShape(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TObjectShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Filled only where solidBrush is set, as DataSourcePlansStateChange does for the background
    // frame of a plan with no picture; otherwise only the dashed outline is drawn and what lies
    // below stays visible.
    if (solidBrush)
        painter.fillRect(rect(), brushColor);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle given, so
    // it is shrunk by one: a 32x32 frame passes 31x31 and its outline ends on pixel 31, still
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// The tag travels in the action's data: the size actions read it back as their percentage, and the
// keyboard moves as their place in moveActions counted from 1. The parent owns the action.
QAction *makeAction(QObject *parent, const QString &name, const QString &caption, int tag = 0)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setData(tag);
    return action;
}

// The keyboard moves: caption, short-cut and the change of place and size.
struct TMoveAction
{
    const char *name;
    const char *caption;
    const char *shortcut;
    // Steps are in screen pixels, added to the bounds as seen on the canvas; the zoom is taken out
    // afterwards in MoveResizeObject.
    int dX, dY, dW, dH;
};
// The order matters: createLayout puts the first four rows into the move submenu and the rest into
// the size submenu, and finds each short-cut by the action's tag minus 1. MoveActions must have as
// many elements as this table, since the loop that reads the rows runs over MoveActions.
constexpr TMoveAction moveActions[] = {
    {"ActionLeft", "Влево", "Left", -1, 0, 0, 0},
    {"ActionRight", "Вправо", "Right", 1, 0, 0, 0},
    {"ActionUp", "Вверх", "Up", 0, -1, 0, 0},
    {"ActionDown", "Вниз", "Down", 0, 1, 0, 0},
    {"ActionDecWidth", "Уменьшить ширину", "Ctrl+Left", 0, 0, -1, 0},
    {"ActionIncWidth", "Увеличить ширину", "Ctrl+Right", 0, 0, 1, 0},
    {"ActionDecHeight", "Уменьшить высоту", "Ctrl+Up", 0, 0, 0, -1},
    {"ActionIncHeight", "Увеличить высоту", "Ctrl+Down", 0, 0, 0, 1},
};

// Object nodes keep the ID of their plan in the same ObjectType field, so this value must not be
// the ID of a plan, or an object node would be taken for a plan node.
constexpr int planNodeType = -22; // minus the PLANS tag

} // namespace

TPlanPage::TPlanPage(TDM &dm, TDMTables &tables, TTT &tools, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_tables(tables), m_tools(tools), m_toolsAlive(&tools)
{
    setObjectName(QStringLiteral("PagePlans"));
    // The actions come first because createLayout puts them into the tool bar, the menus and the
    // canvas.
    createActions();
    createLayout();
    TimerAnim = new QTimer(this);
    TimerAnim->setObjectName(QStringLiteral("TimerAnim"));
    // A starting value: TimerAnimTimer replaces it with PAR3 of the systems row when that is not
    // 0. The timer itself is started in AfterOpen, once there are tables to read.
    TimerAnim->setInterval(100);
    connect(TimerAnim, &QTimer::timeout, this, &TPlanPage::TimerAnimTimer);
}

TPlanPage::~TPlanPage()
{
    // No tick may reach the page while its members are being destroyed.
    TimerAnim->stop();
}

// Creates the actions and ties them to their handlers. Those that need a plan row or a selection
// start disabled; DataSourcePlansStateChange and ShowSelection enable them later.
void TPlanPage::createActions()
{
    ActionAddObject = makeAction(this, QStringLiteral("ActionAddObject"), QStringLiteral("Добавить"), -1);
    ActionObject = makeAction(this, QStringLiteral("ActionObject"), QStringLiteral("Добавить объект"));
    ActionObject->setCheckable(true);
    ActionChange = makeAction(this, QStringLiteral("ActionChange"), QStringLiteral("Изменить"));
    ActionChangeKind = makeAction(this, QStringLiteral("ActionChangeKind"), QStringLiteral("Изменить вид объекта"));
    ActionTransparent = makeAction(this, QStringLiteral("ActionTransparent"), QStringLiteral("Прозрачный"));
    ActionTransparent->setCheckable(true);
    ActionDuplicate = makeAction(this, QStringLiteral("ActionDuplicate"), QStringLiteral("Дубликат"));
    ActionDelete = makeAction(this, QStringLiteral("ActionDelete"), QStringLiteral("Удалить"));
    ActionActualSize = makeAction(this, QStringLiteral("ActionActualSize"), QStringLiteral("100%"), 100);
    ActionSize75 = makeAction(this, QStringLiteral("ActionSize75"), QStringLiteral("75%"), 75);
    ActionSize66 = makeAction(this, QStringLiteral("ActionSize66"), QStringLiteral("66%"), 66);
    ActionSize50 = makeAction(this, QStringLiteral("ActionSize50"), QStringLiteral("50%"), 50);
    ActionSize33 = makeAction(this, QStringLiteral("ActionSize33"), QStringLiteral("33%"), 33);
    ActionSize25 = makeAction(this, QStringLiteral("ActionSize25"), QStringLiteral("25%"), 25);
    ActionPlanLoad = makeAction(this, QStringLiteral("ActionPlanLoad"), QStringLiteral("Загрузить фон..."));
    ActionPlanSave = makeAction(this, QStringLiteral("ActionPlanSave"), QStringLiteral("Сохранить фон..."));
    ActionPlanClear = makeAction(this, QStringLiteral("ActionPlanClear"), QStringLiteral("Очистить фон"));
    ActionIconLoad = makeAction(this, QStringLiteral("ActionIconLoad"), QStringLiteral("Загрузить иконку..."));
    ActionIconSave = makeAction(this, QStringLiteral("ActionIconSave"), QStringLiteral("Сохранить иконку..."));
    ActionAnim = makeAction(this, QStringLiteral("ActionAnim"), QStringLiteral("Анимация объектов"));
    ActionAnim->setCheckable(true);
    ActionAnim->setChecked(true);
    ActionMoveView = makeAction(this, QStringLiteral("ActionMoveView"), QStringLiteral("Перемещение"), -1);
    ActionSizeView = makeAction(this, QStringLiteral("ActionSizeView"), QStringLiteral("Размер"), -1);
    for (size_t i = 0; i < MoveActions.size(); ++i) {
        const TMoveAction &move = moveActions[i];
        MoveActions[i] = makeAction(this, QString::fromLatin1(move.name), QString::fromUtf8(move.caption), int(i) + 1);
        // The row is captured by value, so each action keeps its own four deltas after the loop
        // has ended.
        connect(MoveActions[i], &QAction::triggered, this,
                [this, move] { MoveResizeObject(move.dX, move.dY, move.dW, move.dH); });
    }
    for (QAction *size : {ActionActualSize, ActionSize75, ActionSize66, ActionSize50, ActionSize33, ActionSize25})
        connect(size, &QAction::triggered, this, [this, size] { ActionSizeExecute(size->data().toInt()); });
    connect(ActionObject, &QAction::triggered, this, &TPlanPage::ActionObjectExecute);
    connect(ActionChange, &QAction::triggered, this, &TPlanPage::ActionChangeExecute);
    connect(ActionChangeKind, &QAction::triggered, this, &TPlanPage::ActionChangeKindExecute);
    connect(ActionTransparent, &QAction::triggered, this, &TPlanPage::ActionTransparentExecute);
    connect(ActionDuplicate, &QAction::triggered, this, &TPlanPage::ActionDuplicateExecute);
    // The lambda drops the checked flag that triggered() sends, so the method is called with its
    // own default arguments.
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(ActionPlanLoad, &QAction::triggered, this, &TPlanPage::ActionPlanLoadExecute);
    connect(ActionPlanSave, &QAction::triggered, this, &TPlanPage::ActionPlanSaveExecute);
    connect(ActionPlanClear, &QAction::triggered, this, &TPlanPage::ActionPlanClearExecute);
    connect(ActionIconLoad, &QAction::triggered, this, &TPlanPage::ActionIconLoadExecute);
    connect(ActionIconSave, &QAction::triggered, this, &TPlanPage::ActionIconSaveExecute);
    for (QAction *action : {ActionChange, ActionChangeKind, ActionTransparent, ActionDuplicate, ActionDelete,
                            ActionMoveView, ActionSizeView, ActionPlanLoad, ActionPlanSave, ActionPlanClear,
                            ActionIconLoad, ActionIconSave, ActionObject})
        action->setEnabled(false);
}

void TPlanPage::createLayout()
{
    TreeViewPlans = new QTreeWidget;
    TreeViewPlans->setObjectName(QStringLiteral("TreeViewPlans"));
    TreeViewPlans->setHeaderHidden(true);
    TreeViewPlans->setIconSize(ImageListApp().size());
    // Only the new current node is taken; the previous one, the signal's second argument, is not
    // needed.
    connect(TreeViewPlans, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TreeViewPlansChange(node); });

    PanelPlan = new QWidget;
    PanelPlan->setObjectName(QStringLiteral("PanelPlan"));
    auto *panelLayout = new QVBoxLayout(PanelPlan);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto *tools = new QWidget;
    auto *toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 2);
    ImageIcon = new QLabel;
    ImageIcon->setObjectName(QStringLiteral("ImageIcon"));
    ImageIcon->setFixedSize(32, 32);
    toolsLayout->addWidget(ImageIcon);
    toolsLayout->addWidget(new QLabel(QStringLiteral("Масштаб")));
    ComboBoxScale = new QComboBox;
    ComboBoxScale->setObjectName(QStringLiteral("ComboBoxScale"));
    ComboBoxScale->setEditable(true);
    for (const int step : PlanZoom::Steps)
        ComboBoxScale->addItem(PlanZoom::ZoomText(step));
    ComboBoxScale->setCurrentText(PlanZoom::ZoomText(PlanZoom::Normal));
    // The zoom in force lives in this property and not in the text, which may be half typed.
    // Zoom() reads it, and ComboBoxScaleClick restores the text from it when the input can't be
    // read.
    ComboBoxScale->setProperty("tag", PlanZoom::Normal);
    connect(ComboBoxScale, &QComboBox::activated, this, &TPlanPage::ComboBoxScaleClick);
    // Typed text is applied on Enter, a picked item by activated. Should both signals come for one
    // key press, the second call finds the zoom unchanged and returns.
    connect(ComboBoxScale->lineEdit(), &QLineEdit::returnPressed, this, &TPlanPage::ComboBoxScaleClick);
    toolsLayout->addWidget(ComboBoxScale);
    PanelXYWH = new QWidget;
    PanelXYWH->setObjectName(QStringLiteral("PanelXYWH"));
    auto *xywh = new QHBoxLayout(PanelXYWH);
    xywh->setContentsMargins(0, 0, 0, 0);
    // Each pair carries the address of a label field, so the loop creates the label and stores it
    // in the page at the same time. The object names below rely on all four being set here.
    for (auto [label, caption] : {std::pair{&DBTextX, "X:"}, std::pair{&DBTextY, "Y:"}, std::pair{&DBTextW, "Ш:"},
                                  std::pair{&DBTextH, "В:"}}) {
        xywh->addWidget(new QLabel(QString::fromUtf8(caption)));
        *label = new QLabel;
        (*label)->setMinimumWidth(48);
        xywh->addWidget(*label);
    }
    DBTextX->setObjectName(QStringLiteral("DBTextX"));
    DBTextY->setObjectName(QStringLiteral("DBTextY"));
    DBTextW->setObjectName(QStringLiteral("DBTextW"));
    DBTextH->setObjectName(QStringLiteral("DBTextH"));
    PanelXYWH->hide();
    toolsLayout->addWidget(PanelXYWH);
    ActionToolBarPlan = new QToolBar;
    ActionToolBarPlan->setObjectName(QStringLiteral("ActionToolBarPlan"));
    ActionToolBarPlan->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionToolBarPlan->addActions({ActionObject, ActionDelete, ActionTransparent, ActionAnim});
    ActionToolBarPlan->addSeparator();
    ActionToolBarPlan->addActions({ActionPlanLoad, ActionIconLoad});
    toolsLayout->addWidget(ActionToolBarPlan);
    DBLookupComboBoxAddObject = new QComboBox;
    DBLookupComboBoxAddObject->setObjectName(QStringLiteral("DBLookupComboBoxAddObject"));
    DBLookupComboBoxAddObject->setToolTip(QStringLiteral("Объект"));
    DBLookupComboBoxAddObject->setMinimumContentsLength(20);
    // Picking a look also switches the adding mode on. trigger() is used because setChecked()
    // would not emit triggered, and ActionObjectExecute would not run.
    connect(DBLookupComboBoxAddObject, &QComboBox::activated, this, [this] {
        if (!ActionObject->isChecked())
            ActionObject->trigger();
    });
    toolsLayout->addWidget(DBLookupComboBoxAddObject);
    toolsLayout->addStretch();
    panelLayout->addWidget(tools);

    // The picture store is made before the view, which is given a reference to it.
    m_images = std::make_unique<TFormImages>(m_dm.Database);
    PlanView = new TEditorView(*this, m_tables, *m_images);
    QWidget *canvas = PlanView->ScrollBoxPlan;
    // The canvas must be able to take the focus, by click or by Tab, because the short-cuts set
    // below work only while it or a child of it has it.
    canvas->setFocusPolicy(Qt::StrongFocus);
    // Events of the canvas, the frames and the object chooser pass through the page's event filter
    // first, so the widgets themselves need no handlers of their own.
    canvas->installEventFilter(this);
    ShapePlan = new TObjectShape(canvas);
    ShapePlan->setObjectName(QStringLiteral("ShapePlan"));
    ShapePlan->installEventFilter(this);
    ShapePlan->hide();
    // The chooser is a child of the canvas and floats over the plan; it stays hidden until it is
    // wanted for an object.
    DBLookupComboBoxObject = new QComboBox(canvas);
    DBLookupComboBoxObject->setObjectName(QStringLiteral("DBLookupComboBoxObject"));
    DBLookupComboBoxObject->setMaxVisibleItems(16);
    DBLookupComboBoxObject->hide();
    DBLookupComboBoxObject->installEventFilter(this);
    PopupMenuPlan = new QMenu(this);
    PopupMenuPlan->setObjectName(QStringLiteral("PopupMenuPlan"));
    PopupMenuPlan->addActions({ActionObject, ActionChange, ActionChangeKind, ActionTransparent, ActionDuplicate,
                               ActionDelete});
    QMenu *moves = PopupMenuPlan->addMenu(ActionMoveView->text());
    QMenu *sizes = PopupMenuPlan->addMenu(ActionSizeView->text());
    for (size_t i = 0; i < MoveActions.size(); ++i)
        (i < 4 ? moves : sizes)->addAction(MoveActions[i]);
    sizes->addSeparator();
    sizes->addActions({ActionActualSize, ActionSize75, ActionSize66, ActionSize50, ActionSize33, ActionSize25});
    PopupMenuPlan->addSeparator();
    PopupMenuPlan->addActions({ActionPlanLoad, ActionPlanSave, ActionPlanClear, ActionIconLoad, ActionIconSave});
    PopupMenuPlan->addSeparator();
    PopupMenuPlan->addAction(ActionAnim);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this,
            [this, canvas](const QPoint &point) { PopupMenuPlan->popup(canvas->mapToGlobal(point)); });
    // The keyboard moves work while the plan has the focus.
    for (QAction *move : MoveActions) {
        // The tag counts from 1, so 1 is taken off to find the row: the "Down" action has tag 4
        // and reads moveActions[3].
        move->setShortcut(QKeySequence(QString::fromLatin1(moveActions[move->data().toInt() - 1].shortcut)));
        move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A short-cut with this context works through the widgets the action has been added to, so
        // being in the popup menu would not be enough.
        canvas->addAction(move);
    }
    // Only the context is set here. The keys themselves are given by ShowSelection and taken away
    // by DropSelection, so they are bound only while an object is selected.
    for (QAction *action : {ActionChange, ActionDelete}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        canvas->addAction(action);
    }
    panelLayout->addWidget(PlanView, 1);

    auto *splitter = new QSplitter;
    splitter->addWidget(TreeViewPlans);
    splitter->addWidget(PanelPlan);
    // Extra width goes to the plan panel, and the tree keeps its size when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 800});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

// Besides being kept for EditingAllowed, the new right is applied at once: taking it away hides
// the frames and drops the selection unless the plan row is already in edit or insert.
void TPlanPage::SetRights(bool canEdit)
{
    m_canEdit = canEdit;
    DataSourcePlansStateChange();
}

void TPlanPage::SetObjectTrees(QWidget *hardTree, QWidget *configTree)
{
    m_hardTree = hardTree;
    m_configTree = configTree;
}

void TPlanPage::LoadLayout(const QString &, TReg &reg)
{
    int zoom = 0;
    // A missing, zero or negative zoom is ignored. A stored one goes through the combo box, so it
    // is checked by ParseZoomText like typed text, and a refused value leaves the current zoom in
    // force.
    if (ReadIfStored(reg, QStringLiteral("Scale"), &TReg::ReadInteger, zoom) && zoom > 0) {
        ComboBoxScale->setCurrentText(PlanZoom::ZoomText(zoom));
        ComboBoxScaleClick();
    }
    bool anim = ActionAnim->isChecked();
    ReadIfStored(reg, QStringLiteral("Anim"), &TReg::ReadBool, anim);
    ActionAnim->setChecked(anim);
}

void TPlanPage::SaveLayout(const QString &, TReg &reg)
{
    // The zoom in force is written, not the text of the combo box, which may hold unfinished
    // input.
    reg.WriteInteger(QStringLiteral("Scale"), Zoom());
    reg.WriteBool(QStringLiteral("Anim"), ActionAnim->isChecked());
}

// Expects the tables to be open. rebuildTree blocks the tree's signals, so choosing a node there
// does not show the plan, and DBEditPlanIDChange has to be called after it.
void TPlanPage::AfterOpen()
{
    fillLooks();
    rebuildTree();
    DBEditPlanIDChange();
    TimerAnim->start();
}

// The looks by name, in both choosers.
void TPlanPage::fillLooks()
{
    TFTable *looks = m_tables.TableFObjects;
    for (QComboBox *box : {DBLookupComboBoxAddObject, DBLookupComboBoxObject}) {
        // The choice is remembered by ID because clear() loses it. If that look no longer exists,
        // findData gives -1 and the box is left with nothing chosen.
        const QVariant chosen = box->currentData();
        box->clear();
        std::vector<std::pair<QString, int>> items;
        for (looks->first(); !looks->eof(); looks->next())
            items.emplace_back(looks->fieldByName(QStringLiteral("NAME"))->asString(),
                               looks->fieldByName(QStringLiteral("ID"))->asInteger());
        // Pairs compare by name first and by ID second, so looks with the same name keep a steady
        // order.
        std::sort(items.begin(), items.end());
        for (const auto &[name, id] : items)
            box->addItem(name, id);
        box->setCurrentIndex(box->findData(chosen));
    }
}

// False without a plan row. With one, a row already in edit or insert counts as editing even
// without the right, so that edit can be finished; in the other states m_canEdit decides.
bool TPlanPage::EditingAllowed() const
{
    TFTable *plans = m_tables.TablePlans;
    if (!plans->isActive() || plans->isEmpty())
        return false;
    return plans->state() == DataSetState::Edit || plans->state() == DataSetState::Insert || m_canEdit;
}

int TPlanPage::Zoom() const
{
    return ComboBoxScale->property("tag").toInt();
}

// Gives 0 when there is no plan row, and rebuildTree takes 0 as "no plan to return to".
int TPlanPage::currentPlanId() const
{
    TFTable *plans = m_tables.TablePlans;
    return plans->isActive() && !plans->isEmpty() ? plans->fieldByName(QStringLiteral("ID"))->asInteger() : 0;
}

// Derives all that depends on the plan row, its state and the right to edit: the actions, the
// frames and the position panel. Called again after anything that changes one of these, it can be
// repeated without harm.
void TPlanPage::DataSourcePlansStateChange()
{
    const bool editing = EditingAllowed();
    TFTable *plans = m_tables.TablePlans;
    const bool hasRow = plans->isActive() && !plans->isEmpty();
    const bool hasImage = hasRow && !plans->fieldByName(QStringLiteral("IMAGE"))->isNull();
    const bool hasIcon = hasRow && !plans->fieldByName(QStringLiteral("ICON"))->isNull();
    PanelXYWH->setVisible(editing && curObject);
    for (QAction *action : {ActionAddObject, ActionObject, ActionPlanLoad, ActionIconLoad})
        action->setEnabled(editing);
    DBLookupComboBoxAddObject->setEnabled(editing);
    // Saving a picture to a file changes no data, so it needs the picture but not the right to
    // edit; clearing needs both.
    ActionPlanSave->setEnabled(hasImage);
    ActionIconSave->setEnabled(hasIcon);
    ActionPlanClear->setEnabled(hasImage && editing);
    ShapePlan->solidBrush = !hasImage;
    ShapePlan->brushColor = PlanView->ScrollBoxPlan->palette().color(QPalette::Window);
    ShapePlan->setVisible(editing && hasRow);
    // An object gets its frame when it is first placed, so one without a frame is passed over.
    for (TMImage *object : PlanView->PlanObjects())
        if (object->Shape)
            object->Shape->setVisible(editing && object->isPlaced);
    // Ending the selection also posts the object's row and removes the grips, which must not stay
    // once editing is over.
    if (!editing)
        DropSelection();
}

// Shows the current row of the plans table from scratch: objects, frames, background and icon. The
// view is hidden meanwhile, so the half-built plan is not painted.
void TPlanPage::DBEditPlanIDChange()
{
    // An open object chooser is ended first, while the object it stands over has not yet been
    // replaced by ShowPlan.
    if (DBLookupComboBoxObject->isVisible())
        DBLookupComboBoxObjectExit(true);
    BeginWait();
    PlanView->hide();
    PlanView->ShowPlan(currentPlanId());
    ShapePlan->setGeometry(PlanView->ImagePlan->geometry());
    // Two lower() calls in this order put the background picture at the very bottom and its frame
    // just above it, with the objects over both. Swapped, the picture would cover its frame.
    ShapePlan->lower();
    PlanView->ImagePlan->lower();
    DataSourcePlansStateChange();
    loadIcon();
    PlanView->show();
    EndWait();
}

TObjectShape *TPlanPage::ShapeOf(TMImage *object)
{
    // The cast holds only as long as each Shape is made by CreateObjectShape; a null Shape stays
    // null.
    return static_cast<TObjectShape *>(object->Shape);
}

// The frame is a child of the canvas and not of the object, so it does not move by itself and
// objectPlaced has to lay it again. It covers the object, hence the copied tool tip and the event
// filter for the mouse.
TObjectShape *TPlanPage::CreateObjectShape(TMImage *object)
{
    auto *shape = new TObjectShape(PlanView->ScrollBoxPlan);
    shape->setToolTip(object->toolTip());
    shape->installEventFilter(this);
    shape->setVisible(EditingAllowed() && object->isPlaced);
    object->Shape = shape;
    return shape;
}

// Every placed object's frame lies over it and follows it.
void TPlanPage::objectPlaced(TMImage *object)
{
    // The frame is made at the first placing and reused at later ones, so an object keeps a single
    // frame.
    TObjectShape *shape = object->Shape ? ShapeOf(object) : CreateObjectShape(object);
    shape->setGeometry(object->geometry());
    shape->setVisible(EditingAllowed());
    // Raised above the picture so that the mouse meets the frame; the grips of the selected object
    // are placed after that.
    shape->raise();
    if (object == curObject)
        placeGrips();
}

void TPlanPage::ComboBoxScaleClick()
{
    QString text = ComboBoxScale->currentText();
    const std::optional<int> zoom = PlanZoom::ParseZoomText(text);
    // Input that can't be read as a zoom is replaced by the text of the zoom in force, and nothing
    // is redrawn.
    if (!zoom) {
        ComboBoxScale->setCurrentText(PlanZoom::ZoomText(Zoom()));
        return;
    }
    ComboBoxScale->setCurrentText(text);
    if (*zoom == Zoom())
        return;
    ComboBoxScale->setProperty("tag", *zoom);
    BeginWait();
    PlanView->hide();
    // The grips and the selected bounds belong to the old scale, so the selection ends before the
    // view is rescaled. This also posts the pending move.
    DropSelection();
    PlanView->SetZoom(*zoom);
    ShapePlan->setGeometry(PlanView->ImagePlan->geometry());
    PlanView->show();
    EndWait();
}

// Puts the objects table on the row of the selection, so that fields written next belong to it.
// Callers must stop on false: there is no selection or its row is gone. For the background nothing
// is moved, since the plans table already stands on the shown plan.
bool TPlanPage::LocateCurObject()
{
    if (!curObject)
        return false;
    if (curObject == PlanView->ImagePlan)
        return true;
    TFTable *objects = m_tables.TablePlanObjects;
    const int id = curObject->property("planObjectId").toInt();
    const int plan = PlanView->PlanID();
    // When the table already stands on the row, no locate is made. The plan is compared as well as
    // the ID, because the table is also walked through other plans.
    if (!objects->isEmpty() && objects->fieldByName(QStringLiteral("ID"))->asInteger() == id
        && objects->fieldByName(QStringLiteral("PPLAN"))->asInteger() == plan)
        return true;
    return objects->locate(QStringLiteral("PPLAN;ID"), QVariantList{plan, id});
}

void TPlanPage::PlaceObject(bool doDraw)
{
    if (auto *object = qobject_cast<TMImage *>(curObject); object && object != PlanView->ImagePlan)
        PlanView->PlaceObject(object, doDraw);
}

// curObject must be set: without a frame its geometry is read unchecked.
QRect TPlanPage::pictureBounds() const
{
    return curShape ? curShape->geometry() : curObject->geometry();
}

// Changes the selected object or the background by screen pixels, both on the canvas and in the
// current row. The row is left in edit; DropSelection posts it for an object. The right to edit is
// not checked here: ShowSelection enables the actions that call this only while editing.
void TPlanPage::MoveResizeObject(int dX, int dY, int dW, int dH)
{
    if (!LocateCurObject())
        return;
    auto *picture = static_cast<TMImage *>(curObject);
    const bool background = picture == PlanView->ImagePlan;
    TFTable *table = background ? m_tables.TablePlans : m_tables.TablePlanObjects;
    QRect bounds = pictureBounds();
    // An edit or insert already begun is carried on, so a series of key presses gathers in one
    // edit.
    if (table->state() == DataSetState::Browse)
        table->edit();
    int w = bounds.width() + dW;
    // A size below one pixel falls back to the tools' minimum: width 1 with dW -1 gives 0 and
    // becomes MindX.
    if (w < 1)
        w = m_tools.MindX;
    int h = bounds.height() + dH;
    if (h < 1)
        h = m_tools.MindY;
    const QSize own = picture->picture().size();
    // The proportions of the picture are kept for the background and for the kinds KeepsAspect
    // names. A picture with no size is left out, which also avoids a division by zero.
    if (own.width() > 0 && own.height() > 0 && (background || PlanKinds::KeepsAspect(picture->ObjectType))) {
        // The height leads if it changed, otherwise the width. With a 200x100 picture shown at
        // 100x50, dH 1 gives h 51 and w 51*200/100 = 102, while dW 1 gives w 101 and h 101*100/200
        // = 50, cut to a whole number. A pure move leaves both as they were.
        if (dH != 0)
            w = h * own.width() / own.height();
        else if (dW != 0)
            h = w * own.height() / own.width();
    }
    bounds = QRect(bounds.x() + dX, bounds.y() + dY, w, h);
    if (curShape)
        curShape->setGeometry(bounds);
    picture->setGeometry(bounds);
    placeGrips();
    // The object and the row hold the place and size without zoom, so that they mean the same at
    // any scale; the row gets them further converted by PixelTomm.
    const QRect unscaled = PlanZoom::FromScreen(bounds, Zoom());
    picture->X = unscaled.x();
    picture->Y = unscaled.y();
    picture->W = unscaled.width();
    picture->H = unscaled.height();
    table->fieldByName(QStringLiteral("X"))->setValue(PixelTomm(unscaled.x()));
    table->fieldByName(QStringLiteral("Y"))->setValue(PixelTomm(unscaled.y()));
    table->fieldByName(QStringLiteral("W"))->setValue(PixelTomm(unscaled.width()));
    table->fieldByName(QStringLiteral("H"))->setValue(PixelTomm(unscaled.height()));
    showPosition();
    PlanView->FitCanvas();
}

// The numbers are read from the table's current row and not from the widget, so the row must be
// the one of the selection. They are shown with one decimal, and a null field gives an empty
// label.
void TPlanPage::showPosition()
{
    if (!curObject)
        return;
    TFTable *table = curObject == PlanView->ImagePlan ? m_tables.TablePlans : m_tables.TablePlanObjects;
    const std::array<std::pair<QLabel *, const char *>, 4> labels{
        {{DBTextX, "X"}, {DBTextY, "Y"}, {DBTextW, "W"}, {DBTextH, "H"}}};
    for (const auto &[label, field] : labels) {
        const Field *value = table->fieldByName(QString::fromLatin1(field));
        label->setText(value->isNull() ? QString() : QString::number(value->asFloat(), 'f', 1));
    }
}

// Expects curObject to be set by the caller and the former selection to be ended. For the
// background only the grips, the moves and the position panel are turned on; deleting, changing
// and animating are for objects.
void TPlanPage::ShowSelection()
{
    if (!LocateCurObject())
        return;
    const bool editing = EditingAllowed();
    auto *object = qobject_cast<TMImage *>(curObject);
    const bool background = curObject == PlanView->ImagePlan;
    curShape = background ? static_cast<QWidget *>(ShapePlan) : object->Shape;
    if (editing)
        createGrips();
    if (!background) {
        // Color is the index of the picture drawn by the timer, starting at 3. With animation
        // switched off doAnim is false, so picture 3 is drawn once and stays.
        object->Color = 3;
        object->doAnim = ActionAnim->isChecked();
        object->isActive = true;
        AnimateObject();
        for (QAction *action : {ActionDelete, ActionChange, ActionChangeKind, ActionDuplicate, ActionTransparent})
            action->setEnabled(editing);
        ActionTransparent->setChecked(object->isTransparent());
        ActionChange->setShortcut(QKeySequence(Qt::Key_Return));
        ActionDelete->setShortcut(m_tools.ActionDelRec->shortcut());
        DBLookupComboBoxAddObject->setCurrentIndex(DBLookupComboBoxAddObject->findData(object->ImageType));
        // While the user works in the tree, its current node is what led here and is left alone;
        // otherwise the tree follows the canvas.
        if (!TreeViewPlans->hasFocus())
            selectTreeNode(object->property("planObjectId").toInt());
    }
    ActionMoveView->setEnabled(editing);
    ActionSizeView->setEnabled(editing);
    for (QAction *action : MoveActions)
        action->setEnabled(editing);
    PanelXYWH->setVisible(editing);
    showPosition();
}

// Ends the selection and may be called when there is none. The object's row is posted first, while
// curObject still stands; a pending change of the background lies in the plans table and is not
// posted here.
void TPlanPage::DropSelection()
{
    PostTable(m_tables.TablePlanObjects);
    if (auto *object = qobject_cast<TMImage *>(curObject); object && object != PlanView->ImagePlan) {
        object->isActive = false;
        // An object still in the list is set back by the timer, which sees isActive false once its
        // pictures run out. One that has finished is queued again without animation, so that the
        // next tick returns it to its default picture.
        if (!AnimObjects.contains(object)) {
            object->doAnim = false;
            AnimateObject();
        }
    }
    for (QAction *action : {ActionDelete, ActionChange, ActionChangeKind, ActionDuplicate, ActionTransparent,
                            ActionMoveView, ActionSizeView})
        action->setEnabled(false);
    for (QAction *action : MoveActions)
        action->setEnabled(false);
    ActionChange->setShortcut(QKeySequence());
    ActionDelete->setShortcut(QKeySequence());
    PanelXYWH->hide();
    freeGrips();
    // Cleared last, because AnimateObject above still works on curObject.
    curObject = nullptr;
    curShape = nullptr;
}

void TPlanPage::AnimateObject()
{
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan)
        return;
    // An object must not be listed twice, or each tick would draw it twice and skip on by two
    // pictures.
    if (!AnimObjects.contains(object))
        AnimObjects.prepend(object);
    object->isDrawing = true;
}

// A selected object plays its pictures from index 3 upwards once and stays on
// the last; an unselected one goes back to its default picture.
void TPlanPage::TimerAnimTimer()
{
    for (TMImage *object : std::as_const(AnimObjects)) {
        if (!object->isDrawing)
            continue;
        // With pictures 3 to 5, three ticks draw them and Color rises to 6. The fourth finds no
        // picture, so drawing stops and Color goes back to 5, the last one shown.
        const bool drawn = m_images->DrawImage(object, object->ImageType, object->Color);
        if (drawn && object->doAnim) {
            ++object->Color;
        } else {
            object->isDrawing = false;
            if (!object->isActive) {
                object->Color = object->DefColor;
                m_images->DrawImage(object, object->ImageType, object->Color);
            } else if (!drawn) {
                --object->Color;
            }
        }
        object->update();
    }
    // Finished objects are removed after the loop, so the list does not change while it is walked.
    AnimObjects.removeIf([](const TMImage *object) { return !object->isDrawing; });
    TFTable *systems = m_tables.TableSystems;
    if (systems->isActive() && !systems->isEmpty()) {
        // Read on every tick, so a changed interval is taken up without a restart; 0 leaves the
        // present one.
        const int interval = systems->fieldByName(QStringLiteral("PAR3"))->asInteger();
        if (interval != 0)
            TimerAnim->setInterval(interval);
    }
}

// Writes the object's transparency into the IMAGE field and stamps DIMAGE with the current time.
// The background has no such look and is passed over. The method neither opens nor posts the edit
// of the row.
void TPlanPage::SaveObjectLook()
{
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan || !LocateCurObject())
        return;
    TFTable *objects = m_tables.TablePlanObjects;
    Field *look = objects->fieldByName(QStringLiteral("IMAGE"));
    MarkBlobModified(look);
    look->setValue(TDataRec::pictureLook(object->isTransparent()).toBytes());
    objects->fieldByName(QStringLiteral("DIMAGE"))->setValue(AppClock().now());
}

void TPlanPage::rebuildTree()
{
    // clear() and setCurrentItem() would otherwise call TreeViewPlansChange, which moves the plans
    // table in the middle of the walk below.
    const QSignalBlocker blocker(TreeViewPlans);
    // The table tools clear the selection for a new plan they add: its node,
    // the row the plans stand on, is the one selected (its name edited).
    const QTreeWidgetItem *previous = TreeViewPlans->currentItem();
    const bool adding = previous && !previous->isSelected();
    // Copied before clear(), which deletes the node that previous points to.
    const TTreeData selected = adding ? TTreeData{} : GetTreeData(previous);
    TreeViewPlans->clear();
    TFTable *plans = m_tables.TablePlans;
    if (!plans->isActive())
        return;
    // The walk leaves the plans table at its end, so the ID is kept here and the row located again
    // afterwards.
    const int current = currentPlanId();
    // The objects dataset follows its plan as the plans are walked.
    TFTable *objects = m_tables.TablePlanObjects;
    QTreeWidgetItem *selectedNode = nullptr;
    for (plans->first(); !plans->eof(); plans->next()) {
        auto *node = new QTreeWidgetItem(TreeViewPlans, {plans->fieldByName(QStringLiteral("NAME"))->asString()});
        node->setIcon(0, ImageListApp().image(28));
        const int planId = plans->fieldByName(QStringLiteral("ID"))->asInteger();
        // A plan node holds its own ID and planNodeType; an object node holds its ID and, in the
        // place of the type, the ID of its plan. TreeViewPlansChange tells them apart by that
        // second value.
        SetTreeData(node, {planId, planNodeType, plans, TNodeTypes(TNodeType::ntGroupList)});
        SetRowNodeEditable(node);
        for (objects->first(); !objects->eof(); objects->next()) {
            const int id = objects->fieldByName(QStringLiteral("ID"))->asInteger();
            const int kind = objects->fieldByName(QStringLiteral("OBJECTTYPE"))->asInteger();
            // An object not yet bound is named after its look, so that its node can be found.
            QString name = objects->fieldByName(QStringLiteral("LOBJECT"))->asString();
            if (name.isEmpty())
                name = m_tables.TableFObjects
                           ->lookup(QStringLiteral("ID"), objects->fieldByName(QStringLiteral("POBJECTTYPE"))->value(),
                                    QStringLiteral("NAME"))
                           .toString();
            auto *child = new QTreeWidgetItem(node, {name});
            child->setIcon(0, ImageListApp().image(
                                  GetDeviceImageIndex(kind, objects->fieldByName(QStringLiteral("LTYPE"))->asInteger())));
            SetTreeData(child, {id, planId, objects, {}});
            // Besides the former choice, m_pendingNode can name an object of the current plan to
            // be selected by this rebuild.
            if (selected.sameObject(GetTreeData(child)) || (m_pendingNode == id && planId == current))
                selectedNode = child;
        }
        // The plan's node is taken only if no object was chosen: for a plan being added it is the
        // current row, otherwise the node that was selected before.
        if (!selectedNode && (adding ? planId == current : selected.sameObject(GetTreeData(node))))
            selectedNode = node;
        node->setExpanded(true);
    }
    // Used up by one rebuild, even if no node had this ID.
    m_pendingNode = 0;
    if (current)
        plans->locate(QStringLiteral("ID"), current);
    if (selectedNode)
        TreeViewPlans->setCurrentItem(selectedNode);
}

// Makes the object's node current without the tree reporting it: a signal would lead back into
// TreeViewPlansChange. Only the shown plan's branch is searched, and if the node is not there the
// tree is left as it was.
void TPlanPage::selectTreeNode(int objectId)
{
    const QSignalBlocker blocker(TreeViewPlans);
    for (int i = 0; i < TreeViewPlans->topLevelItemCount(); ++i) {
        QTreeWidgetItem *plan = TreeViewPlans->topLevelItem(i);
        if (GetTreeData(plan).PObject != PlanView->PlanID())
            continue;
        for (int j = 0; j < plan->childCount(); ++j)
            if (GetTreeData(plan->child(j)).PObject == objectId)
                TreeViewPlans->setCurrentItem(plan->child(j));
    }
}

// A plan node shows its plan; an object node (while the tree has the focus)
// selects the object as a press on its frame would.
void TPlanPage::TreeViewPlansChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const TTreeData data = GetTreeData(node);
    // Either kind of node leads to a plan: plan 7 holds {7, -22} and gives its PObject 7, while
    // object 15 on it holds {15, 7} and gives its ObjectType 7.
    const int planId = data.ObjectType == planNodeType ? data.PObject : data.ObjectType;
    if (planId != PlanView->PlanID()) {
        // Pending changes are posted before the plans table leaves its row. If either post fails,
        // the old plan stays on the canvas with its edit open.
        if (!PostTable(m_tables.TablePlans) || !PostTable(m_tables.TablePlanObjects))
            return;
        m_tables.TablePlans->locate(QStringLiteral("ID"), planId);
        DBEditPlanIDChange();
    }
    if (data.ObjectType == planNodeType || !TreeViewPlans->hasFocus())
        return;
    // The frame is required because ShowSelection takes it as curShape.
    if (TMImage *object = PlanView->FindObject(data.PObject); object && object->Shape) {
        // DropSelection must come before the new object is set: it ends whatever curObject points
        // to and then sets it to null.
        DropSelection();
        curObject = object;
        ShowSelection();
    }
}

// Only notes that the pictures and looks are out of date; PlansAfterRefresh reloads them when it
// next gets to rebuild.
void TPlanPage::ObjectsAfterRefresh(DataSet *)
{
    isNeedRefreshObjects = true;
}

// Brings the page up to date after a table was read again. A null data set stands for a refresh of
// everything; a table whose name is not in the watched list is ignored.
void TPlanPage::PlansAfterRefresh(DataSet *dataSet)
{
    TFTable *plans = m_tables.TablePlans, *objects = m_tables.TablePlanObjects;
    static const QStringList watched{"PLANS", "POBJECTS", "OBJECTS", "OIMAGES", "CONTROLS", "PANELS",
                                     "PDEVICES", "AZONES", "GZONES", "ACTIONS"};
    if (dataSet) {
        auto *table = qobject_cast<TFTable *>(dataSet);
        if (!table || !watched.contains(table->tableName().toUpper()))
            return;
    }
    // Set before the checks, so that a refresh which can't be done now, with the page hidden or a
    // row in edit, stays marked as due. Rebuilding would move both tables off their rows, hence
    // the need for Browse.
    isNeedRefreshPlans = true;
    if (!isVisible() || plans->state() != DataSetState::Browse || objects->state() != DataSetState::Browse)
        return;
    // For another watched table the objects are read again and the method ends with the flag still
    // set; the rebuild is left to a call that comes for the plans or objects table itself.
    if (dataSet && dataSet != plans && dataSet != objects) {
        RefreshDataSet(objects);
        return;
    }
    isNeedRefreshPlans = false;
    // Pictures and looks are loaded before the tree and the canvas, which both use them.
    if (isNeedRefreshObjects) {
        m_images->LoadImages();
        fillLooks();
        isNeedRefreshObjects = false;
    }
    rebuildTree();
    // The tree was rebuilt with its signals blocked, so the canvas has to be redrawn from here. A
    // null data set redraws it without asking IsTableCurrent.
    if (!dataSet || !IsTableCurrent(dataSet))
        DBEditPlanIDChange();
}
