#pragma once
// An event record of the monitor link as one readable line for a terminal.
#include "SocketRecords.h"

#include <QString>

namespace gardix::link {

// "number | date time | event | object | key | card owner", with "-" for a
// part the record does not carry: the key as its number (KEYS.K) and name, the
// owner as surname, name and patronymic.
QString MonitorLine(const TEventData &record);

} // namespace gardix::link
