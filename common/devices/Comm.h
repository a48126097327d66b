#pragma once
// One serial port per process: the routines that desk readers, barcode
// readers and every serial controller line share. No routine throws; each
// failure is a false or -1 result.
#include <string>

// The port number used by the next ComOpen (the protocol library sets it in
// OpenConnection).
extern int ComPortNumber;

// The device behind a port number: the environment value GARDIX_COM<n> when
// set (the settings map COM numbers to device names), else /dev/ttyS<n-1>.
std::string ComDeviceName(int port);

bool ComIsOpen();
// Opens the numbered port exclusively; true when a port is open afterwards (an
// open port stays open whatever the number).
bool ComOpen();
// True when nothing was open or the port closed.
bool ComClose();
// 8 data bits, no parity, one stop bit at the given speed; read deadline 3 ms
// per byte, write deadline 27 ms per byte. A failure closes the port.
bool ComSetup(int baudRate);
// Discards both directions' pending bytes.
bool ComPurge();
// Count when all bytes went out within the deadline, else -1.
int ComWrite(const void *buf, int count);
// Up to count bytes within 3 ms per byte: the number read (0 on silence), -1
// on failure or when no port is open.
int ComRead(void *buf, int count);
// What the port holds, up to count bytes, waiting at most 3 ms in all for
// `wanted` of them (at least one): the number read (0 on silence), -1 on
// failure or when no port is open. Bytes still wanted come at the line's
// pace, so the wait sleeps through all but the last two of them and wakes
// for those, rather than waking for each byte (a sleep may end late).
int ComReadSome(void *buf, int count, int wanted = 1);
