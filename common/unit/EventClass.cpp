/*
 * Maps a journal event to the kind of object it concerns. The event code decides first, and for
 * some events the comment type refines the answer. Nothing is stored between calls, and an event
 * not listed gives 1.
 */
#include "EventClass.h"

namespace {

// Event 135 (a reaction ran) names its object by the comment type.
int reactionObjectClass(int commentType)
{
    // Both ends are inclusive and the ranges do not overlap, so their order does not matter. Type
    // 160 falls in 156 to 163 and gives 8; type 150 falls in a gap and gives 23.
    struct Range { int first; int last; int kind; };
    static constexpr Range ranges[] = {
        {122, 123, -10}, {131, 139, -11}, {140, 140, 9}, {141, 141, 10}, {147, 147, 11},
        {148, 148, 12}, {149, 149, 13}, {155, 155, 14}, {156, 163, 8}, {164, 164, 15},
        {165, 166, 16}, {171, 171, 18}, {172, 172, 19}, {173, 174, 20}, {179, 179, 22},
    };
    for (const Range &r : ranges)
        if (commentType >= r.first && commentType <= r.last)
            return r.kind;
    return 23;
}

int zoneOrLoop(int commentType, int otherwise)
{
    if (commentType == 128)
        return 8;
    return commentType == 129 ? 6 : otherwise;
}

} // namespace

int GetEventClass(int event, int commentType)
{
    switch (event) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 9:
        return -6;
    case 16: case 17: case 19: case 20:
        // Any non-zero comment type makes the object a panel; without one it is the controller.
        return commentType != 0 ? 0 : -4;
    case 28: case 29: case 32: case 33: case 50: case 100: case 101: case 114: case 116:
    case 136: case 137: case 138:
        return 5;
    case 30:
        switch (commentType) {
        case 46: return 6;
        case 47: return 8;
        case 48: return 5;
        default: return -6;
        }
    case 90: case 130:
        return 0;
    case 91:
        return -1;
    case 102: case 104: case 106: case 108: case 109: case 110: case 111: case 112:
        return -12;
    case 103: case 105: case 107: case 127:
        return -11;
    case 115:
        return -13;
    case 117: case 118: case 119: case 120: case 121: case 124:
        // Unlike zoneOrLoop with 5, everything except type 128 gives the guard zone here, not just
        // type 129.
        return commentType == 128 ? 8 : 6;
    case 122: case 123: case 139: case 140:
        return zoneOrLoop(commentType, 5);
    case 125: case 131:
        return 8;
    case 126:
        return -5;
    case 128:
        return 3;
    case 129:
        return 4;
    case 132:
        return 6;
    case 133:
        return 7;
    case 135:
        return reactionObjectClass(commentType);
    default:
        return 1;
    }
}
