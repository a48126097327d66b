#pragma once
// The stored text of an owner's extra fields and notes (CARDS.FIELDS): a
// comma text of entries, each the field's id in eight hexadecimal digits
// followed by the value; id 0 holds the notes. Keys are written in lower
// case and read in either case, as other writers may have stored them.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

constexpr int NotesFieldId = 0;

struct TCardFieldValue
{
    int id = 0;
    QString value;
};

// The entries in the order written: the notes (when not empty), then each
// field with a value, in the order given (FIELDS order).
QStringList CardFieldEntries(const QString &notes, const QList<TCardFieldValue> &values);
QString CardFieldsText(const QStringList &entries);
QStringList ReadCardFieldEntries(const QString &text);
// The values by field id; an entry whose key is no id is left out.
QMap<int, QString> CardFieldValues(const QString &text);
// Whether two entry lists hold the same, line by line (keys in any case).
bool SameCardFieldEntries(const QStringList &a, const QStringList &b);
