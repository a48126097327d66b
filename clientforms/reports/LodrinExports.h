#pragma once
// The exports of the report library Lodrin (libLodrin.so) as the report
// tools bind them at run time by name. Texts are zero-terminated
// Windows-1251. Wnd is the owner window (a QWidget * of the calling
// process, or none) and Icon the program's icon (a const QIcon *, or none).
#include "Zentor.h"

#include <stdint.h>

extern "C" {

// Preview, print or design of a report: with no file name a report of the
// host's grid, else the template file. -1 done, 0 failed.
typedef int32_t (*TLodrinReport)(void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                                 TCallBack CallBack, intptr_t CallBackInfo);
// Frees a report window still open. -1 done, 0 failed.
typedef int32_t (*TLodrinClose)();
// A template's name, description or picture file: text owned by the library
// (up to 4096 characters), valid until its next call.
typedef const char *(*TLodrinText)(const char *RKey, const char *Title, const char *FileName);
// Card layouts (Print non-zero prints) and the work-time sheets (Mode 0
// preview, 1 print, 2 export). The sheets' callback answers day numbers
// (days since 0001-01-01 counted from 1) for "[", "]" and the argument of
// "w", and hands the card file's report tables ("R", "r", "D", "W", "F",
// "G") as a TVarData of type varString holding a data packet (DataPacket.h),
// or varNull for a table the card file does not have.
typedef int32_t (*TLodrinMode)(void *Wnd, void *Icon, const char *RKey, const char *Title, int32_t Mode,
                               TCallBack CallBack, intptr_t CallBackInfo);
}
