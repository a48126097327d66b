#pragma once
// The export library Zentor (libZentor.so), loaded by the report tools at run
// time by file name. One export, ExportReport, writes what a host's data grid
// shows to a spreadsheet file, pulling columns and rows through the host's
// callback. Every text that crosses this boundary (arguments, answers, texts
// sent to the host) is zero-terminated Windows-1251.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The host callback, the same shape as the report library's: called as
// (nullptr, argument, request letter, the CallBackInfo given to the export).
// The argument is a column index, a number or a pointer to a text.
typedef intptr_t (*TCallBack)(void *Wnd, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData);

// Type codes of TVarData, those of OLE variants.
enum {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6, // VCurrency: the amount times 10000
    varDate = 7,     // VDate: days since 30.12.1899, the time of day as the fraction
    varBoolean = 11, // VBoolean: 0 false, anything else true
    varDuration = 14, // VDate holds a length of time (the host's "Nч. MMм." texts)
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 0x100 // VString: zero-terminated Windows-1251 text
};

// The typed value a host answers to "V": a pointer to one of these, owned by
// the host and valid until its next answer.
typedef struct TVarData {
    uint16_t VType;
    uint16_t Reserved1, Reserved2, Reserved3;
    union {
        int16_t VSmallInt;
        int32_t VInteger;
        float VSingle;
        double VDouble;
        int64_t VCurrency;
        double VDate;
        uint16_t VBoolean;
        int8_t VShortInt;
        uint8_t VByte;
        uint16_t VWord;
        uint32_t VLongWord;
        int64_t VInt64;
        uint64_t VUInt64;
        const char *VString;
    };
} TVarData;

// The picture a grid host answers to "B" for a cell that shows one (a
// photograph): an encoded image (JPEG, PNG or BMP) owned by the host and
// valid until its next answer; nil for a cell without a picture.
typedef struct TPictureData {
    const uint8_t *Data;
    uint32_t Size;
} TPictureData;

// What a grid host answers to "L": how a report of a grid wider than the
// page prints (the report library asks the operator for 0).
enum { gridWidthAsk = 0, gridWidthFitToPage = 1, gridWidthSplitOverPages = 2 };

// Writes the host's grid to FileName: ".xlsx" (a workbook) or ".csv" (UTF-8
// text with a byte-order mark and ';' between fields), by its extension.
// Without a file name the workbook goes to the user's documents folder under
// a name made from Title, never over an existing file; the host is told the
// path through its "S" request. Wnd, Icon and RKey are accepted for the
// report tools' sake and not used. Returns -1 when the file is written, 0 on
// any failure or when the host cancels; the target file is then untouched.
int32_t ExportReport(void *Wnd, void *Icon, const char *RKey, const char *Title, const char *FileName,
                     TCallBack CallBack, intptr_t CallBackInfo);

#ifdef __cplusplus
} // extern "C"
#endif
