#pragma once
#include <QThread>

#include <atomic>

class TReaderSession;

// The reading thread of a desk reader session: polls the open reader until
// interrupted and hands every code read to the window as a queued signal,
// so that codes reach the window in its own thread.
class TReadCardThread : public QThread
{
    Q_OBJECT
public:
    explicit TReadCardThread(TReaderSession &session, QObject *parent = nullptr)
        : QThread(parent), m_session(session)
    {
    }
    ~TReadCardThread() override;

    // Passes made so far: the window's progress bar shows that polling runs.
    int passes() const { return m_passes.load(); }

signals:
    void ReadCard(quint32 code);

protected:
    void run() override;

private:
    TReaderSession &m_session;
    std::atomic<int> m_passes{0};
};
