#pragma once
// The site of the event-road benchmarks: one controller whose panels (with a
// door each in one access zone) are the controller emulator's on TCP, and
// the measures the benchmarks print.
#include "FBDatabase.h"

#include <QString>

#include <vector>

// The controller's polling interval.
constexpr int RoadTickMs = 20;

void SeedRoadSite(FBDatabase &db, int panels, int emulatorPort, int monitorPort);
// A new database at path with the site; its connection parameters (SYSDBA).
FBConnectParams CreateRoadDatabase(const QString &path, int panels, int emulatorPort, int monitorPort);
// A port free for a monitor socket: taken, read and let go.
quint16 FreePort();

// The value below which the fraction p of the values lie.
double Percentile(std::vector<qint64> values, double p);
// Events per second over the span of the stamps (microseconds).
double Rate(std::vector<qint64> stamps);
// The steady clock, shared by the processes of this machine, in microseconds.
qint64 SteadyNowUs();
