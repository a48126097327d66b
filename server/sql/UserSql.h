#pragma once
// The users at the objects (OUSERS): who holds a panel, a device or a reader,
// and which Server serves a controller.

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

// A Server's claim of the controller it serves: object type -3, POBJECT the
// controller, no user, OBJECTS "<machine> <process> <attachment> <user>".
// Its own type and a positive POBJECT: the journal's start and end rows of
// a program clear only the registrations of a user.

// The turn for the claims of a controller: its row held for a moment.
inline QString LockController()
{
    return QStringLiteral("SELECT ID FROM CONTROLS WHERE ID = ? WITH LOCK");
}

// D, T, OBJECTS of the claims of a controller.
inline QString ControllerClaims()
{
    return QStringLiteral("SELECT D, T, OBJECTS FROM OUSERS WHERE OBJECTTYPE = -3 AND POBJECT = ?");
}

// PCOMPUTER, POBJECT, D, T, the claim's machine and process ("<machine> <process> ").
inline QString InsertControllerClaim()
{
    return QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T, OBJECTS) "
                          "VALUES (NULL, ?, ?, -3, ?, ?, CAST(? AS VARCHAR(300)) || "
                          "CAST(CURRENT_CONNECTION AS VARCHAR(20)) || ' ' || CURRENT_USER)");
}

// POBJECT, D, T.
inline QString DeleteControllerClaim()
{
    return QStringLiteral("DELETE FROM OUSERS WHERE OBJECTTYPE = -3 AND POBJECT = ? AND D = ? AND T = ?");
}

// Whether the attachment (its id) is alive, and whether the claim's user
// (the second parameter) is this attachment's, whose attachments it sees.
inline QString AttachmentAlive()
{
    return QStringLiteral("SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?), "
                          "IIF(TRIM(CURRENT_USER) = TRIM(CAST(? AS VARCHAR(63))), 1, 0) FROM RDB$DATABASE");
}

} // namespace UserSql
