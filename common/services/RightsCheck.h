#pragma once
#include <QString>

#include <functional>
#include <optional>

class FBDatabase;

// May the logged-in operator do this? Rights are kept per right type
// (RTYPES.RIGHTS) as a text of entries " id/type/state "; the login keeps the
// text of the operator's right type in CurrentUserRights. Right type 0 is the
// fixed list of rights (a position in that list is converted to its right
// id); any other type is an object kind and the id is the object's ID.
// States 2 (granted) and 3 (partly granted) count; 0 does not.

// This program's own right (by AppIndex): its name, none when it has none,
// and its right id, -1 when it has none.
const char *GetAppRightName();
int GetAppRightID();

// The decision over given texts (rightId already converted). With
// checkNoRight, a right that the user does not hold is still granted as long
// as no right type of the system holds it; allRights gives the rights texts
// of all right types, or nothing when they cannot be read, and then the right is denied.
bool IsRightGranted(const QString &userRights, int appRightId, int rightId, int rightType, bool checkNoRight,
                    const std::function<std::optional<QString>()> &allRights);

// The rights texts of all right types (ID > 0), each between blanks; nothing
// when they cannot be read.
std::optional<QString> ReadAllRights(FBDatabase &db);

// The check over CurrentUserRights and a database. The all-rights text is read
// on first need and then kept for the life of the object (one per program);
// a failed read is tried again on the next need.
class TRightsCheck
{
public:
    explicit TRightsCheck(FBDatabase *db) : m_db(db) {}

    // right: a position in the fixed list for right type 0, else an object ID.
    bool isRight(int right, int rightType, bool checkNoRight);
    // A right of the fixed list by its name ("RIGHT_CARDS_VIEW"); an unknown name is denied.
    bool isRight(const QString &rightName, bool checkNoRight);
    std::optional<QString> GetAllRights();
    // The right types changed: the next need reads them again, so that a
    // right granted meanwhile ends the no-holder rule at once.
    void ForgetAllRights();

private:
    FBDatabase *m_db;
    std::optional<QString> m_allRights;
};

// The rights text of the user's right type (USERS.ID); nothing for a user
// who does not exist. Raises the database's errors.
std::optional<QString> ReadUserRights(FBDatabase &db, int userId);

// Whether the user (USERS.ID) holds a right of the fixed list by its name,
// with the no-holder rule; appRightName is the program right that grants all
// of its parts. A user who does not exist holds nothing. Raises the
// database's errors.
bool UserHoldsRight(FBDatabase &db, int userId, const QString &appRightName, const QString &rightName);
