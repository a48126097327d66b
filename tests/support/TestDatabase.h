#pragma once
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A private database of one test case (or one benchmark run) in a temporary
// folder, attached as SYSDBA with UTF8; removed with the folder.
class TestDatabase
{
public:
    enum TContent {
        // A copy of the template database that the test run builds first: the
        // full schema, no site data (GARDIX_TEST_TEMPLATE in the environment
        // may name another template).
        FromTemplate,
        // A new database without tables, for the tests of the Firebird layer
        // and of the datasets on tables of their own.
        Empty,
        // The schema built here and now, for programs run by hand, where no
        // test run has built the template (the benchmarks); forced writes off.
        FromSchema,
    };

    explicit TestDatabase(TContent content);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    FBDatabase &db() { return *m_db; }
    QString path() const { return m_path; }
    FBConnectParams params() const;

    // Runs each statement in a transaction of its own and commits it (a table
    // made by DDL is usable only after its commit).
    void run(const QStringList &statements);
    // The first column of the first row of a query, or an invalid QVariant;
    // queries run in a write transaction that is committed, so selectable
    // procedures may change data.
    QVariant scalar(const QString &sql);
    // Every row of a query as its columns joined by '|', rows in query order.
    QStringList rows(const QString &sql);

    // Moves the database file into another folder (a file system of its
    // own) and attaches it there.
    void moveInto(const QString &folder);

    // Reaches the database through a server from now on: path() is the
    // server's path of it (host/port:file), attached as the user given.
    void reachThrough(const QString &serverPath, const QString &user, const QString &password);

    // A new database file "<name>-<uuid>.gdb" on the Firebird server the test
    // environment names (GARDIX_TEST_SERVER, _USER, _PASSWORD and a folder
    // the server may write, GARDIX_TEST_SERVER_DIR), with its credentials.
    static FBConnectParams serverParams(const QString &name);
    // Such a database with the full schema: the template copied into the
    // server's folder (the server of the tests runs on this machine), for
    // the cases that only need the schema there. Making it through the
    // server takes hundreds of exchanges, each a moment for a connection
    // of a loaded server to be dropped.
    static FBConnectParams serverCopyOfTemplate(const QString &name);

private:
    static QString templatePath();
    void copyTemplate();

    QTemporaryDir m_dir;
    QString m_path;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    std::unique_ptr<FBDatabase> m_db;
};
