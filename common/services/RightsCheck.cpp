/*
 * Decides whether a user holds a right by searching rights texts for state codes. IsRightGranted
 * holds the rule; the TRightsCheck methods feed it the current user's text and a cached union of
 * all rights types, while UserHoldsRight reads both from the database for a given user.
 */
#include "RightsCheck.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "CommonValues.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "ReferenceLists.h"

#include <QStringList>

namespace {

// Granted (2), partly granted (3), and 0: the rights texts of older sites
// mark their granted entries so.
constexpr int grantedStates[] = {0, 2, 3};

// Every entry between blanks, even in a text stored without its leading or
// trailing blank: a lost first entry would make a right look unmentioned.
QString padded(const QString &text)
{
    return QLatin1Char(' ') + text.trimmed() + QLatin1Char(' ');
}

bool holds(const QString &text, int rightId, int rightType)
{
    for (int state : grantedStates)
        if (HasStateCode(text, rightId, rightType, state))
            return true;
    return false;
}

} // namespace

// Programs 4 and 17 share one right; an index not listed gives nullptr, which GetAppRightID turns
// into -1.
const char *GetAppRightName()
{
    switch (AppIndex) {
    case 2: return "RIGHT_CARDS";
    case 3: return "RIGHT_SERVER";
    case 4:
    case 17: return "RIGHT_CONFIG";
    case 5: return "RIGHT_VISTOR";
    case 6: return "RIGHT_REPORTS";
    case 13: return "RIGHT_BASMAR";
    default: return nullptr;
    }
}

int GetAppRightID()
{
    const char *name = GetAppRightName();
    return name ? GetRightIDByName(CommonLibID(), QString::fromLatin1(name)) : -1;
}

// With checkNoRight, a right the user lacks is still granted when no rights type holds it either.
bool IsRightGranted(const QString &userRights, int appRightId, int rightId, int rightType, bool checkNoRight,
                    const std::function<std::optional<QString>()> &allRights)
{
    const QString user = padded(userRights);
    // The program's own right in state 2 grants everything, even a right with an unknown id, so
    // this test comes first. An id of -1 skips it.
    if (appRightId >= 0 && HasStateCode(user, appRightId, 0, 2))
        return true;
    if (rightType == 0 && rightId < 0)
        return false;   // not a right of the fixed list
    const bool held = holds(user, rightId, rightType);
    if (held || !checkNoRight)
        return held;
    // Called only when the user's own text did not decide, which spares the database read in the
    // other cases. No value means the texts could not be had, and the right is refused.
    const std::optional<QString> all = allRights();
    if (!all)
        return false;
    // Texts that were read but are empty restrict nothing, unlike the failed read above.
    if (all->trimmed().isEmpty())
        return true;
    return !holds(*all, rightId, rightType);
}

// A database error becomes nullopt, while an empty table gives an empty string; IsRightGranted
// refuses on the first and grants on the second.
std::optional<QString> ReadAllRights(FBDatabase &db)
{
    QStringList texts;
    try {
        ReadRows(db, QStringLiteral("SELECT RIGHTS FROM RTYPES WHERE ID>0 ORDER BY ID"),
                 {}, [&](FBStatement &s) { texts << padded(s.asString(0)); });
    } catch (const EFBError &) {
        return std::nullopt;
    }
    // No separator is needed, as padded put a blank at both ends of each text.
    return texts.join(QString());
}

bool TRightsCheck::isRight(int right, int rightType, bool checkNoRight)
{
    // Only type 0 numbers are translated to an id; for other types the number is the id itself.
    const int rightId = rightType == 0 ? GetIDOfRightW(right, rightType) : right;
    return IsRightGranted(CurrentUserRights, GetAppRightID(), rightId, rightType, checkNoRight,
                          [this] { return GetAllRights(); });
}

bool TRightsCheck::isRight(const QString &rightName, bool checkNoRight)
{
    return IsRightGranted(CurrentUserRights, GetAppRightID(), GetRightIDByName(CommonLibID(), rightName), 0,
                          checkNoRight, [this] { return GetAllRights(); });
}

std::optional<QString> TRightsCheck::GetAllRights()
{
    // A failed read leaves the cache empty, so the next call tries again; a successful one is kept
    // until ForgetAllRights.
    if (!m_allRights && m_db && m_db->isConnected())
        m_allRights = ReadAllRights(*m_db);
    return m_allRights;
}

void TRightsCheck::ForgetAllRights()
{
    m_allRights.reset();
}

// Gives nullopt for an id of 0 or less, an unknown user, or a user whose rights type does not
// exist. Database errors pass through.
std::optional<QString> ReadUserRights(FBDatabase &db, int userId)
{
    std::optional<QString> rights;
    if (userId > 0)
        ReadRows(db, QStringLiteral("SELECT R.RIGHTS FROM USERS U JOIN RTYPES R ON R.ID = U.PRIGHTTYPE WHERE U.ID = ?"),
                 {userId}, [&rights](FBStatement &row) { rights = row.asString(0); });
    return rights;
}

// Takes the program's right by name, independent of AppIndex, and reads all rights afresh when
// they are needed.
bool UserHoldsRight(FBDatabase &db, int userId, const QString &appRightName, const QString &rightName)
{
    const std::optional<QString> rights = ReadUserRights(db, userId);
    if (!rights)
        return false; // no such user: nobody to hold the right
    const int app = CommonLibID();
    return IsRightGranted(*rights, GetRightIDByName(app, appRightName), GetRightIDByName(app, rightName), 0, true,
                          [&db] { return ReadAllRights(db); });
}
