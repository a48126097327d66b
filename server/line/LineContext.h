#pragma once
// What the line's workers (panel initialisation, polling, event processing)
// share: the served site, the line, the recorder and the program around them.
#include "ControllerLine.h"
#include "JournalEvent.h"
#include "Win1251.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TCommandQueue;
class TDM;
class TEventRecorder;
class TSiteModel;
struct TQueuedCommand;

// Carries out the queued commands; the results follow the queue's rule: 0
// done (or given up), 1 or more try again later (three tries in all), a
// negative result keeps the command without counting a try.
class TCommandExecutor
{
public:
    virtual ~TCommandExecutor() = default;
    // Commands 10 to 12, 15 to 23, 25 and 34; pos is the walk's position in
    // the queue, which the command may move.
    virtual int ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos) = 0;
    // Every other command.
    virtual int ExecuteDeviceCommand(TQueuedCommand &command) = 0;
};

// The program around the line's workers.
class TLineWorkHost : public TLineHost
{
public:
    // Status panel 0.
    virtual void Status(const QString &text) = 0;
    // "Now" in the controller's time zone.
    virtual QDateTime ControllerTime() const = 0;
    // Milliseconds on the program's monotonic clock (the command queue's stamps).
    virtual qint64 Ticks() const = 0;
    // An EVINFO row (-1 as INFO or MISC: this computer).
    virtual void PostInfoEvent(int event, const QVariant &pObject, int info, int misc) = 0;
    // A command the event processing gives (as an EVOUT row would).
    virtual void DispatchCommand(int event, int info, int misc, int pObject) = 0;
    // A person with that key let through at the reader pObject for the user
    // (command 48 as the event processing gives it).
    virtual void LetThrough(const TKeyRef &key, int pObject, int user) = 0;
    // The calls to the devices on the line.
    virtual TControllerPort &Port() = 0;
    // A command given up without an answer of its own (its tries spent or
    // its time over): its client is told it failed.
    virtual void CommandGivenUp(const TQueuedCommand &command) = 0;
    // The database is out of reach: no record may be asked past, as its row
    // could not be committed.
    virtual bool DatabaseLost() const { return false; }
};

struct TLineContext
{
    TLineWorkHost &host;
    TDM &dm;
    TSiteModel &model;
    TControllerLine &line;
    TEventRecorder &recorder;
    TCommandQueue &queue;
    TCommandExecutor *executor = nullptr;

    bool Stopped() const { return host.IsPaused() || host.DatabaseLost() || line.NoLink(false); }
    TControllerPort &Port() const { return host.Port(); }
};

// The text of a name as the model keeps it (Windows-1251).
template <int N>
QString NameOf(const GXShortString<N> &name)
{
    return fromWin1251(QByteArray(name.Text, name.Length));
}
