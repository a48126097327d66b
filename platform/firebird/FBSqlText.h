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
