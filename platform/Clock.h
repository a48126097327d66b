#pragma once
#include <QDateTime>

// The one clock that the programs ask for the time of day and for the
// monotonic milliseconds that time-outs, ages and waits count, so that tests
// can set it (journal moments, time zones, reactions, countdowns, polling).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic count, unmoved by changes of the time of day.
    virtual qint64 ticks() const = 0;
};

// The system's clock.
const Clock &SystemClock();
// The clock in use: the system's unless a test set another.
const Clock &AppClock();
QDateTime Now();
// nullptr brings the system clock back; the caller keeps ownership.
void SetAppClock(const Clock *clock);

// A clock whose time the test sets and advances. Its ticks move only with
// advance(): it suits what a test steps, not a line that waits in real time.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &now, qint64 ticks = 0) : m_now(now), m_ticks(ticks) {}
    QDateTime now() const override { return m_now; }
    qint64 ticks() const override { return m_ticks; }
    void set(const QDateTime &now) { m_now = now; }
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_ticks += ms;
    }

private:
    QDateTime m_now;
    qint64 m_ticks;
};
