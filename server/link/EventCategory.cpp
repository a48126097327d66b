/*
 * Maps an event code to its display category through fixed switches that keep no state. Most
 * listed codes decide alone; 90, 91, 102, 103, 106, 108, 115 and 125 also need the comment type,
 * the panel and guard codes through their own helpers.
 */
#include "EventCategory.h"

namespace gardix::link {

namespace {

bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Events 90 and 91: panel and portable-reader states.
int panelCategory(int commentType)
{
    switch (commentType) {
    case 50: case 52:
        return 1;
    case 53:
        return 2;
    case 49: case 51: case 54: case 55: case 56:
        return 3;
    default:
        // An unlisted state still shows, as a message; only an unlisted event code gives 0.
        return 4;
    }
}

// Event 125: guard devices; the comment type is the device's state.
int guardCategory(int commentType)
{
    // The sets tested here don't overlap, so their order is free: 102 gives 3, 103 gives 1, 104
    // falls through to 4.
    if (commentType == 95 || commentType == 103 || between(commentType, 112, 116))
        return 1;
    if (commentType == 96 || between(commentType, 117, 120))
        return 2;
    if (commentType == 97 || commentType == 98 || between(commentType, 100, 102)
        || commentType == 105 || commentType == 230)
        return 3;
    return 4;
}

} // namespace

int GetEventCategory(int event, int commentType)
{
    switch (event) {
    case 16: case 17: case 19: case 20: case 28: case 29: case 114: case 119:
    case 122: case 123: case 124:
    case 126: case 127: case 128: case 129: case 130: case 131: case 132: case 133: case 134: case 135:
    case 137: case 138: case 139: case 140:
        return 4;
    case 100: case 109: case 116: case 120: case 136:
        return 1;
    case 101: case 110: case 111: case 117: case 118:
        return 3;
    case 104: case 105: case 112: case 121:
        return 2;
    case 102: case 103: case 115:
        // Both bounds count: 132 and 139 give 2, 131 and 140 give 1.
        return between(commentType, 132, 139) ? 2 : 1;
    case 106: case 108:
        // 62 is not in the set, so it gives 1.
        return (commentType == 60 || commentType == 61 || commentType == 63 || commentType == 64) ? 3 : 1;
    case 90: case 91:
        return panelCategory(commentType);
    case 125:
        return guardCategory(commentType);
    default:
        return 0;
    }
}

} // namespace gardix::link
