/*
 * Checks that the media form's play flag is raised when a sound starts, falls when it ends and is
 * left alone when there is nothing to play. The sound is a WAV file written to a temporary folder,
 * and without an audio output the flag must stay false.
 */
#include "FormMediaPlay.h"

#include "ObjectsFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

namespace {

class FormMediaPlayTest : public ::testing::Test
{
protected:
    // A quarter of a second of silence: 8-bit mono PCM at 8000 Hz.
    QString silence()
    {
        // Unsigned 8-bit samples rest at 0x80, not at 0; 2000 of them at 8000 a second last 0.25
        // s.
        QByteArray samples(2000, '\x80');
        QByteArray wav;
        auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
        auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
        wav.append("RIFF");
        // The RIFF size leaves out the first 8 bytes of the file: 36 + 2000 = 2036.
        u32(36 + quint32(samples.size()));
        wav.append("WAVEfmt ");
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        wav.append("data");
        u32(quint32(samples.size()));
        QFile file(dir.filePath("silence.wav"));
        file.open(QIODevice::WriteOnly);
        file.write(wav + samples);
        return file.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(FormMediaPlayTest, MissingOrEmptyFileLeavesTheFlagUnchanged)
{
    TFormMediaPlay player;
    for (bool playing : {false, true}) {
        // Both values are tried, because a flag cleared on failure would pass with false alone.
        player.isPlayWAVFile = playing;
        player.PlayWAVFile(dir.filePath("missing.wav"));
        EXPECT_EQ(player.isPlayWAVFile, playing);
        player.PlayWAVFile(QString());
        EXPECT_EQ(player.isPlayWAVFile, playing);
    }
    EXPECT_FALSE(player.isVisible());
}

TEST_F(FormMediaPlayTest, SoundPlaysUntilItsEnd)
{
    TFormMediaPlay player;
    player.PlayWAVFile(silence());
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_FALSE(player.isPlayWAVFile) << "no sound device: nothing plays";
        return;
    }
    EXPECT_TRUE(player.isPlayWAVFile);
    QDeadlineTimer deadline(10000);
    // The end of the sound arrives through the event loop, so events are processed here, for 10
    // seconds at most.
    while (player.isPlayWAVFile && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(player.isPlayWAVFile) << "the end of the sound clears the flag";
}

} // namespace
