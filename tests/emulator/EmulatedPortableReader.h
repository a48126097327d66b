#pragma once
// The portable touch-memory reader and the base it is placed on, as the
// protocol library drives them through eight-byte memory reads and writes:
// its identity, clock, settings, stored events and the key touching the
// base's contact. The reader may be taken off the base and put back while
// the emulator runs (a control file); the base itself always answers its
// key, battery and signal addresses.
#include "WireCodec.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

struct PortableReaderSetup
{
    bool present = true;
    Bytes identity = Bytes(8, 0);  // SN_b[0..7] as GetSN reports them
    Bytes currentKey = Bytes(8, 0); // the key at the base's contact (all zero: none)
    uint8_t battery = 100;
    std::optional<std::tm> setUpAt; // the settings date; none: never set up
    int32_t owner = 0;              // the owner number of the settings
    Bytes ownerKey = Bytes(8, 0);   // the owner's key of the settings
    bool clockZero = false;         // the clock reads all zero until it is set
    std::vector<Bytes> events;      // stored eight-byte records, oldest first
    // Re-read before every request when given. Lines: "present", "absent",
    // "touch <16 hex digits>" (a key touched once: read once, then gone),
    // "identity <16 hex digits>" (another reader on the base).
    std::string controlFile;
};

class EmulatedPortableReader
{
public:
    explicit EmulatedPortableReader(PortableReaderSetup setup);

    // The answer to a reader frame, or nothing while the reader is off the base.
    std::optional<Bytes> answer(const Request &r);
    // Stored events of keys 1000, 1001, ... at the present minute.
    void generateEvents(int count);

    // A stored event: the key's four bytes (low first), then the moment
    // without seconds (minutes, hours, day and year, month and weekday).
    static Bytes eventRecord(uint32_t key, const std::tm &when);

private:
    void followControlFile();
    bool baseAnswers(uint16_t address) const;
    Bytes read(uint16_t address);
    void write(uint16_t address, const uint8_t *m);
    std::tm clock() const;

    PortableReaderSetup setup_;
    Bytes settings_; // the memory from the clock to the end of the settings
    std::chrono::seconds clockShift_{0};
    std::string controlText_;
    bool touchOnce_ = false;
};

// The reader's command-line options: every "--reader-..." option takes a
// value; a bad option or value raises std::invalid_argument.
void applyReaderOption(const std::string &option, const std::string &value, PortableReaderSetup &setup);
extern const char ReaderHelpText[];

// The reader's five-byte clock record of a local time: 24-hour form, the
// year as its place in the leap-year cycle.
Bytes readerClockRecord(const std::tm &t);

} // namespace emulator
