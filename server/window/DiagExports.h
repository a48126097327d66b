#pragma once
// The face of the diagnostics library: six C exports bound by name at run
// time, texts as zero-terminated Windows-1251 bytes, results -1 (done) or 0.
#include <cstdint>

// The library's questions to the host: Wnd 0, lpInfo the argument
// (pointer-sized: some requests pass a pointer), lParam the request letter,
// lpData the value given to ShowDiag.
using TDiagCallBack = intptr_t (*)(void *wnd, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData);

// Which time-out chart a value goes to.
enum TTOType : uint8_t { toCOM = 0, toPostEvent = 1 };

extern "C" {
using TShowDiag = int32_t (*)(void *hApp, void *hIcon, const char *rKey, const char *title, int32_t controller,
                              int32_t controllerType, TDiagCallBack callBack, intptr_t callBackInfo);
using TCloseDiag = int32_t (*)();
using TUpdateDiag = int32_t (*)(int32_t controller, int32_t controllerType);
using TAddHardInfo = int32_t (*)(int32_t da, int32_t nOk, int32_t nErr, const char *devName);
using TAddTimeOutInfo = int32_t (*)(uint8_t da, int32_t timeOut);
using TStatusInfo = int32_t (*)(const char *s);
}
