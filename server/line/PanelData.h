#pragma once
// Panel work over a port that spans more than one call: a request to the
// panel at a line index, and a memory area streamed into, compared with or
// read from every active panel of the line (or one of them).
#include "ControllerPort.h"

#include <QByteArray>

#include <cstdint>

class TControllerTree;

// One request to the panel at a line index; true when the panel answered.
// The first answerSize bytes of the answer go to answer when one is given.
bool ReadDevice(TControllerPort &port, const TControllerTree &tree, int index, const QByteArray &data,
                const TDeviceRequest &request, uint8_t *answer = nullptr, int answerSize = 0);

// A memory area through every active panel (index <= 0) or the active panel
// at index; pos is the caller's position per device address, flag closes
// the stream at the next page boundary. False at the first panel that
// fails; an index beyond the line is nothing to do (true).
bool WriteDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                       bool flag, int index);
bool CheckDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                       bool flag, int index);
bool ReadDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                      bool flag, int index);

// One memory area written (or compared) from its start to one panel, closed
// at the end. The last block the panel commits is written whole, 0xFF after
// the bytes: a block buffer that an interrupted write left half filled
// would put its bytes into the panel with the commit.
bool SendArea(TControllerPort &port, const TDA &da, int panelType, int area, QByteArray bytes, bool check);
