#pragma once
#include "LoginData.h"

// The login's data for the database manager: the users are read and written
// with plain statements, since a database that still waits for its upgrade
// cannot hold the data module's table datasets; the rest is the common one.
class TBasmarLoginData : public TDMLoginData
{
public:
    explicit TBasmarLoginData(TDM &dm) : TDMLoginData(dm), m_dm(dm) {}

    QList<TLoginUser> Users() override;
    // A journal of an older shape may refuse the row; the login still counts the try.
    void AddEvent(int event, int commentType, const QString &comment) override;
    void StorePassword(int userId, const QString &credential) override;
    int AddUser(const QString &name, const QString &credential) override;

private:
    TDM &m_dm;
};
