/*
 * Moves a WAV sound between a disk file and the blob of a table's current row. Loading and
 * clearing change the blob and its stamp together, while saving copies the cache file looked up by
 * row id and stamp. A separate function turns the row's state and the operator's rights into
 * enabled actions.
 */
#include "SoundTarget.h"

#include "Clock.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Field.h"
#include "FieldCache.h"

#include <QFile>

#include <stdexcept>

namespace {

[[noreturn]] void fileError(const QFile &file)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()).toStdString());
}

} // namespace

bool TSoundTarget::hasSound() const
{
    // The checks run left to right, so the field is looked up only in an open table with a row.
    return table && table->isActive() && !table->isEmpty() && !table->fieldByName(soundField)->isNull();
}

void TSoundTarget::load(const QString &fileName) const
{
    QFile file(fileName);
    // Opened before the row is touched, so an unreadable file throws and leaves the row as it was.
    if (!file.open(QIODevice::ReadOnly))
        fileError(file);
    const QByteArray bytes = file.readAll();
    Field *sound = table->fieldByName(soundField);
    MarkBlobModified(sound);
    sound->setValue(bytes);
    table->fieldByName(stampField)->setValue(AppClock().now());
}

void TSoundTarget::clear() const
{
    Field *sound = table->fieldByName(soundField);
    MarkBlobModified(sound);
    sound->clear();
    table->fieldByName(stampField)->setValue(AppClock().now());
}

QString TSoundTarget::cacheFile() const
{
    if (!hasSound())
        return QString();
    return GetSoundCacheFile(table->fieldByName(soundField), table->fieldByName(idField)->asInteger(), false,
                             table->fieldByName(stampField)->asDateTime());
}

void TSoundTarget::save(const QString &fileName) const
{
    const QString cached = cacheFile();
    QFile source(cached);
    if (cached.isEmpty() || !source.open(QIODevice::ReadOnly))
        fileError(source);
    QFile target(fileName);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fileError(target);
    if (target.write(source.readAll()) < 0)
        fileError(target);
}

TSoundActionsState SoundActionsState(bool hasTarget, bool hasSound, const TSoundRights &rights)
{
    if (!hasTarget)
        return {};
    // The values follow the order load, save, clear, play: with every right but no sound the
    // result is true, false, false, false.
    return {rights.load, hasSound && rights.save, hasSound && rights.clear, hasSound};
}
