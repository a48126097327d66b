/*
 * Checks the devices, ports and links that PanelDevicePlan lays out for a panel model, and the
 * times that DeviceTimesOfModel gives. Plans are turned into lines of text by the describe
 * helpers, so a whole door can be compared at once, order included. A plan is a flat list in which
 * links point to other devices by index, so the order of devices matters to the links as well.
 * Expected names are built from the library's own kind names through kind(), while the other words
 * are written out.
 */
#include "CommonBridge.h"
#include "CommonNames.h"
#include "HardwareKinds.h"
#include "PanelDevices.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A device as "name kind@port", its links as "-> name mode".
QString describe(const QList<TPlannedDevice> &plan, const TPlannedDevice &device)
{
    QString text = QStringLiteral("%1 %2@%3").arg(device.name).arg(device.dtype).arg(device.addr);
    // A link's target is an index into the plan, which is why the whole plan is passed along with
    // the device.
    for (const TPlannedLink &link : device.links)
        text += QStringLiteral(" -> %1 %2").arg(plan[link.target].name).arg(link.mode);
    return text;
}

QStringList describe(const QList<TPlannedDevice> &plan)
{
    QStringList lines;
    for (const TPlannedDevice &device : plan)
        lines << describe(plan, device);
    return lines;
}

// The library's name for a device kind, so the expected lines follow its wording.
QString kind(int dtype)
{
    return GetDeviceTypeName(CommonLibID(), dtype);
}

} // namespace

TEST(PanelDevices, Q5SecondReaderGetsItsDoorWithLinks)
{
    const QList<TPlannedDevice> plan = PanelDevicePlan(0, 3);
    const QStringList lines = describe(plan);
    // Four doors of seven devices each, so the second door takes indexes 7 to 13 and its reader,
    // the last of the seven, is plan[13].
    ASSERT_EQ(lines.size(), 4 * 7);
    const QString out = kind(dkOut), button = kind(dkButton), reader = kind(dkReader);
    // The door's outputs lie four ports apart, at 1, 5 and 9. Links to outputs have mode 2 and
    // links to sensors mode 8.
    const QStringList second = {
        QStringLiteral("%1 двери 2 3@1").arg(out),
        QStringLiteral("Индикатор двери 2 3@9"),
        QStringLiteral("%1 тревоги 2 3@5").arg(out),
        QStringLiteral("Датчик двери 2 2@5 -> %1 тревоги 2 2").arg(out),
        QStringLiteral("Датчик тревоги 2 2@6 -> %1 тревоги 2 2").arg(out),
        QStringLiteral("%1 2 4@4").arg(button),
        QStringLiteral("%1 2 1@1 -> %2 двери 2 2 -> Индикатор двери 2 2 -> Датчик двери 2 8 -> Датчик тревоги 2 8")
            .arg(reader, out),
    };
    EXPECT_EQ(lines.mid(7, 7), second);
    EXPECT_EQ(plan[13].keyFormat, 3) << "readers take the system's key format";
}

TEST(PanelDevices, Q3SharesOneAlarmOutputAndSensor)
{
    const QList<TPlannedDevice> plan = PanelDevicePlan(4, 0);
    const QString out = kind(dkOut), button = kind(dkButton), reader = kind(dkReader);
    // The first door makes six devices and the second four: it gets no alarm output or alarm
    // sensor of its own. The shared ones have no door number in their names, the second reader
    // links to the same alarm sensor, and the second door's sensor has no link.
    const QStringList expected = {
        QStringLiteral("%1 двери 1 3@0").arg(out),
        QStringLiteral("%1 тревоги 3@2").arg(out),
        QStringLiteral("Датчик двери 1 2@1 -> %1 тревоги 2").arg(out),
        QStringLiteral("Датчик тревоги 2@2 -> %1 тревоги 2").arg(out),
        QStringLiteral("%1 1 4@0").arg(button),
        QStringLiteral("%1 1 1@0 -> %2 двери 1 2 -> Датчик двери 1 8 -> Датчик тревоги 8").arg(reader, out),
        QStringLiteral("%1 двери 2 3@1").arg(out),
        QStringLiteral("Датчик двери 2 2@5"),
        QStringLiteral("%1 2 4@4").arg(button),
        QStringLiteral("%1 2 1@1 -> %2 двери 2 2 -> Датчик двери 2 8 -> Датчик тревоги 8").arg(reader, out),
    };
    EXPECT_EQ(describe(plan), expected);
}

TEST(PanelDevices, LorvantNamesTheTamperAndPutsBeepersAfterIndicators)
{
    const QList<TPlannedDevice> plan = PanelDevicePlan(20, 0);
    const QStringList lines = describe(plan);
    const QString out = kind(dkOut), in = kind(dkIn), reader = kind(dkReader);
    // The first input port goes to the tamper, so the general inputs are numbered from 2 at port
    // 1. The first door's nine devices end with its reader, and index 9 starts the next door.
    EXPECT_EQ(lines.mid(0, 9), (QStringList{
                                   QStringLiteral("%1 двери 1 3@0").arg(out),
                                   QStringLiteral("Индикатор двери 1 3@8"),
                                   QStringLiteral("Бипер двери 1 3@9"),
                                   QStringLiteral("%1 тревоги 1 3@4").arg(out),
                                   QStringLiteral("Тампер 2@0"),
                                   QStringLiteral("%1 2 2@1").arg(in),
                                   QStringLiteral("%1 3 2@2").arg(in),
                                   QStringLiteral("%1 4 2@3").arg(in),
                                   QStringLiteral("%1 1 1@0 -> %2 двери 1 2 -> Индикатор двери 1 2 -> Бипер двери 1 2")
                                       .arg(reader, out),
                               }));
    EXPECT_EQ(lines[9], QStringLiteral("%1 двери 2 3@1").arg(out));
    // Indicator and beeper take ports in pairs from 8: door 1 has 8 and 9, so door 2 starts at 10.
    EXPECT_EQ(lines[10], QStringLiteral("Индикатор двери 2 3@10"));
    // K02 has no beepers: readers link to door and indicator only.
    for (const TPlannedDevice &device : PanelDevicePlan(24, 0)) {
        EXPECT_FALSE(device.name.startsWith(QStringLiteral("Бипер")));
        if (device.dtype == dkReader) {
            EXPECT_EQ(device.links.size(), 2);
        }
    }
}

TEST(PanelDevices, Vm3100MakesItsGeneralInputsOnceWithoutTheButtonPorts)
{
    const QList<TPlannedDevice> plan = PanelDevicePlan(30, 1);
    QList<int> inputs;
    // Door and alarm sensors are inputs of the same kind, so the name is what separates them from
    // the general inputs.
    for (const TPlannedDevice &device : plan)
        if (device.dtype == dkIn && !device.name.startsWith(QStringLiteral("Датчик")))
            inputs << device.addr;
    EXPECT_EQ(inputs, (QList<int>{0, 1, 2}));
    const QStringList lines = describe(plan);
    const QString out = kind(dkOut), button = kind(dkButton), reader = kind(dkReader);
    EXPECT_TRUE(lines.contains(QStringLiteral("Датчик двери 2 2@7")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Датчик тревоги 2 2@8")));
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 2 4@4").arg(button)));
    // On this model the reader has two more links, both with mode 9: one to the door's button and
    // one to itself.
    EXPECT_EQ(lines.last(), QStringLiteral("%1 2 1@1 -> %2 двери 2 2 -> Датчик двери 2 8 -> Датчик тревоги 2 8 -> %3 "
                                           "2 9 -> %1 2 9")
                                .arg(reader, out, button));
}

TEST(PanelDevices, OtherModelsGetTheirCountsOfOneKind)
{
    struct Case
    {
        int ptype, dtype, count;
    };
    // Model, kind and count. These plans hold one kind with ports counted from 0 and no links; the
    // last case is a model that gets no devices at all.
    const Case cases[] = {{6, dkOut, 15}, {7, dkVideoCam, 16}, {17, dkVideoCam, 1}, {16, dkReader, 1},
                          {19, dkWeight, 2}, {10, dkReader, 2}, {11, 0, 0}};
    for (const Case &c : cases) {
        const QList<TPlannedDevice> plan = PanelDevicePlan(c.ptype, 0);
        EXPECT_EQ(plan.size(), c.count) << c.ptype;
        for (int i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].dtype, c.dtype);
            EXPECT_EQ(plan[i].addr, i);
            EXPECT_TRUE(plan[i].links.isEmpty());
        }
    }
    // A guard panel: its loops, then its outputs, each counted from port 0.
    const QList<TPlannedDevice> guard = PanelDevicePlan(8, 0);
    // Twelve loops fill indexes 0 to 11, so index 12 is the first output, and its port starts
    // again at 0.
    ASSERT_EQ(guard.size(), 12 + 4);
    EXPECT_EQ(guard[11].dtype, dkShleif);
    EXPECT_EQ(guard[12].dtype, dkOut);
    EXPECT_EQ(guard[12].addr, 0);
}

TEST(PanelDevices, TimesAreFiveAndThreeSecondsInTheModelsQuanta)
{
    // The values are the time in quanta plus one: 5 s at 0.2 s is 25, stored as 26, and 3 s is 15,
    // stored as 16. At 1 s, 5 s gives 6. The 31 for model 20 is 3 s in quanta of 0.1 s, plus one.
    EXPECT_EQ(DeviceTimesOfModel(0).par21, 26); // 0.2 s quanta
    EXPECT_EQ(DeviceTimesOfModel(0).par30, 16);
    EXPECT_EQ(DeviceTimesOfModel(30).par21, 6); // 1 s quanta
    EXPECT_EQ(DeviceTimesOfModel(20).par30, 31);
}
