#pragma once
// The panels (PANELS), their devices (PDEVICES) and the devices' links to
// one another (PCDEVS, PCCDEVS).

#include <QString>

namespace PanelSql {

enum class PanelLevel { Parents, Children };

// The panels of one controller (parameter), parents (PAR3 <= 0) or the
// children that name them; onlyServed keeps panels with an address that are
// not switched off.
inline QString ControllerPanels(PanelLevel level, bool onlyServed)
{
    return QStringLiteral("SELECT * FROM PANELS WHERE PCONTROLLER = ? AND %1%2 ORDER BY ID")
        .arg(level == PanelLevel::Parents ? QStringLiteral("PAR3 <= 0") : QStringLiteral("PAR3 > 0"),
             onlyServed ? QStringLiteral(" AND ADDR > 0 AND PAR1 = 0") : QString());
}

// Every panel of one controller (parameter), served or not: ID, NAME, ADDR,
// PAR1 (switched off), PAR3 (the panel it hangs under).
inline QString AllControllerPanels()
{
    return QStringLiteral("SELECT ID, NAME, ADDR, PAR1, PAR3 FROM PANELS WHERE PCONTROLLER = ? ORDER BY ADDR, ID");
}

// The controller of a device's panel (PCONTROLLER; child panels name it too): device ID.
inline QString DeviceController()
{
    return QStringLiteral("SELECT P.PCONTROLLER FROM PDEVICES D JOIN PANELS P ON P.ID = D.PPANEL WHERE D.ID = ?");
}

// PTYPE, ID.
inline QString SetPanelType() { return QStringLiteral("UPDATE PANELS SET PTYPE = ? WHERE ID = ?"); }

// The portable reader's reading interval: PAR2, ID.
inline QString SetReadInterval() { return QStringLiteral("UPDATE PANELS SET PAR2 = ? WHERE ID = ?"); }

// A portable reader of the line: ID, PCONTROLLER, NAME, PTYPE, PAR2
// (reading interval), PAR11 and PAR12 (serial number); the others fixed.
inline QString InsertPortableReader()
{
    return QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR2, PAR3, PAR4, PAR5, "
                          "PAR6, PAR7, PAR8, PAR9, PAR10, PAR11, PAR12, PAR13) "
                          "VALUES (?, ?, ?, ?, 1, 0, ?, 0, 0, 0, 0, 0, 1, 0, 0, ?, ?, 1)");
}

// Served portable readers by serial number (PAR11, PAR12).
inline QString ReadersWithSerial()
{
    return QStringLiteral("SELECT * FROM PANELS WHERE ADDR > 0 AND PAR1 = 0 AND PAR11 = ? AND PAR12 = ? ORDER BY ID");
}

inline QString ReaderPanel()
{
    return QStringLiteral("SELECT ID, NAME, PAR2, PAR11, PAR12 FROM PANELS WHERE ID = ? AND ID > 0");
}

inline QString AllDevices() { return QStringLiteral("SELECT * FROM PDEVICES ORDER BY ID"); }

inline QString DeviceMode() { return QStringLiteral("SELECT PAR4 FROM PDEVICES WHERE ID = ?"); }

inline QString DeviceLinks() { return QStringLiteral("SELECT * FROM PCDEVS"); }

inline QString DeviceConfirmations() { return QStringLiteral("SELECT * FROM PCCDEVS"); }

} // namespace PanelSql
