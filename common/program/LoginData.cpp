#include "LoginData.h"

#include "DM.h"
#include "FBStatement.h"

namespace {

constexpr int usersTable = 3;

} // namespace

QList<TLoginUser> TDMLoginData::Users()
{
    QList<TLoginUser> users;
    FBTransaction transaction(&m_dm.Database, FBTransaction::readParams());
    transaction.start();
    FBStatement statement(&m_dm.Database, &transaction);
    statement.setSQL(QStringLiteral("SELECT U.ID, U.NAME, U.PASSWRD, R.RIGHTS FROM USERS U"
                                    " LEFT JOIN RTYPES R ON R.ID = U.PRIGHTTYPE WHERE U.ID > 0 ORDER BY U.NAME, U.ID"));
    statement.execute();
    while (statement.fetch())
        users << TLoginUser{statement.asInt(0), statement.asString(1), statement.asString(2), statement.asString(3)};
    transaction.commit();
    return users;
}

bool TDMLoginData::systemsFlag(const QString &column)
{
    FBTransaction transaction(&m_dm.Database, FBTransaction::readParams());
    transaction.start();
    FBStatement statement(&m_dm.Database, &transaction);
    statement.setSQL(QStringLiteral("SELECT FIRST 1 %1 FROM SYSTEMS ORDER BY NAME, ID").arg(column));
    statement.execute();
    const bool on = statement.fetch() && statement.asInt(0) != 0;
    statement.close();
    transaction.commit();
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
    FBTransaction transaction(&m_dm.Database);
    transaction.start();
    FBStatement statement(&m_dm.Database, &transaction);
    statement.setSQL(QStringLiteral("UPDATE USERS SET PASSWRD = ? WHERE ID = ?"));
    statement.setParam(0, credential);
    statement.setParam(1, userId);
    statement.execute();
    transaction.commit();
    m_dm.PutRefreshNumber(usersTable, false);
}

int TDMLoginData::AddUser(const QString &name, const QString &credential)
{
    FBTransaction transaction(&m_dm.Database);
    transaction.start();
    FBStatement statement(&m_dm.Database, &transaction);
    statement.setSQL(QStringLiteral("INSERT INTO USERS (NAME, PASSWRD) VALUES (?, ?) RETURNING ID"));
    statement.setParam(0, name);
    statement.setParam(1, credential);
    statement.execute();
    const int id = statement.asInt(0);
    transaction.commit();
    m_dm.PutRefreshNumber(usersTable, false);
    return id;
}
