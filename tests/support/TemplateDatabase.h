#pragma once
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A private copy of the template database (the full schema, no site data) in
// a temporary folder, attached with UTF8; removed with the folder. The
// template is the one the test run builds first (GARDIX_TEST_TEMPLATE in the
// environment may name another).
class TemplateDatabase
{
public:
    TemplateDatabase();
    ~TemplateDatabase();

    FBDatabase &db() { return *m_db; }
    QString path() const { return m_path; }
    FBConnectParams params() const;

    // Runs each statement in a transaction of its own and commits it.
    void run(const QStringList &statements);
    // The first column of the first row of a query, or an invalid QVariant;
    // queries run in a write transaction that is committed, so selectable
    // procedures may change data.
    QVariant scalar(const QString &sql);
    // Every row of a query as its columns joined by '|', rows in query order.
    QStringList rows(const QString &sql);

    // A new database file "<name>-<uuid>.gdb" on the Firebird server the test
    // environment names (GARDIX_TEST_SERVER, _USER, _PASSWORD and a folder
    // the server may write, GARDIX_TEST_SERVER_DIR), with its credentials.
    static FBConnectParams serverParams(const QString &name);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<FBDatabase> m_db;
};
