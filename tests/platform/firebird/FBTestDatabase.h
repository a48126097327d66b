#pragma once
#include "FBDatabase.h"
#include "FBTransaction.h"

#include <QTemporaryDir>
#include <memory>

// A new, empty database file in a temporary folder, attached with UTF8 and
// removed with the folder. Prepares the embedded engine first.
class FBTestDatabase
{
public:
    FBTestDatabase();
    ~FBTestDatabase();

    FBDatabase &db() { return *m_db; }
    QString path() const { return m_path; }
    FBConnectParams params() const;

    // Runs DDL or DML texts, committing each.
    void run(const QStringList &statements);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<FBDatabase> m_db;
};
