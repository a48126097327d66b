#pragma once
#include <QWidget>

class QMediaPlayer;

// The hidden holder of the player that plays the programs' WAV sounds.
class TFormMediaPlay : public QWidget
{
    Q_OBJECT
public:
    explicit TFormMediaPlay(QWidget *parent = nullptr);

    // Plays the file; nothing for an empty name, a file that does not exist
    // or a machine without a sound device, and a file the player cannot open
    // ends the call silently.
    void PlayWAVFile(const QString &wavFile);
    // Ends the sound playing now (the operator silenced it).
    void StopWAVFile();

    // A sound is playing: set when the player started without error,
    // cleared when it reports the end.
    bool isPlayWAVFile = false;

private:
    // Made with the first sound: a program that plays none opens no audio device.
    QMediaPlayer *player();

    QMediaPlayer *m_player = nullptr;
};
