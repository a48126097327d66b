#include "CommandRights.h"

#include "CommonBridge.h"
#include "CommonRights.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "RightsCheck.h"

#include <QStringList>

#include <vector>

namespace {

struct TRightOf
{
    const char *app;   // the program's own right, which grants all of its rights
    const char *right;
};

const TRightOf HardWrite{"RIGHT_CONFIG", "RIGHT_HARD_WRITE"};

// Any one of the rights lets the command run; none: the command needs no right.
std::vector<TRightOf> rightsOf(int event)
{
    switch (event) {
    case 10: case 11: case 15:
        return {{"RIGHT_CONFIG", "RIGHT_HARD_READ"}};
    // A key issued or taken back in the card file is written by its
    // editors, who need not be allowed to write the configuration.
    case 28: case 29:
        return {HardWrite, {"RIGHT_CARDS", "RIGHT_CARDS_EDIT"}};
    // The site's anti-passback reset is the monitor's command as well.
    case 22:
        return {HardWrite, {"RIGHT_VISTOR", "RIGHT_VISTOR_COMMANDS"}};
    case 12: case 16: case 17: case 18: case 19: case 20: case 21: case 23: case 25:
    case 34: case 136: case 137: case 138:
        return {HardWrite};
    case 261: case 262: case 263:
        return {{"RIGHT_SERVER", "RIGHT_SERVER_PAUSE"}};
    default:
        break;
    }
    // Doors, outputs, loops and zones: the monitor's commands to objects.
    // The guard-zone rows 120, 121 and 125 are not among them: the journal
    // writer queues them after a zone's journal row, with the row's comment
    // type where other codes keep the user.
    if ((event >= 131 && event <= 134) || event == 139 || (event >= 140 && event <= 179))
        return {{"RIGHT_VISTOR", "RIGHT_VISTOR_COMMANDS"}};
    return {};
}

} // namespace

QString RightNeededFor(int event)
{
    QStringList names;
    for (const TRightOf &right : rightsOf(event))
        names << QStringLiteral("«%1»").arg(GetRightPathByName(CommonLibID(), QString::fromLatin1(right.right)));
    return names.join(QStringLiteral(" или "));
}

bool TCommandRights::UserMayRun(int userId, int event)
{
    const std::vector<TRightOf> rights = rightsOf(event);
    if (rights.empty() || userId == SystemUserID)
        return true;
    const std::optional<QString> &held = userRights(userId);
    if (!held)
        return false; // no such user: nobody to hold the right
    const int app = CommonLibID();
    for (const TRightOf &right : rights)
        if (IsRightGranted(*held, GetRightIDByName(app, QString::fromLatin1(right.app)),
                           GetRightIDByName(app, QString::fromLatin1(right.right)), 0, true,
                           [this] { return allRights(); }))
            return true;
    return false;
}

const std::optional<QString> &TCommandRights::userRights(int userId)
{
    const auto known = m_users.find(userId);
    if (known != m_users.end())
        return known->second;
    if (userId > 0)
        ++m_reads;
    return m_users.emplace(userId, ReadUserRights(m_db, userId)).first->second;
}

std::optional<QString> TCommandRights::allRights()
{
    if (!m_all) {
        ++m_reads;
        m_all = ReadAllRights(m_db);
    }
    return *m_all;
}
