#pragma once
// What a restore would put in place of what: the archive's own account of
// itself (the database it was made of and when) and its size, beside the
// database file it replaces, for the question before a restore.
#include <QDateTime>
#include <QString>

#include <optional>

// The header that the engine's backup writes at the start of every
// archive: the database's file name as the backup was given it and the
// moment the backup began.
struct TArchiveHeader
{
    QString databaseName;
    QDateTime made;       // invalid when its text did not read
    QString madeText;     // the text as the archive keeps it
};

// The header of an archive's first bytes; nullopt when they are not the
// start of an archive.
std::optional<TArchiveHeader> ParseArchiveHeader(const QByteArray &start);
// The header of an archive file on this machine; nullopt when it is missing,
// unreadable or not an archive.
std::optional<TArchiveHeader> ReadArchiveHeader(const QString &path);

// A file as the question shows it; sizes are known only of files on this machine.
struct TFileFacts
{
    QString path;
    std::optional<qint64> size;
    QDateTime modified;
};

struct TRestoreComparison
{
    TFileFacts archive;
    std::optional<TArchiveHeader> header;
    TFileFacts database;
};

// The facts of both files; a path of another machine ("host:path") has none.
TRestoreComparison CompareRestore(const QString &archivePath, const QString &databasePath);

// The question's text: the archive beside the database it replaces, a
// warning when the archive was made of another database, and the question.
QString RestoreQuestionText(const TRestoreComparison &comparison);
