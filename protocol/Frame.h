#pragma once
// The library's frame codec: request frames, checksum seals and the lengths
// of answer frames.
#include <cstdint>

namespace gardix::frame {

constexpr int SendBufferSize = 272;
constexpr int ReceiveBufferSize = 8192;
constexpr int ReaderFrameLength = 15;
constexpr int ReaderDataBytes = 10;

// Length code of a long frame carrying n data bytes: n itself for 4..255, 3
// for 256, 2 for 260, 1 for 264; -1 for a length no frame can carry.
int lengthCode(int dataLength);
// Data bytes of a long frame by its length code: 0 and 3 -> 256, 2 -> 260,
// 1 -> 264, otherwise the code.
int dataLength(uint8_t code);

// Whole answer length by its first byte (and, for long frames, the length
// code in byte 2); 0 when the byte begins no binary frame.
int binaryAnswerLength(uint8_t first, uint8_t code, bool readerLine);

// CRC-8 over the first len-2 bytes: stored in byte len-2 (seal), or checked
// against it with byte len-1 being the end mark. False for len < 3.
bool frameSeal(uint8_t *buf, int len, bool seal);
// The same over the first len-1 bytes into (or against) the last byte, no end mark.
bool recordSeal(uint8_t *buf, int len, bool seal);

// Builds a sealed request of the given kind into out (SendBufferSize bytes).
// Returns its length, 0 for a kind that sends nothing, -1 when the data
// cannot go in a frame of that kind or would overrun the send buffer.
int buildRequest(uint8_t *out, uint8_t kind, uint8_t address, uint8_t command,
                 const uint8_t *data, int dataLength);

// The page, clock and memory commands, whose time-outs stretch on a fast line.
bool isSlowCommand(uint8_t command);

} // namespace gardix::frame
