// A vendor reader driver for the tests: the COM set and the USB multi-reader
// set over one card slot that the test fills through FakeHoldCard.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {
// Plays a reader with one card slot behind two sets of C functions. FakeHoldCard writes heldCard
// and the read calls of both sets report it, zero meaning an empty slot. The shared values are
// atomic, so a test may change them while a reader polls from another thread.
std::atomic<uint32_t> heldCard{0};
std::atomic<int> beeps{0};
std::atomic<int> openTries{0};
std::atomic<int> failOpens{0};

// Makes each GetCardCode call last at least 5 ms, so a polling loop does not spin.
void passTime() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
} // namespace

extern "C" {
// Test controls.
__attribute__((visibility("default"))) void FakeHoldCard(uint32_t code) { heldCard = code; }
__attribute__((visibility("default"))) int FakeBeeps() { return beeps; }
__attribute__((visibility("default"))) void FakeFailOpens(int count) { failOpens = count; openTries = 0; }

// The COM set.
__attribute__((visibility("default"))) int InitCom(int port) { return port == 99 ? 4 : 7; }
__attribute__((visibility("default"))) void CloseCom(int) {}
__attribute__((visibility("default"))) uint8_t GetCardCode(int, uint32_t *code, uint8_t *extra)
{
    passTime();
    *code = heldCard;
    *extra = 0;
    return 0;
}

// The USB multi-reader set.
__attribute__((visibility("default"))) int16_t Enumerate() { return 1; }
__attribute__((visibility("default"))) int16_t GetFirstReader(char *buffer, int size)
{
    // The name has 10 characters, so the buffer needs 11 bytes to end with a zero.
    std::strncpy(buffer, "FAKE-USB-1", size);
    return 0;
}
// Nonzero ends the listing after the first name.
__attribute__((visibility("default"))) int16_t GetNextReader(char *, int) { return 1; }
// Counts the try before comparing: after FakeFailOpens(3) tries 1 to 3 fail and the fourth
// succeeds.
__attribute__((visibility("default"))) int OpenReader(uint16_t) { return ++openTries <= failOpens ? 1 : 0; }
__attribute__((visibility("default"))) void CloseReader(uint16_t) {}
__attribute__((visibility("default"))) int ReadCardNumberRaw(uint16_t, uint16_t *kind, uint8_t *, uint16_t *format)
{
    *kind = 2;
    *format = 0;
    // An empty slot is a nonzero result here, while GetCardCode returns 0 with a zero code.
    return heldCard ? 0 : 1;
}
__attribute__((visibility("default"))) int ReadCardNumber(uint16_t, uint32_t *code)
{
    *code = heldCard;
    return heldCard ? 0 : 1;
}
__attribute__((visibility("default"))) void BeepBlink(uint16_t) { ++beeps; }
}
