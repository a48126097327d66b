#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

class TFormImages;
class TMImage;
class TMonitorPlans;
class TObjectStates;

// The animation timer of the plans: draws the pictures of the animation
// list frame by frame (an alarm cycles the look's pictures from 4 upward, a
// normal event steps once to the last picture or back to the default),
// hides photo frames after their display time and reopens query grids
// every period, keeping their current row.
class TPlanAnimation : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 100;

    TPlanAnimation(TObjectStates &states, TMonitorPlans &plans, TFormImages &images, QObject *parent = nullptr);

    QTimer TimerAnim;
    // SYSTEMS.PAR3: the interval in ms when not 0, read after every pass.
    std::function<int()> systemsInterval;

    // One pass over the animation list.
    void TimerAnimTimer();

private:
    void hideAfterTimeout(TMImage *object, bool hide);
    void refreshQuery(TMImage *object);
    void drawAlarm(TMImage *object);
    void drawStep(TMImage *object);

    TObjectStates &m_states;
    TMonitorPlans &m_plans;
    TFormImages &m_images;
};
