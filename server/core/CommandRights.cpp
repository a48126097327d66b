#include "CommandRights.h"

#include "CommonBridge.h"
#include "CommonRights.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "RightsCheck.h"

#include <optional>

namespace {

struct TRightOf
{
    const char *app;   // the program's own right, which grants all of its rights
    const char *right;
};

std::optional<TRightOf> rightOf(int event)
{
    switch (event) {
    case 10: case 11: case 15:
        return TRightOf{"RIGHT_CONFIG", "RIGHT_HARD_READ"};
    case 12: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 25:
    case 28: case 29: case 34: case 136: case 137: case 138:
        return TRightOf{"RIGHT_CONFIG", "RIGHT_HARD_WRITE"};
    case 261: case 262: case 263:
        return TRightOf{"RIGHT_SERVER", "RIGHT_SERVER_PAUSE"};
    default:
        break;
    }
    // Doors, outputs, loops and zones: the monitor's commands to objects.
    if ((event >= 120 && event <= 121) || event == 125 || (event >= 131 && event <= 134) || event == 139
        || (event >= 140 && event <= 179))
        return TRightOf{"RIGHT_VISTOR", "RIGHT_VISTOR_COMMANDS"};
    return std::nullopt;
}

} // namespace

QString RightNeededFor(int event)
{
    const auto right = rightOf(event);
    return right ? QString::fromLatin1(right->right) : QString();
}

bool UserMayRun(FBDatabase &db, int userId, int event)
{
    const auto right = rightOf(event);
    return !right || UserHoldsRight(db, userId, QString::fromLatin1(right->app), QString::fromLatin1(right->right));
}
