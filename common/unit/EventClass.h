#pragma once

// The kind of object a journal event concerns, by event code and comment
// type: -13 button, -12 input, -11 output, -10 reader, -6 operators,
// -5 system, -4 controller, -1 portable reader, 0 panel, 1 none, 3 access
// zone, 4 access group, 5 reader, 6 guard zone, 7 guard group, 8 alarm loop,
// 9..23 the zones, groups and reactions named by the comment type of event 135.
// Kinds 9 to 11 count as access zones, 12 to 14 as access groups, 15 to 18 as
// guard zones, 19 to 22 as guard groups.
int GetEventClass(int event, int commentType);
