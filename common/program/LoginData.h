#pragma once
#include "FormPWord.h"

#include <memory>

class TDM;
class TDMTables;
class TFTable;

// What the login needs, read from and written through the data module:
// USERS through the module's dataset of the table (so a stored password is
// journaled and announced like every change of USERS), each user's rights
// text from it (LRIGHTS), the SYSTEMS flags, the journal.
class TDMLoginData : public TLoginData
{
public:
    explicit TDMLoginData(TDM &dm);
    ~TDMLoginData() override;

    QList<TLoginUser> Users() override;
    bool FullLogin() override { return systemsFlag(QStringLiteral("PAR16")); }
    bool SaveInvalidPassword() override { return systemsFlag(QStringLiteral("PAR17")); }
    void AddEvent(int event, int commentType, const QString &comment) override;
    void StorePassword(int userId, const QString &credential) override;
    int AddUser(const QString &name, const QString &credential) override;
    // A new attachment with the same parameters, the module's datasets that
    // were open opened again on it.
    void Reconnect() override;

private:
    bool systemsFlag(const QString &column);
    TFTable &users();

    TDM &m_dm;
    // The module's table datasets for the login's duration, when the program holds none.
    std::unique_ptr<TDMTables> m_ownTables;
};
