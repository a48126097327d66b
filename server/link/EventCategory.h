#pragma once
// The display category of an event (0 to 4), shared by the server and the
// monitor: 3 is an alarm, 4 a message, 0 an event that shows nothing.

namespace gardix::link {

int GetEventCategory(int event, int commentType);

} // namespace gardix::link
