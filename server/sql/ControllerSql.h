#pragma once
// The controllers (CONTROLS) and the site's settings row (SYSTEMS).

#include <QString>

namespace ControllerSql {

inline QString ControllerRow() { return QStringLiteral("SELECT * FROM CONTROLS WHERE ID = ?"); }

inline QString ControllerName() { return QStringLiteral("SELECT NAME FROM CONTROLS WHERE ID = ?"); }
inline QString ControllersNamed() { return QStringLiteral("SELECT ID FROM CONTROLS WHERE NAME = ? ORDER BY ID"); }

// The controllers the Server lists (types 10, 12 and 13 left out), by name
// for a group's children, by ID for the choice in the window.
inline QString PolledControllersByName()
{
    return QStringLiteral("SELECT ID FROM CONTROLS WHERE ID > 0 AND CTYPE NOT IN (10, 12, 13) ORDER BY NAME, ID");
}
inline QString PolledControllersById()
{
    return QStringLiteral("SELECT ID, NAME FROM CONTROLS WHERE ID > 0 AND CTYPE NOT IN (10, 12, 13) ORDER BY ID");
}

// CTYPE, ID.
inline QString SetControllerType() { return QStringLiteral("UPDATE CONTROLS SET CTYPE = ? WHERE ID = ?"); }

// The first row is the site's.
inline QString SystemRows() { return QStringLiteral("SELECT * FROM SYSTEMS ORDER BY ID"); }

} // namespace ControllerSql
