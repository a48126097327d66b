/*
 * Draws one plan on a canvas widget inside a scroll area. ShowPlan throws the old objects away,
 * moves the plans table to the wanted row, lays the background out from it, then makes and places
 * one child image per matching object row. Images keep their unscaled place in pixels, and the
 * screen geometry is worked out from it at the current zoom, so a zoom change needs no object row
 * to be read again. The background is different: its layout reads the current plans row each time,
 * so the table must still stand on the shown plan.
 */
#include "TPlanView.h"

#include "CommonConvert.h"
#include "DMTables.h"
#include "MaketLook.h"
#include "FieldCache.h"
#include "PlanKinds.h"
#include "PlanZoom.h"
#include "TFormImages.h"
#include "TMImage.h"

namespace {

// A null field gives 0, so a caller that must tell "not set" from a real zero has to ask the field
// itself.
int pixelsOf(const Field *field)
{
    return field->isNull() ? 0 : mmToPixel(field->asFloat());
}

} // namespace

TPlanView::TPlanView(TDMTables &tables, TFormImages &images, QWidget *parent)
    : QScrollArea(parent), m_tables(tables), m_images(images)
{
    setObjectName(QStringLiteral("PlanView"));
    ScrollBoxPlan = new QWidget;
    ScrollBoxPlan->setObjectName(QStringLiteral("ScrollBoxPlan"));
    ScrollBoxPlan->setAutoFillBackground(true);
    ImagePlan = new TMImage(ScrollBoxPlan);
    ImagePlan->setObjectName(QStringLiteral("ImagePlan"));
    ImagePlan->setEnabled(false);
    ImagePlan->hide();
    setWidget(ScrollBoxPlan);
    setWidgetResizable(false);
}

void TPlanView::SetZoom(int zoom)
{
    // The zoom is clamped and stored even with no plan shown, and the next ShowPlan then lays out
    // with it.
    m_zoom = qBound(PlanZoom::Min, zoom, PlanZoom::Max);
    if (m_planId == 0)
        return;
    LayoutBackground();
    // Only the geometry changes here. The pictures were drawn when the plan was shown and are not
    // drawn again.
    for (TMImage *object : PlanObjects())
        PlaceObject(object, false);
    FitCanvas();
}

void TPlanView::ShowPlan(int planId)
{
    clearObjects();
    // Reset before the lookup, so that an unknown number leaves an empty view with no current
    // plan, and SetZoom then skips the layout.
    m_planId = 0;
    TFTable *plans = m_tables.TablePlans;
    if (planId == 0 || !plans->locate(QStringLiteral("ID"), planId)) {
        ImagePlan->hide();
        FitCanvas();
        return;
    }
    m_planId = planId;
    LoadBackground();
    TFTable *objects = m_tables.TablePlanObjects;
    // The whole table is walked and rows of other plans are passed over, so the table is left at
    // its end.
    for (objects->first(); !objects->eof(); objects->next()) {
        if (objects->fieldByName(QStringLiteral("PPLAN"))->asInteger() != planId)
            continue;
        TMImage *object = CreatePlanObject();
        PlaceObject(object, true);
        // A child added to a parent already on screen stays hidden until shown, and FitCanvas
        // skips hidden children.
        object->show();
    }
    FitCanvas();
}

void TPlanView::clearObjects()
{
    // Called while the objects still exist, so that an override can let go of its pointers to
    // them. The loop runs over a separate list, which the deletions do not disturb.
    aboutToClear();
    for (TMImage *object : PlanObjects()) {
        delete object->Shape;
        delete object;
    }
}

void TPlanView::LoadBackground()
{
    TFTable *plans = m_tables.TablePlans;
    TPicture picture;
    Field *image = plans->fieldByName(QStringLiteral("IMAGE"));
    if (!image->isNull())
        GetPhotoCacheFile(image, plans->fieldByName(QStringLiteral("ID"))->asInteger(), &picture,
                          plans->fieldByName(QStringLiteral("DIMAGE"))->value().toDateTime(), false);
    // Without a usable picture the previous plan's background has to be dropped explicitly, as
    // ImagePlan outlives the plan change.
    if (picture.isEmpty() || picture.image.isNull())
        ImagePlan->clearPicture();
    else if (picture.kind == TPicture::Kind::Icon)
        ImagePlan->setIcon(picture.image);
    else
        ImagePlan->setBitmap(picture.image);
    QPalette palette = ScrollBoxPlan->palette();
    palette.setColor(QPalette::Window, ImagePlan->picture().isNull() ? this->palette().color(QPalette::Window)
                                                                     : ImagePlan->picture().pixelColor(0, 0));
    ScrollBoxPlan->setPalette(palette);
    LayoutBackground();
}

void TPlanView::LayoutBackground()
{
    TFTable *plans = m_tables.TablePlans;
    const QImage &picture = ImagePlan->picture();
    int w = pixelsOf(plans->fieldByName(QStringLiteral("W")));
    int h = pixelsOf(plans->fieldByName(QStringLiteral("H")));
    // Each side falls back by itself: with W null and H set, the width comes from the picture in
    // pixels and the height from the row.
    if (w == 0)
        w = picture.width();
    if (h == 0)
        h = picture.height();
    const QRect unscaled(pixelsOf(plans->fieldByName(QStringLiteral("X"))),
                         pixelsOf(plans->fieldByName(QStringLiteral("Y"))), w, h);
    ImagePlan->X = unscaled.x();
    ImagePlan->Y = unscaled.y();
    ImagePlan->W = w;
    ImagePlan->H = h;
    ImagePlan->setGeometry(PlanZoom::ToScreen(unscaled, m_zoom));
    ImagePlan->setVisible(!picture.isNull());
    // Keeps the background beneath the objects, which are its siblings on the same canvas.
    ImagePlan->lower();
}

TMImage *TPlanView::CreatePlanObject()
{
    TFTable *row = m_tables.TablePlanObjects;
    auto *object = new TMImage(ScrollBoxPlan);
    object->X = pixelsOf(row->fieldByName(QStringLiteral("X")));
    object->Y = pixelsOf(row->fieldByName(QStringLiteral("Y")));
    object->W = pixelsOf(row->fieldByName(QStringLiteral("W")));
    object->H = pixelsOf(row->fieldByName(QStringLiteral("H")));
    // Taken from the null state, not from the number, because 0 is also a valid coordinate. X
    // alone decides whether the object is placed, and W alone whether it takes its picture's size.
    object->isPlaced = !row->fieldByName(QStringLiteral("X"))->isNull();
    object->ownSize = row->fieldByName(QStringLiteral("W"))->isNull();
    object->ImageType = row->fieldByName(QStringLiteral("POBJECTTYPE"))->asInteger();
    object->ObjectType = row->fieldByName(QStringLiteral("OBJECTTYPE"))->asInteger();
    object->setProperty("planObjectId", row->fieldByName(QStringLiteral("ID"))->asInteger());
    object->DevType = row->fieldByName(QStringLiteral("LTYPE"))->asInteger();
    object->ObjectID = row->fieldByName(QStringLiteral("POBJECT"))->asInteger();
    object->setToolTip(row->fieldByName(QStringLiteral("LOBJECT"))->asString());
    Field *look = row->fieldByName(QStringLiteral("IMAGE"));
    if (!look->isNull())
        object->setTransparent(DataRecTransparent(look->value().toByteArray()));
    return object;
}

void TPlanView::PlaceObject(TMImage *object, bool doDraw)
{
    // Drawing comes first because an object with its own size is measured from the picture it has
    // just been given.
    if (doDraw)
        m_images.DrawImage(object, object->ImageType, object->Color);
    if (object->ownSize) {
        const QSize size = object->picture().size();
        // If either side of the picture is 0, both fall back to 100, so the object still has an
        // area.
        object->W = size.width() > 0 && size.height() > 0 ? size.width() : 100;
        object->H = size.width() > 0 && size.height() > 0 ? size.height() : 100;
    }
    if (!object->isPlaced)
        return;
    QRect shown = PlanZoom::ToScreen(QRect(object->X, object->Y, object->W, object->H), m_zoom);
    // The top-left corner still follows the zoom; only the size goes back to the unscaled one.
    if (object->isIcon() && !ScaleIcons)
        shown.setSize(QSize(object->W, object->H));
    object->setGeometry(shown);
    objectPlaced(object);
}

QList<TMImage *> TPlanView::PlanObjects() const
{
    QList<TMImage *> objects;
    for (TMImage *image : ScrollBoxPlan->findChildren<TMImage *>(Qt::FindDirectChildrenOnly))
        if (image != ImagePlan)
            objects << image;
    return objects;
}

TMImage *TPlanView::FindObject(int id) const
{
    for (TMImage *object : PlanObjects())
        if (object->property("planObjectId").toInt() == id)
            return object;
    return nullptr;
}

void TPlanView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    FitCanvas();
}

void TPlanView::FitCanvas()
{
    // Starting from the viewport keeps the canvas at least as large as the visible area.
    QRect bounds(QPoint(0, 0), viewport()->size());
    for (QWidget *child : ScrollBoxPlan->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            bounds |= child->geometry();
    // QRect's right edge is left + width - 1. An object at 380 with width 100 ends at 479, so the
    // canvas becomes 480 wide.
    ScrollBoxPlan->resize(bounds.right() + 1, bounds.bottom() + 1);
}
