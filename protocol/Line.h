#pragma once
// What lies below the transaction engine: the serial port or a socket
// transport chosen by the connection type, and the address byte per line.
#include "GXTypes.h"
#include "LineTypes.h"

#include <cstdint>

namespace gardix {

class TET;
class TUDP;

// OpenConnection's work on the line itself (not the log).
bool openLine(int port, int speed);
// Closes the serial port and both socket transports; false when a step failed.
bool closeLine();

// Before every try: selects the transport or socket for the device, gives
// the address byte of the frame and empties the receive side.
PrepareResult prepareLine(const TDA &da, uint8_t &addressByte);
// Up to three attempts each; the count, or -1.
int lineWrite(const uint8_t *frame, int count);
// What the line holds, up to count bytes (the serial port waits at most
// 3 ms for `wanted` of them, a socket SocketReadWaitMs for the first); the
// count, or -1.
int lineRead(uint8_t *buf, int count, int wanted = 1);
// Reads and drops what reaches the line until it has been silent for one
// read's wait or limitMs have passed: answers still coming to requests
// that went unanswered. Not on a barcode line, whose scans wait for a listen.
void dropHeldBytes(int limitMs);
// The system error number of the last failed write (for the exchange log).
int lastLineError();
// Whether the last failed write leaves the line itself unusable. Over TCP a
// device with an endpoint of its own (another port than the controller's)
// that cannot be reached is that device failing: the line to the
// controller and its other devices goes on.
bool lineWriteFailsTheLine();

TET *tcpTransport();
TUDP *udpTransport();

} // namespace gardix
