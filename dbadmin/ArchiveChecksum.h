#pragma once
// The engine's archive format carries no checksum of its own: a flipped or
// missing byte restores without an error and becomes the site's database.
// So each archive made on this machine gets a file beside it with its
// SHA-256 ("journal.fbk" -> "journal.fbk.sha256", in sha256sum's form), and
// a restore checks the archive against it first.
#include <QString>

class TStatusList;

QString ArchiveChecksumPath(const QString &archive);

// The archive's SHA-256 as lower-case hex; raises std::runtime_error when
// the archive cannot be read.
QString ArchiveChecksum(const QString &archive);

// Writes the checksum file of a finished archive; raises std::runtime_error
// when it cannot be written.
void WriteArchiveChecksum(const QString &archive, TStatusList &status);

// Removes the checksum file of an archive about to be replaced, so that no
// old checksum stays beside a new archive if the run ends in between.
void ForgetArchiveChecksum(const QString &archive);

// Checks an archive against its checksum file before a restore: raises
// std::runtime_error in Russian when they differ (or the file is no
// checksum file). An archive without one (an older one, or one from
// elsewhere) passes, and the status list says it was not checked.
void VerifyArchiveChecksum(const QString &archive, TStatusList &status);
