#pragma once
// A guard child behind the line site's panel (LineSite.h), for the tests of
// guard zones armed at its keypad: the rows and the panel's event records.
#include "LineSite.h"

#include <QDateTime>
#include <QStringList>

#include <string>

namespace guard_site {

inline constexpr int GuardZoneId = 1, LoopId = 102, KeypadId = 103, ZoneNumber = 3, UserRecord = 2;

// An event of a guard panel behind a type-0 panel: the code's high byte and
// the record byte (the user record or the zone number) as the panel stores them.
inline std::string GuardEvent(const QDateTime &moment, int code)
{
    return OlderEvent(moment, 15, 0, (code >> 8) | (code & 0xFF) << 8);
}

// Guard child 'Guard' (number 0) behind the panel: its loop 'Window' in guard
// zone 'Store', which its keypad arms as zone number 3; the site's key is
// guard user 1234 at every keypad.
inline const QStringList GuardRows{
    QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (2, 'Every keypad')"),
    QStringLiteral("UPDATE CKEYS SET PGLEVEL=2, PAR3=1234"),
    QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (11, 1, 'Guard', 8, 1, 10)"),
    QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 11, 'Window', 5, 3)").arg(LoopId),
    QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 11, 'Keypad', 6, 0)").arg(KeypadId),
    QStringLiteral("INSERT INTO GZONES (ID, NAME) VALUES (%1, 'Store')").arg(GuardZoneId),
    QStringLiteral("INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (%1, %2)").arg(LoopId).arg(GuardZoneId),
    QStringLiteral("INSERT INTO GLDEVS (PGLEVEL, PDEVICE, PGZONE, PAR2) VALUES (2, %1, %2, %3)")
        .arg(KeypadId)
        .arg(GuardZoneId)
        .arg(ZoneNumber),
};

} // namespace guard_site
