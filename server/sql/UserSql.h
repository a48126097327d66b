#pragma once
// The users at the objects (OUSERS): who holds a panel, a device or a reader.

#include <QString>

namespace UserSql {

inline QString ObjectUsers()
{
    return QStringLiteral("SELECT * FROM OUSERS WHERE OBJECTTYPE = 0 OR OBJECTTYPE = 1 OR OBJECTTYPE = -50");
}

// POBJECT, OBJECTTYPE, PCOMPUTER.
inline QString DeleteObjectUser()
{
    return QStringLiteral("DELETE FROM OUSERS WHERE POBJECT = ? AND OBJECTTYPE = ? AND PCOMPUTER = ?");
}

} // namespace UserSql
