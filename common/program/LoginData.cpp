#include "LoginData.h"

#include "DM.h"
#include "DynSQL.h"
#include "FBStatement.h"

namespace {

constexpr int usersTable = 3;

} // namespace

QList<TLoginUser> TDMLoginData::Users()
{
    QList<TLoginUser> users;
    RunOneOff(&m_dm.Database,
              QStringLiteral("SELECT U.ID, U.NAME, U.PASSWRD, R.RIGHTS FROM USERS U"
                             " LEFT JOIN RTYPES R ON R.ID = U.PRIGHTTYPE WHERE U.ID > 0 ORDER BY U.NAME, U.ID"),
              {}, [&](FBStatement &s) {
                  users << TLoginUser{s.asInt(0), s.asString(1), s.asString(2), s.asString(3)};
              });
    return users;
}

bool TDMLoginData::systemsFlag(const QString &column)
{
    bool on = false;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT FIRST 1 %1 FROM SYSTEMS ORDER BY NAME, ID").arg(column), {},
              [&](FBStatement &s) { on = s.asInt(0) != 0; });
    return on;
}

void TDMLoginData::AddEvent(int event, int commentType, const QString &comment)
{
    TJournalEvent row;
    row.event = event;
    row.commentType = commentType;
    row.comment = comment.isEmpty() ? QVariant() : QVariant(comment);
    m_dm.AddEvent(row);
}

void TDMLoginData::StorePassword(int userId, const QString &credential)
{
    RunOneOff(&m_dm.Database, QStringLiteral("UPDATE USERS SET PASSWRD = ? WHERE ID = ?"), {credential, userId});
    m_dm.PutRefreshNumber(usersTable, false);
}

int TDMLoginData::AddUser(const QString &name, const QString &credential)
{
    int id = 0;
    RunOneOff(&m_dm.Database, QStringLiteral("INSERT INTO USERS (NAME, PASSWRD) VALUES (?, ?) RETURNING ID"),
              {name, credential}, [&](FBStatement &s) { id = s.asInt(0); });
    m_dm.PutRefreshNumber(usersTable, false);
    return id;
}
