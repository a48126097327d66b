// The mouse on the plans page: presses on the plan, on frames and on grips,
// dragging, panning with the middle button and zooming with Ctrl and the wheel.
#include "PlanPage.h"

#include "DMTables.h"
#include "PlanZoom.h"
#include "TMImage.h"
#include "TTT.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// Where each grip sits on its frame (in halves of the width and height) and
// its cursor.
struct TGrip
{
    int x2, y2; // 0, 1 or 2 halves
    Qt::CursorShape cursor;
};
// The order is a contract: the four corners clockwise from the top left, then the middles of the
// top, right, bottom and left sides. The table of changes in GripMouseMove uses the same order.
constexpr TGrip grips[8] = {
    {0, 0, Qt::SizeFDiagCursor}, {2, 0, Qt::SizeBDiagCursor}, {2, 2, Qt::SizeFDiagCursor},
    {0, 2, Qt::SizeBDiagCursor}, {1, 0, Qt::SizeVerCursor},   {2, 1, Qt::SizeHorCursor},
    {1, 2, Qt::SizeVerCursor},   {0, 1, Qt::SizeHorCursor},
};
constexpr char gripProperty[] = "grip";

// The offset of a grip along one side of the frame: for a side of 101, 0 halves give 0, 1 gives 50
// and 2 give the full 101.
int halfOf(int size, int halves)
{
    return halves == 2 ? size : halves == 1 ? size / 2 : 0;
}

} // namespace

// Receives the events of the plan, the frames, the grips and the look chooser and hands them to
// the handlers. The order of the tests matters: panning comes before them all except the chooser.
// True means that the widget itself doesn't see the event.
bool TPlanPage::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_toolsAlive)
        return false;
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    QWidget *canvas = PlanView->ScrollBoxPlan;
    if (watched == DBLookupComboBoxObject) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter and Esc are consumed, so the combo box doesn't act on them as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                DBLookupComboBoxObjectExit(key != Qt::Key_Escape);
                // The look chooser loses focus to its own list when that opens. The view is
                // visible then, and the chooser must stay open; any other loss of focus closes it
                // and keeps the look.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && DBLookupComboBoxObject->isVisible()
                   && !DBLookupComboBoxObject->view()->isVisible()) {
            DBLookupComboBoxObjectExit(true);
        }
        return false;
    }
    // Panning may start on the plan or on a frame, so it is handled whichever widget sends the
    // move. Global positions are used because the widgets themselves move under the pointer as the
    // plan scrolls.
    if (m_tools.isMouseScroll && mouse && event->type() == QEvent::MouseMove) {
        const QPoint delta = mouse->globalPosition().toPoint() - m_panFrom;
        PlanView->horizontalScrollBar()->setValue(PlanView->horizontalScrollBar()->value() - delta.x());
        PlanView->verticalScrollBar()->setValue(PlanView->verticalScrollBar()->value() - delta.y());
        m_panFrom = mouse->globalPosition().toPoint();
        return true;
    }
    // The release that ends panning stops here, so it can't also finish a new object or a drag.
    if (m_tools.isMouseScroll && mouse && event->type() == QEvent::MouseButtonRelease) {
        m_tools.isMouseScroll = m_tools.isMouseDown = false;
        canvas->unsetCursor();
        return true;
    }
    if (watched == canvas) {
        switch (event->type()) {
        case QEvent::FocusOut: ScrollBoxPlanExit(static_cast<QFocusEvent *>(event)); return false;
        case QEvent::MouseButtonPress: ScrollBoxPlanMouseDown(mouse); return true;
        case QEvent::MouseMove: ScrollBoxPlanMouseMove(mouse); return true;
        case QEvent::MouseButtonRelease: ScrollBoxPlanMouseUp(mouse); return true;
        case QEvent::Wheel: return ScrollBoxPlanMouseWheel(static_cast<QWheelEvent *>(event));
        default: return false;
        }
    }
    // Other widgets derive from QFrame too, QLabel among them; only those with the grip property
    // are grips.
    if (auto *grip = qobject_cast<QFrame *>(watched); grip && grip->property(gripProperty).isValid()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: GripMouseDown(grip, mouse); return true;
        case QEvent::MouseMove: GripMouseMove(grip, mouse); return true;
        case QEvent::MouseButtonRelease: m_tools.isMouseDown = m_tools.isMouseMove = false; return true;
        default: return false;
        }
    }
    // A disabled frame (the background's while an object is being added)
    // leaves its presses to the plan under it, which starts the new object.
    if (auto *shape = qobject_cast<TObjectShape *>(watched); shape && shape->isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: ObjectShapeMouseDown(shape, mouse); return true;
        case QEvent::MouseMove: DragObject(mouse); return true;
        case QEvent::MouseButtonRelease: EndDragObject(); return true;
        default: return false;
        }
    }
    return false;
}

// Leaving the plan for another control ends the selection; menus, pop-ups
// and the look chooser on the plan keep it.
void TPlanPage::ScrollBoxPlanExit(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Qt has already switched the focus widget when FocusOut arrives, so this is the widget that
    // gains the focus. One inside the plan keeps the selection.
    QWidget *next = QApplication::focusWidget();
    if (next && PlanView->ScrollBoxPlan->isAncestorOf(next))
        return;
    if (!DBLookupComboBoxObject->isVisible())
        DropSelection();
}

// Remembers the pointer's global position; eventFilter scrolls by the distance from it and moves
// it along with each step. Both flags stay set until a button is released.
void TPlanPage::startPanning(const QPoint &globalPoint)
{
    m_tools.isMouseDown = m_tools.isMouseScroll = true;
    m_panFrom = globalPoint;
    PlanView->ScrollBoxPlan->setCursor(Qt::ClosedHandCursor);
}

void TPlanPage::ScrollBoxPlanMouseDown(QMouseEvent *event)
{
    PlanView->ScrollBoxPlan->setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && ActionObject->isChecked()) {
        // A frame left from a press that never became an object is deleted first, so at most one
        // unfinished frame exists.
        delete m_newShape;
        m_newShape = new TObjectShape(PlanView->ScrollBoxPlan);
        // The frame stays as the new object's own, so it needs the filter for later selecting and
        // dragging. During this drag the moves still go to the plan, which got the press.
        m_newShape->installEventFilter(this);
        m_newShape->setGeometry(QRect(event->pos(), QSize(0, 0)));
        m_newShape->show();
        m_tools.curX = event->pos().x();
        m_tools.curY = event->pos().y();
        m_tools.isMouseDown = true;
        m_tools.isMouseMove = false;
    } else if (event->button() == Qt::MiddleButton) {
        startPanning(event->globalPosition().toPoint());
    } else {
        DropSelection();
    }
}

void TPlanPage::ScrollBoxPlanMouseMove(QMouseEvent *event)
{
    if (!m_tools.isMouseDown || !m_newShape)
        return;
    // Dragging left or up from the press point would give a rectangle of negative size;
    // normalized() swaps its corners, so any direction can be drawn.
    m_newShape->setGeometry(QRect(QPoint(m_tools.curX, m_tools.curY), event->pos()).normalized());
}

void TPlanPage::ScrollBoxPlanMouseUp(QMouseEvent *event)
{
    if (!m_tools.isMouseDown)
        return;
    m_tools.isMouseDown = false;
    // Both coordinates must differ for a drawn frame. A press at (100, 80) released at (140, 80)
    // counts as a click, so a flat frame is replaced by a default size.
    m_tools.isMouseMove = event->pos().x() != m_tools.curX && event->pos().y() != m_tools.curY;
    // The selected object is taken as the model before DropSelection ends the selection. The
    // background can't be a model.
    TMImage *model = qobject_cast<TMImage *>(curObject);
    if (model == PlanView->ImagePlan)
        model = nullptr;
    DropSelection();
    if (!ActionObject->isChecked())
        return;
    // Add mode ends after one object: the mark, the background's frame and the cursor go back
    // before the object is made.
    ActionObject->setChecked(false);
    ShapePlan->setEnabled(true);
    PlanView->ScrollBoxPlan->unsetCursor();
    addObjectAt(model, m_tools.isMouseMove);
}

// A new object of the look chosen in the add-chooser where the frame was
// drawn; a click gives it the size of a selected object of the same kind
// (and that object's transparency), else its picture's size at the zoom.
void TPlanPage::addObjectAt(TMImage *model, bool moved)
{
    // The frame changes hands here: m_newShape becomes null, so the next press can't delete a
    // frame that belongs to an object. If the look is gone, the frame is deleted below.
    TObjectShape *shape = std::exchange(m_newShape, nullptr);
    if (!shape)
        return;
    const QVariant look = DBLookupComboBoxAddObject->currentData();
    TFTable *looks = m_tables.TableFObjects;
    if (!look.isValid() || !looks->locate(QStringLiteral("ID"), look)) {
        delete shape;
        return;
    }
    int id = 0;
    // The number is one above the highest on this plan: with 3 and 7 present the new object gets
    // 8, and on an empty plan 1.
    for (TMImage *object : PlanView->PlanObjects())
        id = qMax(id, object->property("planObjectId").toInt());
    ++id;
    const int kind = looks->fieldByName(QStringLiteral("OTYPE"))->asInteger();
    TFTable *objects = m_tables.TablePlanObjects;
    objects->append();
    objects->fieldByName(QStringLiteral("PPLAN"))->setValue(PlanView->PlanID());
    objects->fieldByName(QStringLiteral("ID"))->setValue(id);
    objects->fieldByName(QStringLiteral("POBJECTTYPE"))->setValue(look);
    objects->fieldByName(QStringLiteral("OBJECTTYPE"))->setValue(kind);
    TMImage *object = PlanView->CreatePlanObject();
    object->Shape = shape;
    PlanView->PlaceObject(object, true);
    // A selected object of another kind is no model, so neither its transparency nor its size is
    // taken over.
    if (model && model->ObjectType != kind)
        model = nullptr;
    if (model)
        object->setTransparent(model->isTransparent());
    if (!moved) {
        // The model's frame is already at the zoom and is copied as it is; the object's own W and
        // H are not. A width of 200 at a zoom of 50 gives a frame 100 wide.
        const QSize size = model && model->Shape ? model->Shape->size()
                                                 : QSize(object->W * Zoom() / 100, object->H * Zoom() / 100);
        shape->setGeometry(QRect(QPoint(m_tools.curX, m_tools.curY), size));
    }
    object->isPlaced = true;
    object->ownSize = false;
    curObject = object;
    curShape = shape;
    MoveResizeObject(0, 0, 0, 0);
    object->show();
    shape->setToolTip(object->toolTip());
    shape->raise();
    ShowSelection();
    SaveObjectLook();
    objects->post();
    // The number must be set before rebuildTree, which makes new nodes and selects the one
    // waiting.
    m_pendingNode = id;
    rebuildTree();
    // Marks the object as not yet bound, so that ActionChangeExecute can take it back if the
    // choice of its object is given up.
    m_justAdded = id;
}

bool TPlanPage::ScrollBoxPlanMouseWheel(QWheelEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A plain wheel turn is left to the view, which scrolls. With any modifier held the turn is
    // consumed, though only Ctrl alone changes the zoom, by 10 a step: from 100 to 110 or 90.
    if (modifiers == Qt::NoModifier)
        return false;
    if (modifiers == Qt::ControlModifier && event->angleDelta().y() != 0) {
        const int step = event->angleDelta().y() > 0 ? 10 : -10;
        ComboBoxScale->setCurrentText(PlanZoom::ZoomText(Zoom() + step));
        ComboBoxScaleClick();
        PlanView->ScrollBoxPlan->setFocus();
    }
    return true;
}

void TPlanPage::ObjectShapeMouseDown(QWidget *shape, QMouseEvent *event)
{
    PlanView->ScrollBoxPlan->setFocus(Qt::MouseFocusReason);
    // A frame already selected, with its grips in place, isn't selected again, so a press that
    // starts a drag doesn't rebuild the grips.
    if (shape != curShape || !curShapes[0]) {
        DropSelection();
        if (shape == ShapePlan) {
            curObject = PlanView->ImagePlan;
        } else {
            for (TMImage *object : PlanView->PlanObjects())
                if (object->Shape == shape)
                    curObject = object;
        }
        ShowSelection();
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        QAction *action = shape == ShapePlan ? ActionPlanLoad : ActionChange;
        if (action->isEnabled())
            action->trigger();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        startPanning(event->globalPosition().toPoint());
        return;
    }
    m_tools.curX = event->pos().x();
    m_tools.curY = event->pos().y();
    // The press selects for everyone, but only the left button with the right to edit arms the
    // drag; DragObject ignores moves otherwise.
    m_tools.isMouseDown = EditingAllowed() && event->button() == Qt::LeftButton;
    m_tools.isMouseMove = false;
}

// The frame moves under the pointer, so the press point stays under it.
void TPlanPage::DragObject(QMouseEvent *event)
{
    if (!m_tools.isMouseDown || m_tools.isMouseScroll)
        return;
    const int dX = event->pos().x() - m_tools.curX;
    const int dY = event->pos().y() - m_tools.curY;
    // Small shakes of the hand don't move the object until the pointer passes MindX or MindY.
    // After that the flag stays set, and even a change of one pixel counts until the button is
    // released.
    if (std::abs(dX) > m_tools.MindX || std::abs(dY) > m_tools.MindY)
        m_tools.isMouseMove = true;
    if (m_tools.isMouseMove)
        MoveResizeObject(dX, dY, 0, 0);
}

void TPlanPage::EndDragObject()
{
    m_tools.isMouseDown = m_tools.isMouseMove = m_tools.isMouseScroll = false;
}

void TPlanPage::createGrips()
{
    // The first entry stands for the whole set: the eight grips are made and freed together, so a
    // second call makes no duplicates.
    if (!curShape || curShapes[0])
        return;
    for (int i = 0; i < 8; ++i) {
        // Grips are children of the plan, not of the frame, because half of each lies outside the
        // frame and would be cut off there.
        auto *grip = new QFrame(PlanView->ScrollBoxPlan);
        grip->setObjectName(QStringLiteral("Grip%1").arg(i + 1));
        grip->setProperty(gripProperty, i + 1);
        grip->setFrameShape(QFrame::NoFrame);
        grip->setAutoFillBackground(true);
        QPalette palette = grip->palette();
        palette.setColor(QPalette::Window, Qt::black);
        grip->setPalette(palette);
        grip->setCursor(grips[i].cursor);
        grip->resize(4, 4);
        grip->installEventFilter(this);
        grip->show();
        curShapes[size_t(i)] = grip;
    }
    placeGrips();
}

void TPlanPage::placeGrips()
{
    if (!curShape || !curShapes[0])
        return;
    const QRect frame = curShape->geometry();
    for (int i = 0; i < 8; ++i) {
        QFrame *grip = curShapes[size_t(i)];
        // The 2 centres a grip of 4 pixels on its point. For a frame of 100 by 60 at (20, 30), the
        // bottom right grip goes to (118, 88) and the top middle one to (68, 28).
        grip->move(frame.left() + halfOf(frame.width(), grips[i].x2) - 2,
                   frame.top() + halfOf(frame.height(), grips[i].y2) - 2);
        grip->raise();
    }
}

void TPlanPage::freeGrips()
{
    for (QFrame *&grip : curShapes) {
        delete grip;
        // The reference clears the array entry itself; createGrips and placeGrips take a null
        // first entry to mean that there are no grips.
        grip = nullptr;
    }
}

void TPlanPage::GripMouseDown(QFrame *, QMouseEvent *event)
{
    m_tools.curX = event->pos().x();
    m_tools.curY = event->pos().y();
    m_tools.isMouseDown = event->button() == Qt::LeftButton;
    m_tools.isMouseMove = false;
}

// Corner grips keep the frame's proportions: the vertical change k follows
// the horizontal one (rounded half to even).
void TPlanPage::GripMouseMove(QFrame *grip, QMouseEvent *event)
{
    if (!m_tools.isMouseDown || m_tools.isMouseScroll || !curShape)
        return;
    const int dx = event->pos().x() - m_tools.curX;
    const int dy = event->pos().y() - m_tools.curY;
    if (dx == 0 && dy == 0)
        return;
    const QSize frame = curShape->size();
    // With a frame of 200 by 100, dx of 30 gives k of 15, and dx of 5 gives 2.5, rounded to 2. A
    // frame without width gives 0 instead of a division by zero.
    const int k = frame.width() > 0 ? int(std::nearbyint(double(dx) * frame.height() / frame.width())) : 0;
    struct TChange
    {
        int dX, dY, dW, dH;
    };
    // Grips on the left or top move the origin and take the same amount off the size, so the
    // opposite edge stays put: at the top left, dx 10 and k 5 turn 200 by 100 into 190 by 95.
    // Corners ignore dy, so a purely vertical move there changes nothing.
    const TChange changes[8] = {{dx, k, -dx, -k}, {0, -k, dx, k}, {0, 0, dx, k},   {dx, 0, -dx, -k},
                                {0, dy, 0, -dy},  {0, 0, dx, 0},  {0, 0, 0, dy},   {dx, 0, -dx, 0}};
    const TChange &change = changes[grip->property(gripProperty).toInt() - 1];
    MoveResizeObject(change.dX, change.dY, change.dW, change.dH);
}
