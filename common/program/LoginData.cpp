#include "LoginData.h"

#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "TableState.h"

#include <QApplication>

#include <QScopeGuard>

namespace {

constexpr int rightTypesTable = 1;
constexpr int usersTable = 3;

} // namespace

TDMLoginData::TDMLoginData(TDM &dm) : m_dm(dm) {}

TDMLoginData::~TDMLoginData() = default;

// The module's USERS dataset, open, with the right types it looks each
// user's rights up in. A program whose module holds no table datasets (a
// process that keeps its own model) gets them for the login's duration.
TFTable &TDMLoginData::users()
{
    if (!m_dm.TableByTag(usersTable))
        m_ownTables = std::make_unique<TDMTables>(m_dm);
    for (int tag : {rightTypesTable, usersTable})
        if (TFTable *table = m_dm.TableByTag(tag); table && !table->isActive())
            OpenTable(table);
    return *m_dm.TableByTag(usersTable);
}

QList<TLoginUser> TDMLoginData::Users()
{
    TFTable &table = users();
    QList<TLoginUser> list;
    table.disableControls();
    const PositionBookmark position = GetPositionBookmark(&table);
    const auto restore = qScopeGuard([&table, &position] {
        GotoPositionBookmark(&table, position);
        table.enableControls();
    });
    for (table.first(); !table.eof(); table.next())
        list << TLoginUser{table.fieldByName(QStringLiteral("ID"))->asInteger(),
                           table.fieldByName(QStringLiteral("NAME"))->asString(),
                           table.fieldByName(QStringLiteral("PASSWRD"))->value().toString(),
                           table.fieldByName(QStringLiteral("LRIGHTS"))->asString()};
    return list;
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
    TFTable &table = users();
    if (!LocateRecord(&table, QStringLiteral("ID"), userId))
        return; // the user was removed meanwhile: nothing left to store
    table.edit();
    table.fieldByName(QStringLiteral("PASSWRD"))->setValue(credential);
    table.post();
}

int TDMLoginData::AddUser(const QString &name, const QString &credential)
{
    TFTable &table = users();
    table.append();
    table.fieldByName(QStringLiteral("NAME"))->setValue(name);
    table.fieldByName(QStringLiteral("PASSWRD"))->setValue(credential);
    table.post();
    return table.fieldByName(QStringLiteral("ID"))->asInteger();
}

namespace {

// The transactions running on the database, wherever the program keeps them
// (the data module, its datasets, the windows' own).
QList<FBTransaction *> runningTransactions(TDM &dm)
{
    QList<QObject *> owners{&dm};
    for (QWidget *window : QApplication::topLevelWidgets())
        owners << window;
    for (TFTable *table : TableState().TableList)
        owners << table->parent();
    QList<FBTransaction *> running;
    for (QObject *owner : owners)
        for (FBTransaction *transaction : owner->findChildren<FBTransaction *>())
            if (transaction->database() == &dm.Database && transaction->inTransaction()
                && !running.contains(transaction))
                running << transaction;
    return running;
}

} // namespace

void TDMLoginData::Reconnect()
{
    QList<TFTable *> open;
    for (TFTable *table : TableState().TableList)
        if (table->isActive())
            open << table;
    const QList<FBTransaction *> running = runningTransactions(m_dm);
    const FBConnectParams params = m_dm.Database.params();
    try {
        m_dm.Disconnect();
    } catch (const EFBError &) {
        // The dropped attachment cannot be left in order; its handle is gone all the same.
    }
    m_dm.Connect(params);
    for (FBTransaction *transaction : running)
        if (!transaction->inTransaction())
            transaction->start();
    for (TFTable *table : open)
        OpenTable(table);
}
