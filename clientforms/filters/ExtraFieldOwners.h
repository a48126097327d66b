#pragma once
// The card owners whose extra fields (CARDS.FIELDS, comma text of entries:
// the field's id in eight hexadecimal digits followed by the value) hold
// ticked values. A value matches a whole entry, never a part of a longer one
// ("5" does not find "50"), and reaches the database only as a bound
// parameter.
#include <QList>
#include <QString>
#include <QStringList>

class FBDatabase;

struct TFieldValues
{
    int field = 0;      // FIELDS.ID
    QStringList values; // any of them matches
};

// The entry text of a field's value as the owner's FIELDS holds it.
QString ExtraFieldEntry(int field, const QString &value);
// The ids, ascending, of the owners that hold one of the values of every
// field asked; none asked gives none.
QList<int> ExtraFieldOwners(FBDatabase *database, const QList<TFieldValues> &wanted);
// The owner condition over those ids: "(ID=3)or(ID=7)", "(ID=-1)" for none.
QString OwnerIdsCondition(const QList<int> &owners);
