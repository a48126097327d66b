#include "SoundSink.h"

#include "FormMediaPlay.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
