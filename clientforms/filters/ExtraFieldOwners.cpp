/*
 * Finds the owners whose FIELDS text holds wanted extra-field values, and turns owner IDs into a
 * condition text. Values of one field are alternatives, and every field that has values must
 * match.
 */
#include "ExtraFieldOwners.h"

#include "CommaText.h"
#include "DynSQL.h"

// Key and value form one list item: field 26 with "Red" is "0000001aRed" before ToCommaText.
QString ExtraFieldEntry(int field, const QString &value)
{
    return ToCommaText({QStringLiteral("%1").arg(uint(field), 8, 16, QLatin1Char('0')) + value});
}

QList<int> ExtraFieldOwners(FBDatabase *database, const QList<TFieldValues> &wanted)
{
    QStringList fields;
    QVariantList values;
    for (const TFieldValues &field : wanted) {
        QStringList alternatives;
        for (const QString &value : field.values) {
            // Commas around the text and the entry: only a whole entry matches.
            alternatives << QStringLiteral("((','||FIELDS||',') CONTAINING CAST(? AS VARCHAR(4000)))");
            // Values are bound by position, so each is added together with its question mark.
            values << QLatin1Char(',') + ExtraFieldEntry(field.field, value) + QLatin1Char(',');
        }
        if (!alternatives.isEmpty())
            fields << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    QList<int> owners;
    if (fields.isEmpty())
        return owners;
    RunOneOff(database,
              QStringLiteral("SELECT ID FROM CARDS WHERE ID>0 AND ") + fields.join(QStringLiteral(" AND "))
                  + QStringLiteral(" ORDER BY ID"),
              values, [&owners](FBStatement &s) { owners << s.asInt(0); });
    return owners;
}

QString OwnerIdsCondition(const QList<int> &owners)
{
    // No owners must give a condition that matches none of the IDs above 0, as an empty text would
    // restrict nothing.
    if (owners.isEmpty())
        return QStringLiteral("(ID=-1)");
    QStringList items;
    for (const int id : owners)
        items << QStringLiteral("(ID=%1)").arg(id);
    return items.join(QStringLiteral("or"));
}
