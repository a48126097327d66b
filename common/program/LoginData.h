#pragma once
#include "FormPWord.h"

class TDM;

// What the login needs, read from and written through the data module:
// USERS with the rights text of each user's right type, the SYSTEMS flags,
// the journal, and the stored password credentials.
class TDMLoginData : public TLoginData
{
public:
    explicit TDMLoginData(TDM &dm) : m_dm(dm) {}

    QList<TLoginUser> Users() override;
    bool FullLogin() override { return systemsFlag(QStringLiteral("PAR16")); }
    bool SaveInvalidPassword() override { return systemsFlag(QStringLiteral("PAR17")); }
    void AddEvent(int event, int commentType, const QString &comment) override;
    void StorePassword(int userId, const QString &credential) override;
    int AddUser(const QString &name, const QString &credential) override;

private:
    bool systemsFlag(const QString &column);

    TDM &m_dm;
};
