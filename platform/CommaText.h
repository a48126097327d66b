#pragma once
#include <QString>
#include <QStringList>

// Comma text, the list form of stored texts (CARDS.FIELDS, stored
// credentials): items separated by commas; an item holding a comma, a blank,
// a double quote or a control character is enclosed in double quotes with
// inner quotes doubled; an empty item is left empty (a list of one empty
// item alone is written ""). Reading takes quoted and bare empty items alike
// and also splits at blanks outside quotes, as the form always has.
QString ToCommaText(const QStringList &items);
QStringList FromCommaText(const QString &text);

// The value of the first "name=value" item of that name (exact case); empty when there is none.
QString CommaTextValue(const QStringList &items, const QString &name);
