/*
 * Fills a test database with one batch of rows, which the fixtures run before they load a model
 * from it. Rows refer to each other by fixed IDs, with controllers, panels and devices in separate
 * number ranges, and a row comes after those it refers to. Tests name these IDs, addresses and
 * ports directly, and one compares a full dump of the loaded site with a stored text, so a changed
 * row must be followed there too.
 */
#pragma once
// A small site for the server's tests: controller 1 over TCP with a panel on
// each of two segments, each with a guard child, devices, an access zone, a
// guard zone and level; an operator (user 1) who may command objects and a
// guest (user 2) who may not.
#include "CommonBridge.h"
#include "CommonRights.h"
#include "TemplateDatabase.h"

#include <QStringList>

// The monitor port lands in PAR11 of controller 1; with the default it is 0.
inline void SeedSite(TemplateDatabase &db, int monitorPort = 0)
{
    // Looked up by name, so the rights texts below follow the library's numbering. The two right
    // types differ only in the last number of their entry, 2 for operators and 1 for guests.
    const int commands = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_VISTOR_COMMANDS"));
    // PAR3 of a panel has two uses: 0 or a negative number gives the segment, a positive one the
    // ID of the parent panel. Warehouse with -1 and address 3 gets index 128 + 3 = 131, while the
    // guards 12 and 13 hang under 10 and 11. Panel 15 and its device 106 belong to controller 2,
    // so lookups in the tree of controller 1 must miss them. The access zone is entered at device
    // 100 and left at 105, which lie on different panels.
    db.run({
        QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
        QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Operators', ' %1/0/2 ')").arg(commands),
        QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Guests', ' %1/0/1 ')").arg(commands),
        QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'operator', 1)"),
        QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'guest', 2)"),
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR7, PAR8, PAR11) VALUES (1, 'Main', 2, 5101, 5102, %1)")
            .arg(monitorPort),
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Other', 2)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (10, 1, 'Entrance', 20, 1, 0)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (11, 1, 'Warehouse', 20, 3, -1)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (12, 1, 'Guard A', 8, 1, 10)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (13, 1, 'Guard B', 33, 1, 11)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1) VALUES (14, 1, 'Switched off', 20, 5, 1)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (15, 2, 'Elsewhere', 20, 1)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (100, 10, 'Door 1', 1, 0)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR30) VALUES (101, 10, 'Lock 1', 3, 2, 5)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (102, 12, 'Window', 5, 3)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (103, 13, 'Keypad', 6, 0)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (104, 13, 'Siren', 3, 1)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (105, 11, 'Door 2', 1, 1)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (106, 15, 'Far door', 1, 0)"),
        QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (1, 'Hall')"),
        QStringLiteral("INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (100, 1)"),
        QStringLiteral("INSERT INTO AZODEVS (PDEVICE, PAZONE) VALUES (105, 1)"),
        QStringLiteral("INSERT INTO GZONES (ID, NAME) VALUES (1, 'Store')"),
        QStringLiteral("INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (102, 1)"),
        QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (1, 'Guards')"),
        QStringLiteral("INSERT INTO GLDEVS (PGLEVEL, PDEVICE, PGZONE, PAR1, PAR2) VALUES (1, 100, 1, 2, 7)"),
        QStringLiteral("INSERT INTO AGROUPS (ID, NAME) VALUES (1, 'All doors')"),
        QStringLiteral("INSERT INTO AGZONES (PAGROUP, PAZONE) VALUES (1, 1)"),
        QStringLiteral("INSERT INTO GGROUPS (ID, NAME) VALUES (1, 'All stores')"),
        QStringLiteral("INSERT INTO GGZONES (PGGROUP, PGZONE) VALUES (1, 1)"),
        QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (100, 101, 0, 1)"),
    });
}
