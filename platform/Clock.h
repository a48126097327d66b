#pragma once
#include <QDateTime>

// The one clock that the programs ask for the time of day, so that tests can
// set it (journal moments, time zones, reactions, countdowns).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The clock in use: the system's unless a test set another.
const Clock &AppClock();
QDateTime Now();
// nullptr brings the system clock back; the caller keeps ownership.
void SetAppClock(const Clock *clock);

// A clock whose time the test sets and advances.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &now) : m_now(now) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};
