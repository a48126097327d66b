/*
 * Turns events into what the plan objects show: picture, animation, stored state, photo, sound and
 * visible plan. InitObjectStates gives monitored objects their starting state from the event list,
 * or from the database where the list has no fitting event. ShowEventOnPlans then takes one event
 * at a time: it picks objects by event number, sets their pictures, records the event in them
 * through applyEvent, brings a plan forward, and ends in playSounds. AnimObjects gathers objects
 * to redraw across events, while VistorObjects and SoundObjects hold those of the current event
 * and are cleared at its start.
 */
#include "ObjectStates.h"

#include "ClientDataSet.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DM.h"
#include "EventCategory.h"
#include "EventClass.h"
#include "MonitorPlans.h"
#include "ReferenceLists.h"
#include "SoundSink.h"
#include "StartUp.h"
#include "TMImage.h"

#include "Clock.h"
#include "FBStatement.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

using gardix::link::GetEventCategory;
using namespace PlanKindSets;

namespace {

// Picture roles of a look.
constexpr int PictureAlarm = 0, PictureNormal = 3, PictureAnimation = 4;
// Device types (PDEVICES.DTYPE) as plan objects carry them.
constexpr int DevReader = 1, DevInput = 2, DevOutput = 3, DevButton = 4, DevLoop = 5;
// Categories 1 and 2 have no constant here and appear as bare numbers in setInitialPicture and in
// event 125.
constexpr int CategoryAlarm = 3, CategoryInfo = 4;
// The comment types lightOutputs records for an output. 131 also decides for events 102, 103 and
// 115 that a device stays lit.
constexpr int CommentOutputOn = 131, CommentOutputPulse = 133, CommentOutputOff = 132;
constexpr int CommentInputDefault = 132;

// Picture changes an event makes.
void light(TMImage *object, bool doAnim, bool unSelect)
{
    // The four fields work together: Color picks the picture, doAnim its animation, doUnSelect the
    // return to the default picture, and isActive holds that return back until ShowEventOnPlans
    // has finished with the event. isAlarmMode is left as it was.
    object->Color = PictureNormal;
    object->doAnim = doAnim;
    object->doUnSelect = unSelect;
    object->isActive = true;
}

// A still picture that stays, since doUnSelect is false. Alarm mode is not touched, which is the
// difference from setPicture.
void mark(TMImage *object, int picture)
{
    object->Color = picture;
    object->doAnim = false;
    object->isActive = true;
    object->doUnSelect = false;
}

void setPicture(TMImage *object, int picture)
{
    // Besides changing the picture this ends the alarm mode that alarm() sets, so guard zones and
    // loops use it when their state moves on.
    mark(object, picture);
    object->isAlarmMode = false;
}

void alarm(TMImage *object, bool doAnim)
{
    // The animation picture is chosen even when doAnim is false, so with animation switched off
    // the object still takes its alarm look and alarm mode.
    object->Color = PictureAnimation;
    object->doAnim = doAnim;
    object->isAlarmMode = true;
    object->isActive = true;
    object->doUnSelect = false;
}

// The kind under which OSTATES keeps an object's state.
int stateKindOf(int kind)
{
    // Panels, access zones and guard zones keep their own kind and everything else shares kind 1:
    // kind 6 gives 6, while kinds 5 and 8 both give 1.
    return kind == 0 || kind == 3 || kind == 6 ? kind : 1;
}

// Whether an event of this display class (GetEventClass) concerns an
// object of the plan kind: panels, access zones and guard zones take their
// own classes, device-like kinds every other one.
bool classFitsKind(int eventClass, int kind)
{
    // An object ID may be shared between kinds, so the event class must agree as well. An event of
    // class 3 fits an object of kind 3 but not a device of kind 1. Kinds not listed here take
    // nothing from the event list and depend on the stored state.
    switch (kind) {
    case 0: case 3: case 6: case -4: case -5:
        return eventClass == kind;
    case 1: case 5: case 8: case 24: case 25: case 26:
        return eventClass != 0 && eventClass != 3 && eventClass != 6 && eventClass != -4 && eventClass != -5;
    default:
        return false;
    }
}

// Commands to an object say nothing of its state.
bool isCommandEvent(int event)
{
    // 134 is not in the set: 126 to 133 and 135 are. InitObjectStates passes over these and goes
    // on to the next older event.
    return (event >= 126 && event <= 133) || event == 135;
}

// The events of the list as the plans take them, by object, newest first.
QHash<int, QList<TShownEvent>> journalByObject(const TClientDataSet &journal)
{
    // The fields are looked up once, before the loop, and then read from every record.
    const auto field = [&journal](const char *name) { return journal.fieldByName(QString::fromLatin1(name)); };
    const Field *d = field("D"), *t = field("T"), *event = field("Event"), *comment = field("CommentType"),
                *object = field("PObject"), *card = field("PCard");
    const Field *names[] = {field("LName1"), field("LName2"), field("LName3")};
    QHash<int, QList<TShownEvent>> byObject;
    for (int row = 0; row < journal.recordCount(); ++row) {
        const Record &record = journal.recordAt(row);
        const auto value = [&](const Field *f) { return journal.valueIn(*f, record); };
        TShownEvent shown;
        shown.event = value(event).toInt();
        shown.commentType = value(comment).toInt();
        shown.pObject = value(object).toInt();
        shown.pCard = value(card).toInt();
        shown.moment = GetDateTime(value(d).toInt(), value(t).toInt());
        shown.hint = shown.moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\n')
                     + FormatPersonName(value(names[0]).toString(), value(names[1]).toString(),
                                        value(names[2]).toString(), true);
        shown.colour = GetJournalRowColor(shown.event, shown.commentType);
        byObject[shown.pObject].append(shown);
    }
    // The sort is stable, so events of the same moment keep the order they have in the list.
    // InitObjectStates relies on newest first, as it takes the first event that fits.
    for (QList<TShownEvent> &events : byObject)
        std::stable_sort(events.begin(), events.end(),
                         [](const TShownEvent &a, const TShownEvent &b) { return a.moment > b.moment; });
    return byObject;
}

} // namespace

TObjectStates::TObjectStates(TMonitorPlans &plans, TDM &dm, TSoundSink &sounds, QObject *parent)
    : QObject(parent), m_plans(plans), m_dm(dm), m_sounds(sounds)
{
}

QList<TMImage *> TObjectStates::devices(int objectId) const
{
    return m_plans.FindObjects(objectId, DeviceLike);
}

void TObjectStates::AnimateImage(TMImage *object)
{
    // An object already waiting to be drawn keeps its place and is not entered twice. The list is
    // not cleared here between events, so an animation may run on while later events arrive.
    if (!AnimObjects.contains(object))
        AnimObjects.prepend(object);
    object->isDrawing = true;
}

void TObjectStates::collect(TMImage *object)
{
    // Removing before prepending moves a repeated object to the front without a duplicate. The
    // front therefore holds the object collected last, and that is the one whose plan
    // ShowEventOnPlans brings forward.
    VistorObjects.removeAll(object);
    VistorObjects.prepend(object);
    // A sound file shared by several objects is entered once, so it plays once per event.
    if (!object->WAVFile.isEmpty() && !SoundObjects.contains(object->WAVFile))
        SoundObjects.prepend(object->WAVFile);
}

void TObjectStates::touch(TMImage *object, const TShownEvent &shown)
{
    // The caller sets the picture first; this queues the object for drawing, enters it for the
    // plan and sound choice, and records the event.
    AnimateImage(object);
    collect(object);
    applyEvent(object, shown, shown.commentType);
}

// The event becomes the object's state; photo frames take the person.
void TObjectStates::applyEvent(TMImage *object, const TShownEvent &shown, int commentType)
{
    // The time of activation and the check time belong together and are renewed by each event. An
    // event without a check time gives 0, and a negative one is raised to 0.
    object->TimeActive = quint32(AppClock().ticks());
    object->TimeoutCheck = quint32(qMax(0, EventTables.checkTimes.value(shown.event)));
    // The comment type comes as its own argument because lightOutputs records 131, 132 or 133
    // instead of the event's. The object number stays that of the event, so an output lit by a
    // reader carries the reader's number in its state.
    const QVariantList state{shown.event, commentType, shown.pObject, shown.pCard, shown.moment};
    object->State = state;
    // StateError keeps the last alarm: later events of other categories replace State but leave it
    // alone.
    if (GetEventCategory(shown.event, commentType) == CategoryAlarm)
        object->StateError = state;
    if (objectChanged)
        objectChanged(object);
    if (Contains(PhotoFrames, object->ObjectType))
        showPhoto(object, shown);
}

// One person is shown in one photo frame only: the frame of the later event keeps him.
void TObjectStates::showPhoto(TMImage *object, const TShownEvent &shown)
{
    // Clearing Params[1] as well as hiding matters, because the loop below takes a frame with a
    // card there as one that is showing that person.
    const auto hideFrame = [](TMImage *frame) {
        frame->hide();
        frame->Params[1] = QVariant();
    };
    // An event without a card empties the frame, so the previous person does not stay beside a
    // newer event.
    if (shown.pCard == 0) {
        hideFrame(object);
        return;
    }
    object->setBitmap(cardPhoto ? cardPhoto(shown.pCard) : QImage());
    object->setToolTip(shown.hint);
    object->Params[1] = shown.pCard;
    object->setProperty("shownAt", shown.moment);
    // Times are compared because InitObjectStates goes through objects in plan order, not in order
    // of time. If another frame shows card 7 from 10:05 and this event is from 10:03, this frame
    // gives way. With equal moments this frame wins and the other is hidden.
    for (TMImage *other : m_plans.CardObjects) {
        if (other == object || other->Params[1].isNull() || other->Params[1].toInt() != shown.pCard)
            continue;
        if (other->property("shownAt").toDateTime() > shown.moment) {
            object->Params[1] = QVariant();
            break;
        }
        hideFrame(other);
    }
    if (object->Params[1].isNull()) {
        object->hide();
        return;
    }
    object->show();
    object->raise();
    object->update();
    AnimateImage(object);
}

// The picture of an object's stored state, by the row of its kind and the
// event's category; other kinds keep their picture.
void TObjectStates::setInitialPicture(TMImage *object, int category)
{
    // Each row maps categories 1 to 4 differently. Category 2 gives the default picture in all
    // rows. Category 1 gives picture 3 except in Plain, which keeps the default. Category 3 gives
    // picture 0, or the alarm animation for Guard. Category 4 gives 0 for Guard, 3 for Zone and
    // the default for the other two.
    enum class Row { None, Plain, Lit, Guard, Zone };
    const int kind = object->ObjectType;
    const bool device = kind == 1 || kind == 5 || kind == 8 || kind == 24 || kind == 26;
    Row row = Row::None;
    if (kind == 0 || (device && (object->DevType == DevReader || object->DevType == DevButton)))
        row = Row::Plain;
    else if (device && (object->DevType == DevInput || object->DevType == DevOutput))
        row = Row::Lit;
    else if (kind == 6 || (device && object->DevType == DevLoop))
        row = Row::Guard;
    else if (kind == 3)
        row = Row::Zone;
    // Category 0 and kinds without a row leave the picture untouched, though applyEvent has
    // already recorded the state.
    if (row == Row::None || category < 1 || category > CategoryInfo)
        return;
    if (category == CategoryAlarm && row == Row::Guard) {
        alarm(object, Options.animAlarm);
        AnimateImage(object);
        return;
    }
    int picture = object->DefColor;
    if (category == 1 && row != Row::Plain)
        picture = PictureNormal;
    else if (category == CategoryAlarm)
        picture = PictureAlarm;
    else if (category == CategoryInfo && row == Row::Guard)
        picture = PictureAlarm;
    else if (category == CategoryInfo && row == Row::Zone)
        picture = PictureNormal;
    object->Color = picture;
    AnimateImage(object);
}

void TObjectStates::InitObjectStates(const TClientDataSet &journal)
{
    // Starting states go through initObject, which does not collect objects, so no plan is brought
    // forward, no sound is played and the event counters do not move.
    const QHash<int, QList<TShownEvent>> recent = journalByObject(journal);
    for (TMImage *object : m_plans.AllObjects()) {
        // Objects without a positive ID stand for nothing that events or stored states could be
        // matched to.
        if (!m_plans.isMonitored(object) || object->ObjectID <= 0)
            continue;
        const QList<TShownEvent> events = recent.value(object->ObjectID);
        // Newest first, so this finds the latest event that says something of the object's state.
        // If the newest is command 128 and the next a fitting 109, the object starts from 109.
        const auto fits = std::find_if(events.begin(), events.end(), [object](const TShownEvent &e) {
            return !isCommandEvent(e.event) && classFitsKind(GetEventClass(e.event, e.commentType), object->ObjectType);
        });
        if (fits != events.end()) {
            initObject(object, *fits);
            continue;
        }
        // Reached when the list holds no fitting event. An object with no stored state either
        // keeps the look it was built with.
        TShownEvent stored;
        if (!m_dm.GetObjectState(object->ObjectID, stateKindOf(object->ObjectType), stored.event, stored.commentType,
                                 stored.moment))
            continue;
        stored.pObject = object->ObjectID;
        initObject(object, stored);
    }
}

void TObjectStates::initObject(TMImage *object, const TShownEvent &shown)
{
    applyEvent(object, shown, shown.commentType);
    // An input's state without a comment type is a normal one.
    const bool input = object->DevType == DevInput && stateKindOf(object->ObjectType) == 1;
    // The default serves the choice of picture only: an input stored with comment type 0 is looked
    // up as 132, while its State, written just before, still says 0.
    setInitialPicture(object, GetEventCategory(shown.event,
                                               input && shown.commentType == 0 ? CommentInputDefault : shown.commentType));
}

// The access zones the reader leads into light up; those it leads out of go back to rest.
void TObjectStates::lightZones(TMImage *reader, const TShownEvent &shown, bool doAnim)
{
    // Params[3] names the zone entered and Params[4] the zone left. Zones are queued for drawing
    // but not collected, so they neither bring their plan forward nor add their sound.
    for (TMImage *zone : m_plans.FindObjects(reader->Params[3].toInt(), AccessZones)) {
        zone->doUnSelect = false;
        zone->Color = PictureNormal;
        zone->doAnim = doAnim;
        zone->isActive = true;
        AnimateImage(zone);
        applyEvent(zone, shown, shown.commentType);
    }
    // The zone left only changes its picture. It does not take the event as its state, unlike the
    // zone entered.
    for (TMImage *zone : m_plans.FindObjects(reader->Params[4].toInt(), AccessZones)) {
        zone->doUnSelect = false;
        zone->Color = zone->DefColor;
        zone->doAnim = false;
        zone->isActive = true;
        AnimateImage(zone);
    }
}

// The outputs the reader switches: on (mode 0) stays on, a pulse (2) returns.
// The comment type given to the last output lit, 0 when none was.
int TObjectStates::lightOutputs(TMImage *reader, const TShownEvent &shown, bool doAnim)
{
    int lastComment = 0;
    for (const auto &[device, mode] : reader->ConnectDevices) {
        if (device == 0)
            continue;
        // Mode 0 gives 131, mode 2 gives 133 and any other mode gives 132. Only mode 0 passes
        // false for unSelect below, so such an output stays lit and the others return to their
        // default picture.
        const int comment = mode == 0 ? CommentOutputOn : mode == 2 ? CommentOutputPulse : CommentOutputOff;
        for (TMImage *output : m_plans.FindObjects(device, DeviceOutputs)) {
            if (output->DevType != DevOutput)
                continue;
            light(output, doAnim, mode != 0);
            AnimateImage(output);
            collect(output);
            // Called directly rather than through touch, which would record the event's own
            // comment type instead of the one worked out for this output.
            applyEvent(output, shown, comment);
            lastComment = comment;
        }
    }
    return lastComment;
}

void TObjectStates::lightLinks(const std::array<std::pair<int, int>, 16> &links, const TShownEvent &shown, bool doAnim)
{
    // Unlike lightOutputs, this records the event with its own comment type and does not check the
    // linked object's DevType.
    for (const auto &[device, mode] : links) {
        if (device == 0)
            continue;
        for (TMImage *linked : m_plans.FindObjects(device, DeviceOutputs)) {
            light(linked, doAnim, mode != 0);
            touch(linked, shown);
        }
    }
}

// The reader of the door whose exit button this is.
int TObjectStates::readerOfButton(int button) const
{
    int reader = 0;
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT R.ID, B.ADDR, P.PTYPE, R.ADDR FROM PDEVICES B JOIN PANELS P ON P.ID = B.PPANEL "
                            "JOIN PDEVICES R ON R.PPANEL = B.PPANEL AND R.DTYPE = 1 WHERE B.ID = ?"),
             {button}, [&](FBStatement &row) {
                 const int addr = row.asInt(1), type = row.asInt(2);
                 // The reader's address is worked out from the button's. For panel type 30 with 4
                 // readers, button 6 gives (6 - 1) % 4 = 1; for another type with 8 inputs per
                 // reader, button 17 gives 17 / 8 = 2. qMax keeps a count of 0 from dividing by
                 // zero.
                 const int wanted = type == 30 ? (addr - 1) % qMax(1, GetN_READERW(type)) : addr / qMax(1, GetN_INW(type));
                 // The first matching row is kept. Without a match the result is 0.
                 if (reader == 0 && row.asInt(3) == wanted)
                     reader = row.asInt(0);
             });
    return reader;
}

// The readers of the parent panel of a loop's panel (PANELS.PAR3).
QList<int> TObjectStates::readersUnderLoopParent(int loop) const
{
    QList<int> readers;
    // A loop on a panel whose PAR3 is 4 gives the readers (DTYPE 1) of panel 4, in order of ID.
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT R.ID FROM PDEVICES L JOIN PANELS P ON P.ID = L.PPANEL "
                            "JOIN PDEVICES R ON R.PPANEL = P.PAR3 AND R.DTYPE = 1 WHERE L.ID = ? ORDER BY R.ID"),
             {loop}, [&](FBStatement &row) { readers << row.asInt(0); });
    return readers;
}

void TObjectStates::ShowEventOnPlans(const TShownEvent &shown)
{
    VistorObjects.clear();
    SoundObjects.clear();
    // Taken before any drawing, so the time spent on pictures and sounds counts towards the
    // event's view time in playSounds.
    const qint64 shownAt = AppClock().ticks();
    ++NEvents;
    const int category = GetEventCategory(shown.event, shown.commentType);
    bool doAnim = false;
    if (category == CategoryAlarm) {
        ++NAlarmEvents;
        doAnim = Options.animAlarm;
    } else if (category == CategoryInfo) {
        ++NInfoEvents;
        doAnim = Options.animInfo;
    } else if (category != 0) {
        // Categories other than alarm and info follow the general animation option, and category 0
        // is not animated.
        doAnim = Options.anim;
    }
    // With the plans' animation off the pictures still take their states.
    doAnim = doAnim && Options.animEvents;
    const QList<TMImage *> deviceObjects = devices(shown.pObject);
    // An object may stand on several plans. The links to zones and outputs are read from the first
    // one only, so they are not lit once per copy.
    TMImage *reader = deviceObjects.isEmpty() ? nullptr : deviceObjects.first();
    // The change comes before touch, so objectChanged, called from applyEvent, finds the new
    // picture already set.
    const auto eachDevice = [&](const std::function<void(TMImage *)> &change) {
        for (TMImage *object : deviceObjects) {
            change(object);
            touch(object, shown);
        }
    };
    const auto eachGuardZone = [&](const std::function<void(TMImage *)> &change) {
        for (TMImage *zone : m_plans.FindObjects(shown.pObject, GuardZones)) {
            change(zone);
            touch(zone, shown);
        }
    };
    switch (shown.event) {
    case 90:
        // A panel in alarm keeps the still alarm picture; for any other category it lights up and
        // then returns to its default.
        for (TMImage *panel : m_plans.FindObjects(shown.pObject, Panels)) {
            if (category == CategoryAlarm)
                mark(panel, PictureAlarm);
            else
                light(panel, doAnim, true);
            touch(panel, shown);
        }
        break;
    case 100:
        // Zones and outputs come before the device itself. The device is thus collected last and
        // its plan is the one brought forward.
        if (reader) {
            lightZones(reader, shown, doAnim);
            lightOutputs(reader, shown, doAnim);
        }
        eachDevice([&](TMImage *o) { light(o, doAnim, true); });
        break;
    case 101:
        if (reader)
            for (TMImage *zone : m_plans.FindObjects(reader->Params[4].toInt(), AccessZones)) {
                // The zone marked is the one the reader leads out of (Params[4]); the zone beyond
                // the door does not change.
                mark(zone, PictureAlarm);
                AnimateImage(zone);
                applyEvent(zone, shown, shown.commentType);
            }
        eachDevice([](TMImage *o) { mark(o, PictureAlarm); });
        break;
    case 102: case 115: {
        // An exit button has its door's zones and outputs on the reader, so the reader is looked
        // up and used for the links. deviceObjects is not replaced: the button itself still lights
        // below.
        if (reader && reader->DevType == DevButton) {
            const QList<TMImage *> doorReaders = devices(readerOfButton(reader->ObjectID));
            reader = doorReaders.isEmpty() ? nullptr : doorReaders.first();
        }
        int comment = shown.commentType;
        if (reader) {
            lightZones(reader, shown, doAnim);
            // A lit output overrules the event's comment type. If the last one was switched on
            // with mode 0, comment becomes 131 and the device stays lit with it; after a pulse it
            // is 133 and the device returns.
            if (const int lit = lightOutputs(reader, shown, doAnim))
                comment = lit;
        }
        eachDevice([&](TMImage *o) { light(o, doAnim, comment != CommentOutputOn); });
        break;
    }
    case 103:
        eachDevice([&](TMImage *o) { light(o, doAnim, shown.commentType != CommentOutputOn); });
        break;
    // Back to the default picture without animation, while the event still becomes the device's
    // state.
    case 104: case 105: case 112: case 114:
        eachDevice([](TMImage *o) {
            o->Color = o->DefColor;
            o->doAnim = false;
            o->doUnSelect = true;
            o->isActive = true;
        });
        break;
    case 109:
        eachDevice([](TMImage *o) { setPicture(o, PictureNormal); });
        break;
    case 116:
        if (reader)
            lightZones(reader, shown, doAnim);
        eachDevice([&](TMImage *o) { light(o, doAnim, true); });
        break;
    // These put the zone in alarm mode; events 119, 120, 121 and 124 below end it through
    // setPicture.
    case 117: case 118:
        eachGuardZone([&](TMImage *z) { alarm(z, doAnim); });
        break;
    case 119: case 124:
        eachGuardZone([](TMImage *z) { setPicture(z, PictureAlarm); });
        break;
    case 120:
        eachGuardZone([](TMImage *z) { setPicture(z, PictureNormal); });
        break;
    case 121:
        eachGuardZone([](TMImage *z) { setPicture(z, z->DefColor); });
        break;
    // Only the linked outputs change for 122 and 123. The reader's own objects keep their picture
    // and state.
    case 122:
        if (reader)
            lightLinks(reader->ConnectDevicesGuard, shown, doAnim);
        break;
    case 123:
        if (reader)
            lightLinks(reader->ConnectDevicesUnGuard, shown, doAnim);
        break;
    // A loop event with one of these three comment types also lights the alarm outputs of the
    // readers under the parent panel. The loop itself is handled afterwards, so it is collected
    // last and its plan is shown.
    case 125:
        if (reader && reader->DevType == DevLoop
            && (shown.commentType == 97 || shown.commentType == 98 || shown.commentType == 105))
            for (int door : readersUnderLoopParent(reader->ObjectID)) {
                const QList<TMImage *> doorObjects = devices(door);
                if (!doorObjects.isEmpty())
                    lightLinks(doorObjects.first()->ConnectDevicesAlarm, shown, doAnim);
            }
        // The loop or input takes its picture by category. With category 0 the picture stays, but
        // touch still records the event.
        eachDevice([&](TMImage *o) {
            switch (category) {
            case 1: setPicture(o, PictureNormal); break;
            case 2: setPicture(o, o->DefColor); break;
            case CategoryAlarm: alarm(o, doAnim); break;
            case CategoryInfo: setPicture(o, PictureAlarm); break;
            default: break;
            }
        });
        break;
    case 136:
        eachDevice([&](TMImage *o) { light(o, doAnim, true); });
        break;
    default:
        break;
    }
    // The event is done with its objects: those that asked for it go back to
    // their default picture once their frames are drawn.
    for (TMImage *object : AnimObjects)
        object->isActive = false;
    // Events that collected nothing, such as one whose object is on no plan, leave the operator's
    // current plan in front.
    if (!VistorObjects.isEmpty())
        m_plans.ShowObjectPlan(VistorObjects.first());
    // Must come last: it plays and waits, and the pictures and the plan have to be set before that
    // time starts to run.
    playSounds(shown, shownAt);
}

// The sounds, each to its end, then the rest of the event's TView: the
// operator sees each event at least that long before the next is shown.
void TObjectStates::playSounds(const TShownEvent &shown, qint64 shownAt)
{
    // The order is the event's sound, the objects' sounds, then the card's, each under its own
    // option.
    if (Options.soundEvent) {
        const QString sound = EventTables.sounds.value(shown.event);
        if (!sound.isEmpty())
            m_sounds.PlaySound(sound);
    }
    if (Options.soundObject)
        for (const QString &sound : SoundObjects) {
            // Checked before each sound, so that a long list does not hold up the program's end.
            if (QCoreApplication::closingDown())
                return;
            m_sounds.PlaySound(sound);
        }
    if (Options.soundCard && cardSound && shown.pCard != 0) {
        const QString sound = cardSound(shown.pCard);
        if (!sound.isEmpty())
            m_sounds.PlaySound(sound);
    }
    if (QCoreApplication::closingDown())
        return;
    // With a view time of 3000 and 1200 already used, 1800 is left to wait. An event without a
    // view time, or with sounds longer than it, gives zero or less and there is no wait.
    const qint64 left = EventTables.viewTimes.value(shown.event) - (AppClock().ticks() - shownAt);
    if (left > 0)
        m_sounds.Wait(int(left));
}
