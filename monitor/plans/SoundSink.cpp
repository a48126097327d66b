/*
 * Plays sounds and holds waits without blocking the window: both calls return only when done, but
 * run the event loop meanwhile.
 */
#include "SoundSink.h"

#include "FormMediaPlay.h"
#include "ProgramState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void TMediaSoundSink::PlaySound(const QString &file)
{
    // A sound that never reports its end is given up after a minute.
    constexpr int longestSoundMs = 60000;
    m_player.PlayWAVFile(file);
    QElapsedTimer waited;
    waited.start();
    while (m_player.isPlayWAVFile && waited.elapsed() < longestSoundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TMediaSoundSink::Wait(int ms)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer check;
    // The time is checked every 20 ms, so a wait can overrun slightly; program termination ends it
    // early.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (waited.elapsed() >= ms || IsTerminating())
            loop.quit();
    });
    check.start(20);
    loop.exec();
}

void TMediaSoundSink::Stop()
{
    m_player.StopWAVFile();
}
