#include "FBTestDatabase.h"

#include "EmbeddedFirebird.h"

FBTestDatabase::FBTestDatabase()
{
    PrepareEmbeddedFirebird();
    m_path = m_dir.filePath("test.fdb");
    m_db = std::make_unique<FBDatabase>();
    FBConnectParams p = params();
    m_db->create(p, 8192);
}

FBTestDatabase::~FBTestDatabase()
{
    m_db.reset();
}

FBConnectParams FBTestDatabase::params() const
{
    FBConnectParams p;
    p.path = m_path;
    p.user = "SYSDBA";
    return p;
}

void FBTestDatabase::run(const QStringList &statements)
{
    // Each in its own commit: a table made by DDL is usable only after it.
    FBTransaction transaction(m_db.get());
    for (const QString &sql : statements) {
        transaction.executeImmediate(sql);
        transaction.commit();
    }
}
