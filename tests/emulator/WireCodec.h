#pragma once
// The emulator's side of the wire: it reads requests and writes answers with
// its own code, sharing only the protocol's constants with the library, so
// that a layout mistake on one side shows against the golden vectors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

using Bytes = std::vector<uint8_t>;

enum class RequestKind { Short, ThreeByte, Long, Reader, ModemText, LineText };

struct Request
{
    RequestKind kind = RequestKind::Short;
    uint8_t address = 0;
    uint8_t command = 0;
    Bytes data;     // long, three-byte and reader frames
    std::string text; // modem and line texts, without their end marks
    int wireLength = 0;
};

// Splits the incoming byte stream into requests of one line kind. Bytes that
// begin no request are dropped; a request with a bad seal is dropped whole.
class RequestParser
{
public:
    enum class Mode { Binary, Reader, Modem, Barcode };
    explicit RequestParser(Mode mode) : mode_(mode) {}
    void feed(const uint8_t *bytes, int count);
    std::optional<Request> next();

private:
    std::optional<Request> parseBinary();
    std::optional<Request> parseReader();
    std::optional<Request> parseText();
    Mode mode_;
    Bytes pending_;
};

uint8_t crc8(const uint8_t *bytes, int count);
// `count` bytes from `from` on, low byte first.
uint32_t littleEndian(const Bytes &bytes, size_t from, int count);
// A number as so many hexadecimal digits; bytes in the order they lie.
std::string hex(uint32_t value, int digits);
std::string hexBytes(const Bytes &bytes, size_t from, size_t count);

Bytes shortAnswer(uint8_t address, uint8_t code);
Bytes threeByteAnswer(uint8_t address, uint8_t code, const uint8_t data[3]);
// Long answer with 4..255 data bytes (or 256/260/264 by their special codes).
Bytes longAnswer(uint8_t address, uint8_t code, const Bytes &data);
Bytes readerAnswer(uint8_t code, uint16_t address, const uint8_t memory[8]);

} // namespace emulator
