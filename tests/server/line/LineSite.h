#pragma once
// A site for the line's tests: controller 1 over TCP at the emulator, one
// panel of type 0 at address 1 with a reader into zone "Hall", and one key
// (code 4660, stored with its top bit inverted) of a card that may pass everywhere.
#include "CommonKeys.h"
#include "CommonTime.h"
#include "TemplateDatabase.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <string>

// 127.0.0.1 as the configuration packs it (first part in the lowest byte).
inline constexpr int LoopbackAddress = 127 | 1 << 24;
inline constexpr int KnownKey = 4660;

inline void SeedLineSite(TemplateDatabase &db, int emulatorPort, int monitorPort, int tickMs = 50)
{
    db.run({
        QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR6, PAR7, PAR9, PAR11) "
                       "VALUES (1, 'Main', 2, %1, 1000, %2, 0, %3, %4)")
            .arg(tickMs)
            .arg(LoopbackAddress)
            .arg(emulatorPort)
            .arg(monitorPort),
        // Over TCP a panel is reached at the controller's address on its own port (PAR9).
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                       "VALUES (10, 1, 'Entrance', 0, 1, 0, %1)")
            .arg(emulatorPort),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (100, 10, 'Door 1', 1, 0)"),
        QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (1, 'Hall')"),
        QStringLiteral("INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (100, 1)"),
        QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                       "VALUES (1, 17, 'Petrova', 'Anna', 'Sergeevna', 0, 0, 0, 0, 0)"),
        QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, %1, 'Blue tag')").arg(StoredKeyCode(KnownKey)),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PAR1, APB) VALUES (1, 1, 0, 0, 1, 'F')"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 1, %1, 0)").arg(StoredKeyCode(KnownKey)),
    });
}

// An event record of a type-0 panel: the moment (month, day and time), the
// code (0 granted, 5 refused, 8 unknown key), the reader and the key's cell
// in the panel, as hex.
inline std::string OlderEvent(const QDateTime &moment, int code, int reader, int keyCell)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    const uint32_t t = uint32_t(((date.month() - 1) * 31 + date.day() - 1) * 86400 + time.hour() * 3600
                                + time.minute() * 60 + time.second());
    const uint8_t bytes[10] = {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16),
                               uint8_t((t >> 24 & 1) | (reader & 3) << 1 | code << 4), uint8_t(keyCell),
                               uint8_t(keyCell >> 8), 0, 0, 0, 0};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex().toUpper().toStdString();
}

// An input of a type-0 panel that went active (code 15, then 0x0A and the input).
inline std::string OlderInputEvent(const QDateTime &moment, int input)
{
    return OlderEvent(moment, 15, 0, 0x0A | input << 8);
}
