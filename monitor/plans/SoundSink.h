#pragma once
#include <QString>

class TFormMediaPlay;

// Where the monitor's sounds go: the sound device in the program, a recorder
// in tests. A sound is played to its end before the next one starts; a wait
// holds the shown event for the milliseconds given. The window keeps
// working meanwhile.
class TSoundSink
{
public:
    virtual ~TSoundSink() = default;
    virtual void PlaySound(const QString &file) = 0;
    virtual void Wait(int ms) = 0;
    // The sound playing now ends at once.
    virtual void Stop() {}
};

// The program's sink: the media player, the window kept alive while a sound plays.
class TMediaSoundSink : public TSoundSink
{
public:
    explicit TMediaSoundSink(TFormMediaPlay &player) : m_player(player) {}
    void PlaySound(const QString &file) override;
    void Wait(int ms) override;
    void Stop() override;

private:
    TFormMediaPlay &m_player;
};
