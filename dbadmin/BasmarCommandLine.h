#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line of the database manager asks for. Every argument of
// at least two characters whose first is '-' or '/' is a switch (its second
// character the letter, in either case; the rest its value); other arguments
// and other letters are ignored, so a caller may pass its own command line
// through. The password of the user named by N or U never travels here: the
// starting program hands it over apart (LoginHandOver).
struct TBasmarOptions
{
    std::optional<QString> databasePath; // D
    QString archive;                     // A or E: the archive file
    std::optional<QString> stampFormat;  // F: a date-time format for the archive name
    bool migration = false;              // M
    bool optimization = false;           // O
    bool validation = false;             // V
    bool backup = false;                 // A
    bool restore = false;                // E
    QString userName;                    // N
    std::optional<int> userId;           // U (a value that is not a number counts as 0)
    bool unattended = false;             // R: run at once without messages, then close
    bool silent = false;                 // S: no window, no messages; close afterwards
};

TBasmarOptions ReadBasmarCommandLine(const QStringList &arguments);

// The moment in the operators' date-time format: yy/yyyy, m/mm (month, or
// minutes right after an hour), d/dd, h/hh, n/nn, s/ss, z/zzz, '/' as the
// date separator, text in quotes as it stands, anything else as it stands.
QString FormatStampMoment(const QString &format, const QDateTime &moment);

// The archive name with the moment, formatted and with every ':' replaced
// by '_', inserted just before its extension.
QString StampArchiveName(const QString &archive, const QString &format, const QDateTime &moment);
