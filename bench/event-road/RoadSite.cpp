/*
 * Builds the database that the event-road benchmarks run on and does the arithmetic for their
 * figures. CreateRoadDatabase makes the schema, has SeedRoadSite fill it over the same attachment,
 * then detaches and hands back the parameters for the caller to attach with. The ports are written
 * into the rows, so both must be known before seeding.
 */
#include "RoadSite.h"

#include "FBStatement.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"

#include <QTcpServer>

#include <algorithm>
#include <chrono>

namespace {

// Shift binds tighter than or: 127 + 16777216 = 16777343, whose bytes in little-endian memory are
// 127, 0, 0, 1.
constexpr int Loopback = 127 | 1 << 24;

} // namespace

void SeedRoadSite(FBDatabase &db, int panels, int emulatorPort, int monitorPort)
{
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"));
    transaction.executeImmediate(
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR6, PAR7, PAR9, PAR11) "
                       "VALUES (1, 'Main', 2, %1, %2, 0, %3, %4)")
            .arg(RoadTickMs)
            .arg(Loopback)
            .arg(emulatorPort)
            .arg(monitorPort));
    transaction.executeImmediate(QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (1, 'Hall')"));
    // Panel 3 gets ID 13 and address 3, its door ID 103; the emulator's panels are numbered from 1
    // likewise.
    for (int p = 1; p <= panels; ++p) {
        transaction.executeImmediate(QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                                                    "VALUES (%1, 1, 'Panel %2', 0, %2, 0, %3)")
                                         .arg(10 + p)
                                         .arg(p)
                                         .arg(emulatorPort));
        transaction.executeImmediate(QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) "
                                                    "VALUES (%1, %2, 'Door %3', 1, 0)")
                                         .arg(100 + p)
                                         .arg(10 + p)
                                         .arg(p));
        transaction.executeImmediate(QStringLiteral("INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (%1, 1)").arg(100 + p));
    }
    transaction.commit();
}

// A port free for a monitor socket: taken, read and let go.
quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe's destructor releases the port on return.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

FBConnectParams CreateRoadDatabase(const QString &path, int panels, int emulatorPort, int monitorPort)
{
    FBConnectParams params;
    params.path = path;
    params.user = QStringLiteral("SYSDBA");
    FBDatabase db;
    CreateGardixDatabase(db, params);
    SeedRoadSite(db, panels, emulatorPort, monitorPort);
    db.detach();
    return params;
}

double Percentile(std::vector<qint64> values, double p)
{
    // Without this, size() - 1 would wrap around.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, not interpolated: for 300 values and p 0.99, 296.51 truncates to index 296.
    return double(values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))]);
}

// Events per second over the span of the stamps.
double Rate(std::vector<qint64> stamps)
{
    if (stamps.size() < 2)
        return 0.0;
    std::sort(stamps.begin(), stamps.end());
    // n stamps bound n - 1 intervals: 3 stamps over 100000 us give 20 a second. Equal stamps count
    // as 1 us apart, avoiding division by zero.
    return double(stamps.size() - 1) * 1e6 / double(std::max<qint64>(1, stamps.back() - stamps.front()));
}

qint64 SteadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
