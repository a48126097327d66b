/*
 * Gives the login its users through single statements on the data module's database, and passes
 * journal entries on to the common class.
 */
#include "BasmarLoginData.h"

#include "DM.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBStatement.h"

// The operators; the row with ID 0 stands for nobody.
QList<TLoginUser> TBasmarLoginData::Users()
{
    QList<TLoginUser> users;
    // The left join keeps a user whose rights type is missing, so that user is still listed.
    RunOneOff(&m_dm.Database,
              QStringLiteral("SELECT U.ID, U.NAME, U.PASSWRD, R.RIGHTS FROM USERS U "
                             "LEFT JOIN RTYPES R ON R.ID = U.PRIGHTTYPE WHERE U.ID > 0 ORDER BY U.NAME, U.ID"),
              {}, [&](FBStatement &s) {
                  users << TLoginUser{s.asInt(0), s.asString(1), s.asString(2), s.asString(3)};
              });
    return users;
}

void TBasmarLoginData::AddEvent(int event, int commentType, const QString &comment)
{
    // Only database errors are swallowed; other exceptions still reach the caller.
    try {
        TDMLoginData::AddEvent(event, commentType, comment);
    } catch (const EFBError &) {
    }
}

void TBasmarLoginData::StorePassword(int userId, const QString &credential)
{
    RunOneOff(&m_dm.Database, QStringLiteral("UPDATE USERS SET PASSWRD = ? WHERE ID = ?"), {credential, userId});
}

int TBasmarLoginData::AddUser(const QString &name, const QString &credential)
{
    int id = 0;
    // RETURNING hands back the new row's ID within the insert itself, so no second query has to
    // find it.
    RunOneOff(&m_dm.Database, QStringLiteral("INSERT INTO USERS (NAME, PASSWRD) VALUES (?, ?) RETURNING ID"),
              {name, credential}, [&](FBStatement &s) { id = s.asInt(0); });
    return id;
}
