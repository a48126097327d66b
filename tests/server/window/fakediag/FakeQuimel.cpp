// A stand-in for the diagnostics library, built as libQuimel.so in a folder
// of its own: it answers the six exports, writes each call into a log, and
// lets a test ask the host's callback a question as the window would.
#include "DiagExports.h"

#include <cstdio>
#include <string>

namespace {

std::string callLog;
TDiagCallBack hostCallBack = nullptr;
intptr_t hostInfo = 0;

void note(const std::string &line) { callLog += line + '\n'; }

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ShowDiag(void *hApp, void *hIcon, const char *rKey,
                                                        const char *title, int32_t controller,
                                                        int32_t controllerType, TDiagCallBack callBack,
                                                        intptr_t callBackInfo)
{
    hostCallBack = callBack;
    hostInfo = callBackInfo;
    note("ShowDiag " + std::string(hApp ? "owner" : "none") + ' ' + (hIcon ? "icon" : "noicon") + ' ' + rKey + ' '
         + title + ' ' + std::to_string(controller) + ' ' + std::to_string(controllerType));
    return -1;
}

__attribute__((visibility("default"))) int32_t CloseDiag()
{
    hostCallBack = nullptr;
    note("CloseDiag");
    return -1;
}

__attribute__((visibility("default"))) int32_t UpdateDiag(int32_t controller, int32_t controllerType)
{
    note("UpdateDiag " + std::to_string(controller) + ' ' + std::to_string(controllerType));
    return -1;
}

__attribute__((visibility("default"))) int32_t AddHardInfo(int32_t da, int32_t nOk, int32_t nErr,
                                                           const char *devName)
{
    note("AddHardInfo " + std::to_string(da) + ' ' + std::to_string(nOk) + ' ' + std::to_string(nErr) + ' '
         + devName);
    return -1;
}

__attribute__((visibility("default"))) int32_t AddTimeOutInfo(uint8_t da, int32_t timeOut)
{
    note("AddTimeOutInfo " + std::to_string(da) + ' ' + std::to_string(timeOut));
    return -1;
}

__attribute__((visibility("default"))) int32_t StatusInfo(const char *s)
{
    note(std::string("StatusInfo ") + s);
    return -1;
}

// The test's side: the calls so far (emptied by the read), and a question to the host.
__attribute__((visibility("default"))) const char *FakeDiagTakeLog()
{
    static std::string taken;
    taken.swap(callLog);
    callLog.clear();
    return taken.c_str();
}

__attribute__((visibility("default"))) intptr_t FakeDiagAsk(char letter, uintptr_t lpInfo)
{
    return hostCallBack ? hostCallBack(nullptr, lpInfo, letter, hostInfo) : 0;
}
}
