// Modes of the panels of type 30, restarts of panels and controllers, and
// the portable reader's signal and battery.
#include "Gardix.h"

#include "Codecs.h"
#include "DeviceConstants.h"
#include "LibraryState.h"
#include "Requests.h"

namespace gardix {
using namespace gardix::device;

namespace {

constexpr uint8_t ModePanelType = 30;
constexpr int RestartWaitMs = 100;
constexpr int SlowRestartWaitMs = 1000;
constexpr int SuspectLowMv = 1, SuspectHighMv = 499; // readings that may be no measurement

// A mode change on a panel of type 30; other panels have no modes and
// take the change as done (or fail with their panel-type query).
int32_t modeChange(PDA da, const ExchangeRequest &request)
{
    if (!da || !learnPanelType(da))
        return 0;
    if (sharedPanelType() != ModePanelType)
        return -1;
    return exchange(request) ? -1 : 0;
}

int32_t modeChangeGuarded(PDA da, uint8_t command, const GuardCode &guard)
{
    return guarded([&] { return modeChange(da, guardedRequest(da, command, command, guard, StandardTimeOut, StandardTries, false)); });
}

// The reader's memory address whose read gives the signal of `mode`.
bool signalAddress(int32_t mode, uint16_t &address)
{
    switch (mode) {
    case 0: address = ReaderSignal; return true;
    case 1: address = ReaderIdentity; return true;
    case 2:
    case 3: address = ReaderBattery; return true;
    case 4:
    case 5: address = ReaderCurrentKey; return true;
    default: return false;
    }
}

} // namespace
} // namespace gardix

using namespace gardix;

extern "C" {

int32_t SetAdminMode(PDA DA) { return modeChangeGuarded(DA, device::CmdAdminMode, device::AdminModeGuard); }

int32_t SetServiceMode(PDA DA) { return modeChangeGuarded(DA, device::CmdServiceMode, device::ServiceModeGuard); }

int32_t SetWorkMode(PDA DA)
{
    return guarded([&] {
        return modeChange(DA, makeRequest(DA, device::ShortFrame, device::CmdWorkMode, device::CmdWorkMode,
                                          StandardTimeOut, StandardTries, false));
    });
}

int32_t SoftReset(PDA DA)
{
    return guarded([&] {
        if (!DA)
            return 0;
        if (DA->DA == 0) {
            // The controller's line restart: it answers, if at all, as it goes down.
            if (library().connectionType != ConnSerialSecond)
                return 0;
            readData(guardedRequest(DA, device::CmdLineRestart, 0, device::LineRestartGuard, ShortTimeOut, 1, true));
            waitWithCallback(DA, RestartWaitMs);
            return -1;
        }
        int32_t result = modeChangeGuarded(DA, device::CmdPanelRestart, device::PanelRestartGuard);
        if (result && sharedPanelType() == ModePanelType)
            waitWithCallback(DA, RestartWaitMs);
        return result;
    });
}

int32_t HardReset(PDA DA)
{
    return guarded([&] {
        if (!DA || !learnPanelType(DA))
            return 0;
        uint8_t type = sharedPanelType();
        if (type >= 6 && type != ModePanelType)
            return -1;
        if (!exchange(makeRequest(DA, device::ShortFrame, device::CmdHardReset, device::CmdHardReset, StandardTimeOut,
                                  StandardTries, false)))
            return 0;
        waitWithCallback(DA, type == 4 || type == ModePanelType ? RestartWaitMs : SlowRestartWaitMs);
        return -1;
    });
}

int32_t BeepBlink(PDA DA, int32_t Mode)
{
    return guarded([&] {
        uint16_t address = 0;
        if (!DA || library().connectionType != ConnReader || !signalAddress(Mode, address))
            return 0;
        uint8_t memory[8];
        return readerRead(DA, address, 0, StandardTimeOut, StandardTries, false, memory) ? -1 : 0;
    });
}

// A reading below half a volt is more likely a reader that did not measure
// than a flat battery: the reader must then still answer.
int32_t GetBattery(PDA DA, int32_t *Level)
{
    return guarded([&] {
        if (!DA || !Level || !learnPanelType(DA) || sharedPanelType() != device::ReaderPanelType)
            return 0;
        uint8_t memory[8];
        if (!readerRead(DA, device::ReaderBattery, device::CmdReaderRead, StandardTimeOut, StandardTries, false, memory))
            return 0;
        *Level = batteryMillivolts(memory[0]);
        if (*Level >= SuspectLowMv && *Level <= SuspectHighMv)
            return TestCom(DA);
        return -1;
    });
}

} // extern "C"
