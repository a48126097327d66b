#pragma once
#include <QString>

class DataSet;

// A row that carries a WAV sound in its SOUND blob with DSOUND, the moment
// of its last change (which renews the programs' cached sound files).
// Loading and clearing put the row into edit and leave posting to the
// operator; saving and playing go through the sound's cache file.
struct TSoundTarget
{
    DataSet *table = nullptr;
    QString soundField = QStringLiteral("SOUND");
    QString stampField = QStringLiteral("DSOUND");
    QString idField = QStringLiteral("ID");

    bool hasSound() const;
    // Raises a file-system error (std::runtime_error) for a file that cannot be read.
    void load(const QString &fileName) const;
    void clear() const;
    // The cached file of the stored sound (empty without a sound).
    QString cacheFile() const;
    // Raises for a file that cannot be written; an existing file is overwritten.
    void save(const QString &fileName) const;
};

// The four sound actions' enabled state for a target (or none) and the
// operator's rights: load needs the right; save and clear a sound and their
// right; playing only a sound.
struct TSoundActionsState
{
    bool load = false, save = false, clear = false, play = false;
};
struct TSoundRights
{
    bool load = false, save = false, clear = false;
};
TSoundActionsState SoundActionsState(bool hasTarget, bool hasSound, const TSoundRights &rights);
