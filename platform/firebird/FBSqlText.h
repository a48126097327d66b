#pragma once
#include <QString>
#include <QStringList>

// A statement text as Firebird takes it: every ":NAME" parameter replaced by
// '?'. names holds, for every '?' in order, the parameter's normalised name
// (upper case, or as written between double quotes) or an empty name for a
// '?' written as such. String literals, quoted names and comments are copied
// untouched, so a colon inside them is never a parameter.
struct FBParsedSql
{
    QString text;
    QStringList names;
};

FBParsedSql ParseNamedParams(const QString &sql);

// Index after the run quoted by q that starts at pos (a doubled q stays
// inside); the text's end when the run is not closed.
qsizetype SqlQuotedEnd(const QString &sql, qsizetype pos, QChar q);
// Index after the comment that starts at pos ("--" up to the line break,
// "/*" through "*/"), or -1 when no comment starts there.
qsizetype SqlCommentEnd(const QString &sql, qsizetype pos);
