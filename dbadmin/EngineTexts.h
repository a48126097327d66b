#pragma once
// The database engine's tools (backup, restore, validation, sweep) report in
// English. The failures an operator meets get our own words, which say what
// to do; the engine's text stays beside them for the log and "Подробнее".
#include <QString>

// Our words for an engine failure text; empty when it is none of those we know.
QString TranslateEngineText(const QString &engineText);
