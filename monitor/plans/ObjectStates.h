#pragma once
#include "PlanKindSets.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <array>

#include <functional>

class TClientDataSet;
class TDM;
class TFormImages;
class TMImage;
class TMonitorPlans;
class TSoundSink;

// One shown event as the plans take it.
struct TShownEvent
{
    int event = 0;
    int commentType = 0;
    int pObject = 0;
    int pCard = 0;
    QDateTime moment;
    QString hint;   // the text a photo frame shows over the person
    QColor colour;  // the journal row colour; invalid: none
};

// The state of the plan objects: the picture of each object after the
// events of its object, the person at a reader in the photo frames, and the
// sounds that follow an event. The pictures are drawn frame by frame by the
// animation timer from AnimObjects.
class TObjectStates : public QObject
{
    Q_OBJECT
public:
    TObjectStates(TMonitorPlans &plans, TDM &dm, TSoundSink &sounds, QObject *parent = nullptr);

    // The operator's switches of the animation and the sounds.
    struct TOptions
    {
        bool animEvents = true; // off: no event animates anything
        bool anim = true, animAlarm = true, animInfo = true;
        bool soundEvent = true, soundObject = true, soundCard = true;
    } Options;

    // What the card file gives: the person's sound file and photo. None:
    // nothing. The event's own sound, TView and TCheck are the site's event
    // settings (EventTables).
    std::function<QString(int card)> cardSound;
    std::function<QImage(int card)> cardPhoto;
    // An object took a new state (the state grid repaints its panel).
    std::function<void(TMImage *object)> objectChanged;

    // Pictures waiting for the animation timer, newest first.
    QList<TMImage *> AnimObjects;
    // The objects touched by the current event and their sounds, newest first.
    QList<TMImage *> VistorObjects;
    QStringList SoundObjects;
    int NEvents = 0, NAlarmEvents = 0, NInfoEvents = 0;

    // The state of every monitored object at start: its newest event in the
    // recent journal (the event list) that concerns an object of its kind,
    // else its stored state (OSTATES).
    void InitObjectStates(const TClientDataSet &journal);
    // Spreads one shown event over the plans, then plays its sounds.
    void ShowEventOnPlans(const TShownEvent &shown);

    // Puts the object at the head of the animation list (once).
    void AnimateImage(TMImage *object);

private:
    void applyEvent(TMImage *object, const TShownEvent &shown, int commentType);
    void showPhoto(TMImage *object, const TShownEvent &shown);
    void collect(TMImage *object);
    void touch(TMImage *object, const TShownEvent &shown);
    void setInitialPicture(TMImage *object, int category);
    void initObject(TMImage *object, const TShownEvent &shown);
    void lightZones(TMImage *reader, const TShownEvent &shown, bool doAnim);
    int lightOutputs(TMImage *reader, const TShownEvent &shown, bool doAnim);
    void lightLinks(const std::array<std::pair<int, int>, 16> &links, const TShownEvent &shown, bool doAnim);
    int readerOfButton(int button) const;
    QList<int> readersUnderLoopParent(int loop) const;
    QList<TMImage *> devices(int objectId) const;
    void playSounds(const TShownEvent &shown, qint64 shownAt);

    TMonitorPlans &m_plans;
    TDM &m_dm;
    TSoundSink &m_sounds;
};
