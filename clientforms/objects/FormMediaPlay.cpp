#include "FormMediaPlay.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// The FFmpeg backend plays WAV files on its own; the GStreamer one needs
// plugins that a machine may lack, and crashes without them. Neither may
// be started without a sound device (the FFmpeg one crashes then).
bool canPlay()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace

TFormMediaPlay::TFormMediaPlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormMediaPlay"));
    hide();
}

QMediaPlayer *TFormMediaPlay::player()
{
    if (m_player)
        return m_player;
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            isPlayWAVFile = false;
    });
    return m_player;
}

void TFormMediaPlay::PlayWAVFile(const QString &wavFile)
{
    if (wavFile.isEmpty() || !QFileInfo::exists(wavFile) || !canPlay())
        return;
    QMediaPlayer *sound = player();
    sound->setSource(QUrl::fromLocalFile(wavFile));
    if (sound->error() != QMediaPlayer::NoError)
        return;
    sound->play();
    isPlayWAVFile = sound->error() == QMediaPlayer::NoError;
}

void TFormMediaPlay::StopWAVFile()
{
    if (m_player)
        m_player->stop();
    isPlayWAVFile = false;
}
