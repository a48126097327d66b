#pragma once
// The keys (KEYS), the cards (CARDS) and their keys (CKEYS), and the panels'
// key lists (the view VPKEYS and the procedure that fills them).

#include <QString>

namespace KeySql {

// Panel ID, the panel's ID as a space-framed text, the key types, one key
// (NULL: all).
inline QString CreatePanelKeys() { return QStringLiteral("EXECUTE PROCEDURE CreatePanelKeys(?, ?, ?, ?)"); }

enum class PanelKeyOrder { None, BySlot };

// The key list of one panel (parameter), or its one key (second parameter).
inline QString PanelKeys(bool oneKey, PanelKeyOrder order)
{
    QString sql = QStringLiteral("SELECT * FROM VPKEYS WHERE PPANEL = ?");
    if (oneKey)
        sql += QStringLiteral(" AND PKEY = ?");
    else if (order == PanelKeyOrder::BySlot)
        sql += QStringLiteral(" ORDER BY N");
    return sql;
}

// ID, K, NAME, KTYPE, USE.
inline QString InsertKey()
{
    return QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, USE) VALUES (?, ?, ?, ?, ?)");
}

inline QString KeyNumbersBetween() { return QStringLiteral("SELECT K FROM KEYS WHERE K BETWEEN ? AND ?"); }

inline QString KeyNumber() { return QStringLiteral("SELECT K FROM KEYS WHERE ID = ?"); }

// Every key with its card, if any.
inline QString KeysWithCards()
{
    return QStringLiteral("SELECT K.ID, K.K, K.STOPCARD, K.USE, C.PCARD FROM KEYS K "
                          "LEFT JOIN CKEYS C ON C.PKEY = K.ID WHERE K.ID > 0 ORDER BY K.ID");
}

// ID, NAME1, NAME2, NAME3.
inline QString InsertCard()
{
    return QStringLiteral("INSERT INTO CARDS (ID, NAME1, NAME2, NAME3) VALUES (?, ?, ?, ?)");
}

// PKEY, PCARD.
inline QString InsertCardKey() { return QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD) VALUES (?, ?)"); }

} // namespace KeySql
