#pragma once
#include <QList>
#include <QScrollArea>

class TDMTables;
class TFormImages;
class TMImage;

// One plan drawn at a zoom: its background picture and its placed objects
// with the pictures of their looks, read from PLANS and VPOBJECTS. The
// configurator's editor and the monitor both draw plans through it, so a
// plan looks the same in both. Places are kept in canvas coordinates: the
// scroll area moves the canvas, so the scroll position never enters them.
class TPlanView : public QScrollArea
{
    Q_OBJECT
public:
    TPlanView(TDMTables &tables, TFormImages &images, QWidget *parent = nullptr);

    // The canvas holding the background and the objects.
    QWidget *ScrollBoxPlan;
    // The background picture; never takes the mouse.
    TMImage *ImagePlan;

    int Zoom() const { return m_zoom; }
    // Lays the background and every object out again at the zoom.
    void SetZoom(int zoom);

    // Shows the plan: locates its PLANS row, loads and lays out the
    // background, and makes and places every object of it. 0 empties the view.
    void ShowPlan(int planId);
    int PlanID() const { return m_planId; }

    // The background of the current PLANS row: its picture (through the
    // picture cache) and its place; the canvas takes the colour of the
    // picture's top-left pixel.
    void LoadBackground();
    void LayoutBackground();

    // A new object from the current VPOBJECTS row, not yet drawn or placed.
    TMImage *CreatePlanObject();
    // Draws picture Color of the object's look (when doDraw) and puts the
    // object at its place by the zoom rule; an icon keeps its own size
    // unless icons scale too.
    void PlaceObject(TMImage *object, bool doDraw);
    // The editor keeps icons at their size, so that a small one stays easy
    // to grip; the monitor scales them with the plan, so that a zoomed-out
    // plan is not covered by them.
    bool ScaleIcons = false;
    QList<TMImage *> PlanObjects() const;
    // The object of that number, none when the plan has none.
    TMImage *FindObject(int id) const;

    // The canvas grows to hold every child.
    void FitCanvas();

    TDMTables &Tables() const { return m_tables; }
    TFormImages &Images() const { return m_images; }

protected:
    // A view grown after the plan was laid out (the window shown, a panel
    // hidden) keeps its plan's background to its edges.
    void resizeEvent(QResizeEvent *event) override;
    // The editor lays each object's frame over it.
    virtual void objectPlaced(TMImage *) {}
    // Before the objects are freed (the editor drops its selection).
    virtual void aboutToClear() {}

private:
    void clearObjects();

    TDMTables &m_tables;
    TFormImages &m_images;
    int m_zoom = 100;
    int m_planId = 0;
};
