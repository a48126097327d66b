#pragma once
#include <QList>
#include <QString>

// The devices and device links that a new panel gets, so that a fresh panel
// works as its firmware expects without further setup. Built from the
// model's capacities (Common library) alone; written by THardwareWriter.

// A link from a device of the plan to another of it (PCDEVS, kind 0).
struct TPlannedLink
{
    int target; // index in the plan
    int mode;
};

struct TPlannedDevice
{
    QString name;
    int dtype = 0;
    int addr = 0;
    int keyFormat = 0; // PAR3 of readers
    QList<TPlannedLink> links;
};

// PAR21 (shunting, 5 s) and PAR30 (pulse, 3 s) of the model's devices, in
// the model's time quanta.
struct TDeviceTimes
{
    int par21;
    int par30;
};
TDeviceTimes DeviceTimesOfModel(int ptype);

// The devices of a new panel of the model, in the order they are made; the
// readers take the system's key format.
QList<TPlannedDevice> PanelDevicePlan(int ptype, int keyFormat);
