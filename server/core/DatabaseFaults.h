#pragma once
// How the Server rides out a database that is busy, full or gone. The work
// that met the fault is left for later (the controllers keep their events):
// a lock held by another transaction is waited out with growing pauses, a
// disk without room is tried again with growing pauses (and journaled once
// the writes have gone through for a while), a lost or shut database is
// opened again with growing pauses, and every other failure goes on to the
// caller as before.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class TDatabaseFaults : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        std::function<qint64()> ticks;          // monotonic milliseconds
        std::function<void()> reconnect;        // raises EFBError while the database is not back
        std::function<void(const QString &)> status;
        // Whether work that uses the attachment is under way (a poll waiting
        // on its line): the attachment is not dropped under it.
        std::function<bool()> workUnderWay;
        // Journals that the disk had no room from firstAgoMs to lastAgoMs
        // before now; raises EFBError while it still has none.
        std::function<void(qint64 firstAgoMs, qint64 lastAgoMs)> journalDiskFull;
    };

    explicit TDatabaseFaults(THooks hooks, QObject *parent = nullptr);

    // Whether database work may run now: not while a pause lasts or the
    // connection is down.
    bool Ready() const;
    bool IsLost() const { return m_lost; }
    bool IsDiskFull() const { return m_fullSince >= 0; }
    // Runs work when ready; false when it did not run or met a lock
    // conflict, a full disk or a lost database, which are taken in here.
    bool Run(const std::function<void()> &work);
    // The database was found gone elsewhere (the data module's watchdog):
    // work stops and the connection is opened again.
    void Lost();
    // A write was refused for want of room on the database's disk: work
    // waits and is tried again.
    void DiskFull();

private:
    void busy();
    void journalDiskFull();
    void tryReconnect();

    THooks m_hooks;
    QTimer m_reconnectTimer;
    bool m_lost = false;
    qint64 m_busyUntil = 0;
    qint64 m_lastConflict = 0;
    int m_busyPauseMs = 0;
    qint64 m_fullSince = -1; // ticks of the first refusal for want of room; -1: none
    qint64 m_lastFull = 0;   // ticks of the last one
    int m_fullPauseMs = 0;
    int m_reconnectPauseMs = 0;
};
