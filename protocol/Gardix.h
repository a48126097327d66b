#pragma once
// Exports of the Gardix controller protocol library (libGardix.so). Every
// export returns -1 for done and 0 for failure unless said otherwise, and no
// exception leaves it. The library serves one line per process from one
// host thread.
#include "GXTypes.h"

#include <cstdint>

extern "C" {

// The host callback: called as (nullptr, the TDA of the exchange, code, the
// info value given to InitConnection); answering 0 stops the exchange at
// codes 2, 4 and 5 and ends waits at code 0x7FFFFFFF.
typedef int32_t (*TCallBack)(void *Wnd, uintptr_t lpDA, intptr_t lParam, intptr_t lpData);

int32_t InitConnection(PDA DA, uint8_t ContType, TCallBack CallBack, intptr_t CallBackInfo);
int32_t OpenConnection(uint8_t Port, int32_t Speed);
int32_t CloseConnection();

int32_t GetDA(PDA DA, uint16_t Addr, uint16_t ObjectDA);
int32_t GetDAI(PDA DA, uint16_t Addr, int32_t IPAddr, uint16_t IPPort, uint16_t ObjectDA);
int32_t GetDAS(PDA DA, uint16_t Addr, const char *IPAddr, uint16_t IPPort, uint16_t ObjectDA);

int32_t TestCom(PDA DA);
int32_t GetSN(PDA DA, TSN *SN);
int32_t GetContType(PDA DA, uint8_t *ContType);
int32_t GetPanelType(PDA DA, uint8_t *PanelType);

// The transaction engine: the checked answer frame (valid until the next
// exchange) or nullptr.
void *ReadData(PDA DA, const void *Data, uint16_t DataLen, uint8_t Kind, uint8_t Cmd, uint16_t Answer,
               uint16_t TimeOut, uint8_t RetryCmd, uint16_t RetryAnswer, uint8_t Tries, int32_t Quiet);
int32_t GetPanelError();

// Events: Frame receives 16 bytes (32 on a barcode line).
int32_t GetEvent(PDA DA, void *Frame, uint32_t Index);
int32_t LastEvent(const uint8_t *Frame, const uint8_t *PrevFrame);
int32_t DecodeEvent(const uint8_t *Frame, PParentPanel *Panel, PDevice *Device, PChildPanel *Child,
                    TDateTime *DT, int32_t *Code, int32_t *Index, int32_t *Key);
int32_t ScanKey(PDA DA, int64_t *Key);

// Clock, modes, resets and signals. SetClock with DT = 0 sets the current time.
int32_t GetClock(PDA DA, TDateTime *DT);
int32_t SetClock(PDA DA, TDateTime DT);
int32_t SetAdminMode(PDA DA);
int32_t SetServiceMode(PDA DA);
int32_t SetWorkMode(PDA DA);
int32_t SoftReset(PDA DA);
int32_t HardReset(PDA DA);
int32_t BeepBlink(PDA DA, int32_t Mode);
int32_t GetBattery(PDA DA, int32_t *Level);

// Parameter blocks by kind: 0 TReaderParams (portable reader), 1 the 32-byte
// block, 2 TDIP (serial lines; a TDA of the peer when read on TCP and UDP),
// 3 a TDA naming the new address (write only), 4, 6, 7 an int32_t.
int32_t ReadParams(PDA DA, void *Params, uint8_t Kind);
int32_t WriteParams(PDA DA, void *Params, uint8_t Kind);

// Panel memory areas, page by page: Pos is the caller's array of positions
// indexed by DA->DA (0 to 512); Flag != 0 closes the stream at the next
// page boundary.
int32_t ReadDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag);
int32_t CheckDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag);
int32_t WriteDataPanel(PDA DA, char *Buf, uint16_t Count, uint8_t PanelType, int32_t Area, int32_t *Pos, int32_t Flag);

} // extern "C"
