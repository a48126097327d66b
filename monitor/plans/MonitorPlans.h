#pragma once
#include "PlanKindSets.h"
#include "VistorFilters.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QPointer>
#include <QWidget>

#include <functional>

class FBDatabase;
class FBTransaction;
class QAction;
class QComboBox;
class QWheelEvent;
class QStackedWidget;
class QToolBar;
class QToolButton;
class DataSet;
class TCardLayoutPanel;
class TDMTables;
class TFDataSet;
class TFormImages;
class TMImage;
class TPhotoStrip;
class TPlanView;

// The plans of the monitor: one page per plan the operator may view or
// monitor, chosen by its button on the plan bar, each drawn by the shared
// plan view with every object the operator's rights allow; command objects
// become buttons on the plan bar. Built once per run; objects are looked up
// by the object they stand for.
class TMonitorPlans : public QWidget
{
    Q_OBJECT
public:
    TMonitorPlans(TDMTables &tables, TFormImages &images, FBDatabase &database, TRightTest isRight,
                  QWidget *parent = nullptr);
    ~TMonitorPlans() override;

    QToolBar *ToolBarPlans;
    QStackedWidget *PageControlPlans;
    QComboBox *ComboBoxScale;
    // The plans' views in page order.
    QList<TPlanView *> ScrollBoxList;
    // The photo frames (kinds 5 and 27).
    QList<TMImage *> CardObjects;

    // The monitor's event table: the fields card layouts show are its fields.
    const DataSet *EventTable = nullptr;

    // Builds the pages, their objects, the command buttons and the objects'
    // links; the page of that index is shown (the first one when there is none).
    void BuildPlans(int shownPage);
    // Without plans: an invisible object for every panel, device, access
    // zone and guard zone the operator may view or monitor, with its links
    // and sound, so that states, sounds and commands work all the same.
    void BuildWithoutPlans();
    bool isMonitored(const TMImage *object) const { return m_monitored.contains(object); }

    // The plan objects standing for the object whose kind is in the set, in
    // page order; a group frame stands for every device of its group.
    QList<TMImage *> FindObjects(int objectId, PlanKindSets::TKinds kinds) const;
    QList<TMImage *> AllObjects() const;
    // The object a menu item of that kind stands for (any other kind than
    // 0, 3, 4, 6 and 7 is a device); none when it has no plan object.
    TMImage *FindMenuObject(int objectId, int kind) const;
    // The objects under a point of a plan that stand for some object, each
    // (object, kind) once.
    QList<TMImage *> ObjectsAt(TPlanView *view, const QPoint &canvasPoint) const;

    // Brings the plan holding the object to the front and scrolls it into view.
    void ShowObjectPlan(TMImage *object);
    void ShowPlanPage(int index);
    int CurrentPage() const;
    void SetZoom(int zoom);
    int Zoom() const { return m_zoom; }
    // The zoom box's text applied (a pick, or Enter after typing).
    void ComboBoxScaleClick();
    // A switch of the window on the plan bar, after the zoom.
    void AddPlanSwitch(QAction *action);
    // Ctrl and the wheel over a plan; whether the event was taken.
    bool PlanMouseWheel(QWheelEvent *event);

    // The query grid of a query object (kind 29) and its dataset; none for other objects.
    TFDataSet *QueryOf(const TMImage *object) const { return m_queries.value(object); }
    // The card layout of a layout object (kinds 26 and 28), the strip of a
    // photo frame with a history (kinds 5 and 27); none for other objects.
    static TCardLayoutPanel *LayoutOf(const TMImage *object);
    static TPhotoStrip *StripOf(const TMImage *object);

    // A click on a plan object with the objects under the point.
    std::function<void(const QList<TMImage *> &objects, Qt::MouseButton button, const QPoint &globalPos)> objectsClicked;
    // The hint of the command a button of that kind gives (its tooltip
    // begins with it, the object's name follows).
    std::function<QString(int kind)> commandHint;
    // A command button of the plan bar pressed: its object kind, its object and the button.
    std::function<void(int kind, int objectId, QToolButton *button)> commandClicked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPlanRow
    {
        int id;
        QString name;
        QByteArray icon;
    };
    class TMonitorPlanView;

    void addPlanPage(const TPlanRow &plan);
    void prepareObject(TPlanView *view, TMImage *object);
    void addCommandButton(TMImage *object);
    void makeQueryGrid(TMImage *object);
    void makePersonFrame(TPlanView *view, TMImage *object);
    void watchMouse(QWidget *widget);
    bool panWithMiddleButton(QWidget *widget, QEvent *event);
    TPlanView *viewHolding(QWidget *widget) const;
    void readGroupMembers();
    void readLinks();
    void readSounds();

    TDMTables &m_tables;
    TFormImages &m_images;
    FBDatabase &m_database;
    TRightTest m_isRight;
    FBTransaction *m_queryTransaction;
    QSet<const TMImage *> m_monitored;
    QHash<const TMImage *, TFDataSet *> m_queries;
    // The invisible objects made without plans, and their holder.
    QWidget *m_windowHolder;
    QList<TMImage *> m_windowObjects;
    QAction *m_zoomEnd; // the separator after the zoom box
    int m_zoom = 100;
    QPointer<TPlanView> m_panning; // the plan the middle button drags
    QPoint m_panFrom;
};
