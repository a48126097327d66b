#pragma once
// The programs' stored settings (WPARAMS): the Server's group settings.

#include <QString>

namespace SettingSql {

inline QString GroupParams() { return QStringLiteral("SELECT PARAMS FROM WPARAMS WHERE ID = ?"); }

inline QString ApplicationSettings()
{
    return QStringLiteral("SELECT ID, NAME, PARAMS FROM WPARAMS WHERE APPLICATION = ? ORDER BY ID");
}

inline QString SettingsNamed()
{
    return QStringLiteral("SELECT ID FROM WPARAMS WHERE APPLICATION = ? AND NAME = ? ORDER BY ID");
}

// APPLICATION, NAME, PARAMS; returns the ID.
inline QString InsertSetting()
{
    return QStringLiteral("INSERT INTO WPARAMS (APPLICATION, NAME, PARAMS) VALUES (?, ?, ?) RETURNING ID");
}

// NAME, PARAMS, APPLICATION, ID.
inline QString UpdateSetting()
{
    return QStringLiteral("UPDATE WPARAMS SET NAME = ?, PARAMS = ? WHERE APPLICATION = ? AND ID = ?");
}

// APPLICATION, ID.
inline QString DeleteSetting() { return QStringLiteral("DELETE FROM WPARAMS WHERE APPLICATION = ? AND ID = ?"); }

} // namespace SettingSql
