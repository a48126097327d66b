#pragma once
// The database engine reports in English: its tools (backup, restore,
// validation, sweep) in their output, the opening of a database in its
// status codes. The failures an operator meets get our own words, which say
// what to do; the engine's text stays beside them for the log and
// "Подробнее".
#include "CommonErrors.h"

#include <QString>

// Our words for an engine tool's failure text; empty when it is none of those we know.
QString TranslateEngineText(const QString &engineText);

// Our words for a failure to open (attach) a database, by its status codes
// and operating system error; empty when it is none of those we know.
QString TranslateOpenError(const TExceptionInfo &info);
