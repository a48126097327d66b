#pragma once
#include "MessageChannel.h"

#include <QEventLoop>
#include <QMutex>
#include <QThread>

#include <atomic>

// A host that listens on this process's channel from a thread of its own, so
// that the program under test (on the main thread) can send to it and wait
// for the answer. It answers every copy-data message with -1 and keeps them.
class FakeHost
{
public:
    FakeHost()
    {
        m_thread = QThread::create([this] {
            MessageChannel channel;
            channel.listen();
            channel.setCopyDataHandler([this](const CopyDataMessage &message) {
                QMutexLocker lock(&m_mutex);
                m_messages << message;
                return qint64(-1);
            });
            QEventLoop loop;
            m_loop = &loop;
            m_ready = true;
            loop.exec();
        });
        m_thread->start();
        while (!m_ready)
            QThread::msleep(1);
    }
    ~FakeHost()
    {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread->wait();
        delete m_thread;
    }
    QList<CopyDataMessage> messages()
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

private:
    QThread *m_thread = nullptr;
    QEventLoop *m_loop = nullptr;
    std::atomic<bool> m_ready{false};
    QMutex m_mutex;
    QList<CopyDataMessage> m_messages;
};
