#pragma once
// The thin wrappers through which the Server's commands talk to panels:
// one request to one panel, and a memory area streamed into, compared with
// or read from every active panel of the line (or one of them).
#include "Gardix.h"

#include <QByteArray>

#include <cstdint>

class TControllerTree;

// One request and what is expected back (the transaction engine's arguments).
struct TDeviceRequest
{
    uint8_t Kind = 0x68; // long frame
    uint8_t Cmd = 0;
    uint16_t Answer = 0;
    uint16_t TimeOutMs = 1000;
    uint8_t RetryCmd = 0;
    uint16_t RetryAnswer = 0;
    uint8_t Tries = 10;
    bool Quiet = false;
};

// Sends one request; true when the panel answered. The first answerSize
// bytes of the answer go to answer when one is given.
bool ReadDevice(TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer = nullptr,
                int answerSize = 0);
// The same to the panel at a line index.
bool ReadDevice(const TControllerTree &tree, int index, const QByteArray &data, const TDeviceRequest &request,
                uint8_t *answer = nullptr, int answerSize = 0);
// The usual long-frame request: the answer equals the command, 1000 ms, 10 tries.
bool ReadDevice(TDA &da, int command, const QByteArray &data);

// A memory area through every active panel (index <= 0) or the active panel
// at index; pos is the caller's position per device address, flag closes
// the stream at the next page boundary. False at the first panel that
// fails; an index beyond the line is nothing to do (true).
bool WriteDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index);
bool CheckDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index);
bool ReadDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index);

// One memory area written (or compared) from its start to one panel, closed at the end.
bool SendArea(TDA &da, int panelType, int area, QByteArray bytes, bool check);
