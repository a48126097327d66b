#pragma once
// The zones: access zones (AZIDEVS, AZODEVS, AZICARDS, AZLIMITS), guard
// zones (GZONES, GZDEVS) and guard levels (GLDEVS).

#include <QString>

namespace ZoneSql {

inline QString AccessZoneEntries() { return QStringLiteral("SELECT * FROM AZIDEVS"); }
inline QString AccessZoneExits() { return QStringLiteral("SELECT * FROM AZODEVS"); }

// The cards inside an access zone (parameter), of one firm (second
// parameter), or else of no firm or of firms that have no limit of their own.
inline QString CardsInAccessZone(bool ofOneFirm)
{
    const QString all = QStringLiteral("SELECT COUNT(*) FROM AZICards A JOIN Cards C ON (PCard=ID) WHERE PAZone=?");
    if (ofOneFirm)
        return all + QStringLiteral(" and PFirm=?");
    return all + QStringLiteral(" and (PFirm=0 or NOT EXISTS (SELECT * FROM AZLimits L "
                                "WHERE (L.PAZone=A.PAZone)and((L.PFirm=C.PFirm))))");
}

inline QString GuardZoneDevices() { return QStringLiteral("SELECT * FROM GZDEVS"); }

// The guard zones of a device (PGZONE, NAME).
inline QString ZonesOfDevice()
{
    return QStringLiteral("SELECT PGZONE, NAME FROM GZDEVS JOIN GZONES ON (PGZONE=ID) WHERE PDEVICE=?");
}

inline QString DevicesOfZone() { return QStringLiteral("SELECT PDEVICE FROM GZDEVS WHERE PGZONE=?"); }

inline QString GuardLevelDevices() { return QStringLiteral("SELECT * FROM GLDEVS ORDER BY PGLEVEL, PDEVICE, PGZONE"); }

} // namespace ZoneSql
