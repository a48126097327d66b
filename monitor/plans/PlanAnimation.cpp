/*
 * Advances the objects waiting in the shared animation list by one step per timer tick. The
 * object's kind picks the handler first, and its alarm and drawing flags count only for the
 * remaining kinds. The handlers clear those flags when an object is finished, and the end of the
 * pass drops objects with neither flag from the list. The constructor does not start the timer.
 */
#include "PlanAnimation.h"

#include "DatasetRoutines.h"
#include "FDataSet.h"
#include "MonitorPlans.h"
#include "ObjectStates.h"
#include "TFormImages.h"
#include "TMImage.h"

#include "Clock.h"

#include <QScopeGuard>

namespace {

constexpr int FirstAlarmPicture = 4, LastGuardPicture = 5;
constexpr int QueryKind = 29, SnapshotKind = 25;

// The limit itself is not yet out: with a TimeoutCheck of 5000, 5000 elapsed ticks give false and
// 5001 give true. Zero means no limit.
bool timedOut(const TMImage *object)
{
    return object->TimeoutCheck != 0 && quint32(AppClock().ticks()) - object->TimeActive > object->TimeoutCheck;
}

} // namespace

TPlanAnimation::TPlanAnimation(TObjectStates &states, TMonitorPlans &plans, TFormImages &images, QObject *parent)
    : QObject(parent), m_states(states), m_plans(plans), m_images(images)
{
    TimerAnim.setInterval(DefaultInterval);
    connect(&TimerAnim, &QTimer::timeout, this, &TPlanAnimation::TimerAnimTimer);
}

void TPlanAnimation::TimerAnimTimer()
{
    // Runs when the pass ends. Setting the interval of a running QTimer restarts it, so it is
    // touched only when the value differs; 0 keeps the present interval.
    const auto interval = qScopeGuard([this] {
        const int par3 = systemsInterval ? systemsInterval() : 0;
        if (par3 != 0 && par3 != TimerAnim.interval())
            TimerAnim.setInterval(par3);
    });
    // The loop walks a copy, so a change to AnimObjects during the pass cannot upset it.
    for (TMImage *object : QList<TMImage *>(m_states.AnimObjects)) {
        const int kind = object->ObjectType;
        if (PlanKindSets::Contains(PlanKindSets::PhotoFrames | PlanKindSets::CardLayouts, kind))
            hideAfterTimeout(object, true);
        else if (kind == SnapshotKind)
            hideAfterTimeout(object, false);
        else if (kind == QueryKind)
            refreshQuery(object);
        else if (object->isAlarmMode)
            drawAlarm(object);
        else if (object->isDrawing)
            drawStep(object);
    }
    m_states.AnimObjects.removeIf([](const TMImage *object) { return !object->isDrawing && !object->isAlarmMode; });
}

void TPlanAnimation::hideAfterTimeout(TMImage *object, bool hide)
{
    if (timedOut(object)) {
        object->TimeoutCheck = 0;
        if (hide) {
            object->hide();
            if (object->Shape)
                object->Shape->hide();
            object->Params[1] = QVariant();
        }
    }
    // Also reached without a timeout having run: an object whose TimeoutCheck was 0 from the start
    // leaves the list but is not hidden.
    if (object->TimeoutCheck == 0)
        object->isDrawing = false;
}

void TPlanAnimation::refreshQuery(TMImage *object)
{
    TFDataSet *query = m_plans.QueryOf(object);
    if (!timedOut(object) || !query)
        return;
    // The period restarts even when the query is closed, so a closed query is looked at again only
    // after another full period.
    object->TimeActive = quint32(AppClock().ticks());
    if (!query->isActive())
        return;
    // The position must be taken while the query is still open, as the rows are fetched anew
    // below.
    PositionBookmark position = GetPositionBookmark(query);
    if (object->Shape)
        object->Shape->setEnabled(false);
    const auto enable = qScopeGuard([object] {
        if (object->Shape)
            object->Shape->setEnabled(object->isEnabled());
    });
    query->close();
    query->open();
    GotoPositionBookmark(query, position);
}

// An alarm cycles the pictures from 4 upward and wraps; without doAnim it
// ends after the last one it could draw.
void TPlanAnimation::drawAlarm(TMImage *object)
{
    bool drawn = m_images.DrawImage(object, object->ImageType, object->Color);
    if (drawn && object->doAnim) {
        ++object->Color;
    } else if (!object->doAnim) {
        object->isDrawing = false;
        object->isAlarmMode = false;
    } else if (object->Color == LastGuardPicture) {
        // Picture 5 could not be drawn, so there is nothing to cycle through. Dropping doAnim lets
        // the next pass end the alarm.
        object->doAnim = false;
    } else {
        // With pictures 4 to 7, Color 8 fails, 4 is drawn in the same pass and Color becomes 5 for
        // the next one.
        drawn = m_images.DrawImage(object, object->ImageType, FirstAlarmPicture);
        object->Color = LastGuardPicture;
    }
    if (drawn)
        object->update();
}

// A normal event steps from its picture through the following ones once and
// settles on the last, or returns to the default once the object is released.
void TPlanAnimation::drawStep(TMImage *object)
{
    bool drawn = m_images.DrawImage(object, object->ImageType, object->Color);
    if (drawn && object->doAnim) {
        ++object->Color;
    } else {
        object->isDrawing = false;
        if (!object->isActive && object->doUnSelect) {
            object->Color = object->DefColor;
            drawn = m_images.DrawImage(object, object->ImageType, object->Color);
        } else if (!drawn) {
            // Color had stepped past the last picture: with pictures up to 3 it stands at 4 here
            // and goes back to 3, the one still seen.
            --object->Color;
        }
    }
    if (drawn)
        object->update();
}
