#pragma once
// What the commands to single devices of a panel change: the keys a panel
// holds (PIN, time-zone word, reader time zones, access bits, anti-passback
// state), its outputs, guard zones and loops, and the user records of its
// guard panels. Panels of type 30 keep their keys in the key table of their
// memory instead, where the configuration write puts them too.
#include "PanelMemoryImage.h"
#include "WireCodec.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

class PanelDevices
{
public:
    // The answer to a device command, or nothing when the request is not
    // one. A request whose layout or guard byte is wrong is refused, so
    // that a mistake on the server's side shows.
    std::optional<Bytes> answer(int panelType, bool adminMode, PanelMemoryImage &memory, const Request &r,
                                uint8_t wire);
    // The user records a guard panel holds from the start.
    void preloadGuardUsers(int guard, const Bytes &records);
    // One line per device that was set: "<device> <field>=<value> ...".
    std::vector<std::string> describe(int panelType, const PanelMemoryImage &memory) const;

private:
    using Fields = std::map<std::string, std::string>;

    std::optional<uint8_t> keyCommand(int panelType, const Request &r);
    std::optional<uint8_t> type30KeyCommand(bool adminMode, PanelMemoryImage &memory, const Request &r);
    std::optional<uint8_t> outputCommand(int panelType, bool adminMode, const Request &r);
    std::optional<uint8_t> guardZoneCommand(const Request &r);
    std::optional<Bytes> guardUserCommand(const Request &r, uint8_t wire);

    std::map<std::string, Fields> devices_;  // by "<kind>:<number>"
    std::map<int, Bytes> guardUsers_;        // user records (4 bytes each) by guard panel
};

} // namespace emulator
