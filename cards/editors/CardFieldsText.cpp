/*
 * Turns notes and extra field values into the entries of one stored comma text and back, and
 * compares two entry lists position by position, so the order of entries counts.
 */
#include "CardFieldsText.h"

#include "CommaText.h"
#include "CreateAddFields.h"

namespace {

constexpr int keyLength = 8;

QString normalised(const QString &entry)
{
    // The key's case is evened out but the value's is not: 0000000Aabc equals 0000000aabc and
    // differs from 0000000aABC.
    return entry.left(keyLength).toLower() + entry.mid(keyLength);
}

} // namespace

QStringList CardFieldEntries(const QString &notes, const QList<TCardFieldValue> &values)
{
    QStringList entries;
    if (!notes.isEmpty())
        entries << AddFieldName(NotesFieldId) + notes;
    for (const TCardFieldValue &field : values)
        if (!field.value.isEmpty())
            entries << AddFieldName(field.id) + field.value;
    return entries;
}

QString CardFieldsText(const QStringList &entries)
{
    return entries.isEmpty() ? QString() : ToCommaText(entries);
}

QStringList ReadCardFieldEntries(const QString &text)
{
    return text.isEmpty() ? QStringList() : FromCommaText(text);
}

QMap<int, QString> CardFieldValues(const QString &text)
{
    QMap<int, QString> values;
    for (const QString &entry : ReadCardFieldEntries(text)) {
        bool ok = false;
        const int id = int(entry.left(keyLength).toUInt(&ok, 16));
        // A short entry such as 1F parses as a number, so the length is checked too. Of two
        // entries with one id the later wins.
        if (ok && entry.size() >= keyLength)
            values[id] = id == NotesFieldId ? entry.mid(keyLength) : entry.mid(keyLength, 255);
    }
    return values;
}

bool SameCardFieldEntries(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (normalised(a[i]) != normalised(b[i]))
            return false;
    return true;
}
