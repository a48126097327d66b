#pragma once
#include <QString>

#include <optional>
#include <unordered_map>

class FBDatabase;

// The user of the rows the system itself queues: the reactions that Server
// runs and the other rows of its own processes, which run without a login.
constexpr int SystemUserID = 0;

// The rights an EVOUT command needs of the user who queued it (the row's
// INFO), as the client programs check it before they queue the command; any
// one of them will do (named as the rights tree shows them, joined by
// " или "). Empty for codes whose INFO is no user (values of the command)
// and for codes that change nothing.
QString RightNeededFor(int event);

// Whether users may have commands carried out, over one pass of the command
// rows: each user's rights and the rights of all right types are read once
// for the pass, however many rows it holds. A right read in one pass is
// read again in the next, so a right given or taken counts from then on.
class TCommandRights
{
public:
    explicit TCommandRights(FBDatabase &db) : m_db(db) {}

    // The user must exist and hold the right (or, as in the clients, no
    // user's right type mentions it at all); the system's own rows run.
    // Raises the database's errors.
    bool UserMayRun(int userId, int event);
    // The database reads this pass made so far.
    int Reads() const { return m_reads; }

private:
    const std::optional<QString> &userRights(int userId);
    std::optional<QString> allRights();

    FBDatabase &m_db;
    std::unordered_map<int, std::optional<QString>> m_users; // none: no such user
    std::optional<std::optional<QString>> m_all;
    int m_reads = 0;
};
