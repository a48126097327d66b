#pragma once
#include "FormSettings.h"
#include "TPlanView.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class DataSet;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;
class TDMTables;
class TFormImages;
class TMImage;
class TTT;

// The frame laid over a plan object (or the background) that takes the
// mouse for it: a dashed outline, filled only for a background without a
// picture.
class TObjectShape : public QWidget
{
    Q_OBJECT
public:
    explicit TObjectShape(QWidget *parent);
    QColor brushColor;
    bool solidBrush = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The configurator's plans page: the plans tree on the left and, on the
// right, the plan drawn at a zoom, on which an operator with the right to
// edit plans places object looks, selects, drags, resizes by grips or keys,
// changes look, transparency and binding, and loads the background and icon
// of the plan. Every change goes into PLANS or POBJECTS at once.
class TPlanPage : public QWidget, public StoredLayout
{
    Q_OBJECT
public:
    TPlanPage(TDM &dm, TDMTables &tables, TTT &tools, QWidget *parent = nullptr);
    ~TPlanPage() override;

    // The page's rights: the right to edit plans; the object trees the
    // object picker offers (hardware, configuration).
    void SetRights(bool canEdit);
    void SetObjectTrees(QWidget *hardTree, QWidget *configTree);
    // The zoom ("Scale", used when above 0) and the animation switch ("Anim"),
    // kept with the main window's settings.
    void LoadLayout(const QString &formKey, TReg &reg) override;
    void SaveLayout(const QString &formKey, TReg &reg) override;
    // Once the tables are open: the picture store made, the look lists
    // filled, the tree built and the current plan shown.
    void AfterOpen();
    // After-refresh handlers of OBJECTS and OIMAGES, and of PLANS, POBJECTS
    // and the tables plans name (none: the page group changed).
    void ObjectsAfterRefresh(DataSet *dataSet);
    void PlansAfterRefresh(DataSet *dataSet);

    QTreeWidget *TreeViewPlans;
    TPlanView *PlanView;
    TObjectShape *ShapePlan;
    QWidget *PanelPlan;
    QLabel *ImageIcon;
    QComboBox *ComboBoxScale, *DBLookupComboBoxAddObject, *DBLookupComboBoxObject;
    QWidget *PanelXYWH;
    QLabel *DBTextX, *DBTextY, *DBTextW, *DBTextH;
    QToolBar *ActionToolBarPlan;
    QMenu *PopupMenuPlan;
    QTimer *TimerAnim;
    QAction *ActionAddObject, *ActionObject, *ActionChange, *ActionChangeKind, *ActionTransparent,
        *ActionDuplicate, *ActionDelete, *ActionActualSize, *ActionSize75, *ActionSize66, *ActionSize50,
        *ActionSize33, *ActionSize25, *ActionPlanLoad, *ActionPlanSave, *ActionPlanClear, *ActionIconLoad,
        *ActionIconSave, *ActionAnim, *ActionMoveView, *ActionSizeView;
    // The keyboard moves, by tag 1 to 8.
    std::array<QAction *, 8> MoveActions;

    // The editor's state.
    QWidget *curObject = nullptr; // a plan object's picture, or the background
    QWidget *curShape = nullptr;
    std::array<QFrame *, 8> curShapes{};
    QList<TMImage *> AnimObjects;
    bool isNeedRefreshObjects = true;
    bool isNeedRefreshPlans = false;

    bool EditingAllowed() const;
    int Zoom() const;
    bool LocateCurObject();
    void PlaceObject(bool doDraw);
    void MoveResizeObject(int dX, int dY, int dW, int dH);
    void ShowSelection();
    void DropSelection();
    void AnimateObject();
    void SaveObjectLook();
    void ComboBoxScaleClick();
    // The current plan changed: the view is made again.
    void DBEditPlanIDChange();
    void DataSourcePlansStateChange();
    void TimerAnimTimer();
    void ActionDeleteExecute(bool ask = true);
    void ActionSizeExecute(int percent);

    // The picture file dialogs (tests answer them): a file name, empty when cancelled.
    std::function<QString(const QString &filter)> OpenPictureDialog, SavePictureDialog;

    // The frame of a plan object (its Shape).
    static TObjectShape *ShapeOf(TMImage *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TEditorView;
    void createActions();
    void createLayout();
    void fillLooks();
    void rebuildTree();
    TObjectShape *CreateObjectShape(TMImage *object);
    void objectPlaced(TMImage *object);
    void showPosition();
    void selectTreeNode(int objectId);
    void TreeViewPlansChange(QTreeWidgetItem *node);
    QRect pictureBounds() const;
    int currentPlanId() const;

    // Mouse (PlanPageMouse.cpp).
    void ScrollBoxPlanMouseDown(QMouseEvent *event);
    void ScrollBoxPlanMouseMove(QMouseEvent *event);
    void ScrollBoxPlanMouseUp(QMouseEvent *event);
    bool ScrollBoxPlanMouseWheel(QWheelEvent *event);
    void ScrollBoxPlanExit(QFocusEvent *event);
    void ObjectShapeMouseDown(QWidget *shape, QMouseEvent *event);
    void DragObject(QMouseEvent *event);
    void EndDragObject();
    void GripMouseDown(QFrame *grip, QMouseEvent *event);
    void GripMouseMove(QFrame *grip, QMouseEvent *event);
    void createGrips();
    void placeGrips();
    void freeGrips();
    void startPanning(const QPoint &canvasPoint);
    void addObjectAt(TMImage *model, bool moved);

    // Background and icon (PlanPageActions.cpp).
    void ActionObjectExecute();
    void ActionChangeExecute();
    void ActionChangeKindExecute();
    void DBLookupComboBoxObjectExit(bool keep);
    void ActionTransparentExecute();
    void ActionDuplicateExecute();
    void ActionPlanLoadExecute();
    void ActionPlanSaveExecute();
    void ActionPlanClearExecute();
    void ActionIconLoadExecute();
    void ActionIconSaveExecute();
    void loadIcon();
    void saveBlob(const char *field);
    std::optional<QByteArray> choosePicture(const QString &filter);
    void setPlanPicture(const char *field, const char *stampField, const QByteArray &bytes);

    TDM &m_dm;
    TDMTables &m_tables;
    TTT &m_tools;
    // The main window deletes the tools before its pages: events that reach
    // this page while it goes (focus, hide) find them gone.
    QPointer<TTT> m_toolsAlive;
    std::unique_ptr<TFormImages> m_images;
    bool m_canEdit = false;
    QWidget *m_hardTree = nullptr, *m_configTree = nullptr;
    TObjectShape *m_newShape = nullptr; // the frame of an object being drawn
    QPoint m_panFrom;
    int m_pendingNode = 0;             // object to select after the tree rebuild
    int m_justAdded = 0;               // the object drawn last, until it is given its object
};
