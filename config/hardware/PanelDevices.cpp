/*
 * Works out which devices and links a new panel of a model starts with, without touching the
 * database. PanelDevicePlan sends access models to accessPanelPlan, which goes reader by reader: a
 * function for the model family adds outputs, inputs and buttons and notes their indexes in
 * TRemembered, then the reader is added and linked to them. Other models get plain numbered runs
 * of devices. DeviceTimesOfModel separately converts seconds into the model's time units.
 */
#include "PanelDevices.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"
#include "HardwareKinds.h"

#include <cmath>

namespace {

constexpr int modeOut = 2, modeSensor = 8, modeButton = 9;
// Marks a device that the model does not have; link() skips it, so the reader code can ask for
// each link without testing the model.
constexpr int none = -1;

QString kindName(int dtype)
{
    return GetDeviceTypeName(CommonLibID(), dtype);
}

// The plan as it grows, with the devices remembered for the reader's links.
class TPlanBuilder
{
public:
    // The index returned is what links refer to. It stays valid because devices are only ever
    // appended.
    int add(const QString &name, int dtype, int addr)
    {
        plan.append({name, dtype, addr, 0, {}});
        return int(plan.size()) - 1;
    }
    void link(int from, int to, int mode)
    {
        if (from != none && to != none)
            plan[from].links.append({to, mode});
    }
    QList<TPlannedDevice> plan;
};

// Plan indexes, not ports. One object serves all readers of a panel, so a value that a pass does
// not overwrite is still there for the next reader.
struct TRemembered
{
    int door = none, indicator = none, beeper = none, alarmOut = none, doorSensor = none, alarmSensor = none,
        button = none;
};

// GARDIX Q5 family and Q3(T) (model 4: one alarm output and sensor for all doors).
void q5Reader(TPlanBuilder &b, TRemembered &r, int ptype, int i, int nR, int nI)
{
    const bool q3 = ptype == 4;
    r.door = b.add(QStringLiteral("%1 двери %2").arg(kindName(dkOut)).arg(i + 1), dkOut, i);
    if (!q3) {
        r.indicator = b.add(QStringLiteral("Индикатор двери %1").arg(i + 1), dkOut, 2 * nR + i);
        r.alarmOut = b.add(QStringLiteral("%1 тревоги %2").arg(kindName(dkOut)).arg(i + 1), dkOut, nR + i);
    } else if (i == 0) {
        r.alarmOut = b.add(QStringLiteral("%1 тревоги").arg(kindName(dkOut)), dkOut, nR);
    }
    r.doorSensor = b.add(QStringLiteral("Датчик двери %1").arg(i + 1), dkIn, nI * i + 1);
    b.link(r.doorSensor, r.alarmOut, modeOut);
    // Model 4 makes its alarm sensor in the first pass only; the index stays remembered, so later
    // readers link to the same sensor.
    if (!q3 || i == 0) {
        r.alarmSensor = q3 ? b.add(QStringLiteral("Датчик тревоги"), dkIn, 2)
                           : b.add(QStringLiteral("Датчик тревоги %1").arg(i + 1), dkIn, nI * i + 2);
        b.link(r.alarmSensor, r.alarmOut, modeOut);
    }
    b.add(QStringLiteral("%1 %2").arg(kindName(dkButton)).arg(i + 1), dkButton, nI * i);
    // Keeps the later door sensors of model 4 from being linked to the alarm output of the first
    // pass; the other models set a new one each time.
    r.alarmOut = none;
}

// LORVANT K04 and K02.
void lorvantReader(TPlanBuilder &b, TRemembered &r, int ptype, int i, int nR, int nI)
{
    r.door = b.add(QStringLiteral("%1 двери %2").arg(kindName(dkOut)).arg(i + 1), dkOut, i);
    if (ptype == 24) {
        r.indicator = b.add(QStringLiteral("Индикатор двери %1").arg(i + 1), dkOut, 2 * nR + i);
    } else {
        // Indicator and beeper alternate after the door and alarm blocks: with nR = 2 the first
        // reader has 4 and 5, the second 6 and 7.
        r.indicator = b.add(QStringLiteral("Индикатор двери %1").arg(i + 1), dkOut, 2 * nR + 2 * i);
        r.beeper = b.add(QStringLiteral("Бипер двери %1").arg(i + 1), dkOut, 2 * nR + 2 * i + 1);
    }
    // The index is not remembered, so nothing links to this output.
    b.add(QStringLiteral("%1 тревоги %2").arg(kindName(dkOut)).arg(i + 1), dkOut, nR + i);
    // Ports count from 0 and names from 1: with nI = 4 the second reader has ports 4 to 7, named 5
    // to 8.
    for (int j = 0; j < nI; ++j) {
        const QString name = i == 0 && j == 0 ? QStringLiteral("Тампер")
                                              : QStringLiteral("%1 %2").arg(kindName(dkIn)).arg(nI * i + j + 1);
        b.add(name, dkIn, nI * i + j);
    }
}

// VM3100NET: its general inputs once, with the first reader; ports 3 and 4 carry the exit buttons.
void vm3100Reader(TPlanBuilder &b, TRemembered &r, int i, int nR, int nI)
{
    r.door = b.add(QStringLiteral("%1 двери %2").arg(kindName(dkOut)).arg(i + 1), dkOut, i);
    b.add(QStringLiteral("Индикатор двери %1").arg(i + 1), dkOut, nR + i);
    // The door inputs start right after the general ones, which run from 0 to nI inclusive. With
    // nR = 2 and nI = 8 the first reader gets 9 and 10, the second 11 and 12.
    r.doorSensor = b.add(QStringLiteral("Датчик двери %1").arg(i + 1), dkIn, nR * i + nI + 1);
    r.alarmSensor = b.add(QStringLiteral("Датчик тревоги %1").arg(i + 1), dkIn, nR * i + nI + 2);
    r.button = b.add(QStringLiteral("%1 %2").arg(kindName(dkButton)).arg(i + 1), dkButton, i + 3);
    if (i != 0)
        return;
    for (int j = 0; j <= nI; ++j)
        if (j != 3 && j != 4)
            b.add(QStringLiteral("%1 %2").arg(kindName(dkIn), GetIN_NAME(CommonLibID(), 30, j)), dkIn, j);
}

QList<TPlannedDevice> accessPanelPlan(int ptype, int keyFormat)
{
    const int app = CommonLibID();
    const int nR = GetN_READER(app, ptype), nI = GetN_IN(app, ptype);
    TPlanBuilder b;
    TRemembered r;
    for (int i = 0; i < nR; ++i) {
        if (ptype <= 5)
            q5Reader(b, r, ptype, i, nR, nI);
        else if (ptype == 20 || ptype == 24)
            lorvantReader(b, r, ptype, i, nR, nI);
        else if (ptype == 30)
            vm3100Reader(b, r, i, nR, nI);
        // Added after the devices it links to, so their indexes are known. A model that fits no
        // branch above gets its readers without links.
        const int reader = b.add(QStringLiteral("%1 %2").arg(kindName(dkReader)).arg(i + 1), dkReader, i);
        b.plan[reader].keyFormat = keyFormat;
        b.link(reader, r.door, modeOut);
        b.link(reader, r.indicator, modeOut);
        b.link(reader, r.beeper, modeOut);
        b.link(reader, r.doorSensor, modeSensor);
        b.link(reader, r.alarmSensor, modeSensor);
        b.link(reader, r.button, modeButton);
        if (ptype == 30)
            b.link(reader, reader, modeButton);
    }
    return b.plan;
}

// n devices of one kind at ports 0 .. n - 1, named after the kind.
void addNumbered(TPlanBuilder &b, int dtype, int n)
{
    // A count of 0 or less adds nothing.
    for (int k = 0; k < n; ++k)
        b.add(QStringLiteral("%1 %2").arg(kindName(dtype)).arg(k + 1), dtype, k);
}

} // namespace

// Each time is rounded to whole units and one is added. A unit of 2 s gives 5 / 2 = 2.5, rounded
// to 2, so 3, and 3 / 2 = 1.5, rounded to 2, so also 3. A unit of 0 or less would break the
// division and takes fixed values instead.
TDeviceTimes DeviceTimesOfModel(int ptype)
{
    const double q = GetTIMES(CommonLibID(), ptype);
    if (q <= 0)
        return {25, 15};
    // Halves go to the even neighbour, as the stored times always did.
    return {int(std::nearbyint(5 / q)) + 1, int(std::nearbyint(3 / q)) + 1};
}

QList<TPlannedDevice> PanelDevicePlan(int ptype, int keyFormat)
{
    if (IsAccessModel(ptype))
        return accessPanelPlan(ptype, keyFormat);
    const int app = CommonLibID();
    TPlanBuilder b;
    switch (ptype) {
    case 6: addNumbered(b, dkOut, GetN_OUT(app, 6) - 1); break; // the model's last output is not made
    case 8: case 9: case 14: case 15:
        // Each kind is numbered from 0 on its own, so both runs start at port 0.
        addNumbered(b, dkShleif, GetN_SHLEIF(app, ptype));
        addNumbered(b, dkOut, GetN_OUT(app, ptype));
        break;
    case 7: case 17: case 18: addNumbered(b, dkVideoCam, GetN_CAMS(app, ptype)); break;
    case 16: addNumbered(b, dkReader, GetN_READER(app, 16)); break;
    case 19: addNumbered(b, dkWeight, GetN_WEIGHTS(app, 19)); break;
    // A model not listed gets an empty plan, and AddPanel then writes the panel row alone.
    default: break;
    }
    return b.plan;
}
