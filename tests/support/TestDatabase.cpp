/*
 * Gives a test case a database file in a temporary folder and helpers that run SQL on it. The
 * constructor prepares the embedded engine first, then copies, creates or builds the database and
 * leaves it connected. The path, user and password members say where it is; params() reads them
 * afresh, so moving or redirecting the database means detaching, changing them and attaching
 * again. The two static server functions touch no instance and leave attaching to their caller.
 */
#include "TestDatabase.h"

#include "EmbeddedFirebird.h"
#include "SchemaScripts.h"

#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace {

// Made once per process, before any case points the cache folder at a
// temporary one of its own: the engine's tools that a case starts (gfix)
// find the engine's configuration through the root, and a root inside an
// earlier case's folder is gone with that case. A failure here is told by
// the first database's own call.
const bool engineRootMade = [] {
    try {
        PrepareEmbeddedFirebird();
        return true;
    } catch (const std::exception &) {
        // An exception leaving a static initializer would end the process before main runs.
        return false;
    }
}();

} // namespace

TestDatabase::TestDatabase(TContent content)
{
    PrepareEmbeddedFirebird();
    m_path = m_dir.path() + QStringLiteral("/test.gdb");
    m_db = std::make_unique<FBDatabase>();
    switch (content) {
    case FromTemplate:
        copyTemplate();
        m_db->attach(params());
        break;
    case Empty:
        m_db->create(params(), 8192);
        break;
    case FromSchema: {
        // Changed on a local copy: params() builds a new value each time, so a later attach, as in
        // moveInto(), does not carry this setting.
        FBConnectParams unforced = params();
        unforced.forcedWrites = false;
        CreateGardixDatabase(*m_db, unforced);
        break;
    }
    }
}

QString TestDatabase::templatePath()
{
    // The built-in path serves only when the variable is unset; one set to an empty string yields
    // an empty path and the throw below.
    const QString path = qEnvironmentVariable("GARDIX_TEST_TEMPLATE", QStringLiteral(GARDIX_TEST_TEMPLATE));
    if (!QFile::exists(path))
        throw std::runtime_error("the template database is missing: " + path.toStdString());
    return path;
}

void TestDatabase::copyTemplate()
{
    if (!QFile::copy(templatePath(), m_path))
        throw std::runtime_error("cannot copy the template database");
    // QFile::copy carries the source's permissions over, so a read-only template would leave a
    // copy that cannot be written.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

// A case may have detached already. Members are destroyed in reverse order, so the connection
// object goes before the folder that holds its file.
TestDatabase::~TestDatabase()
{
    if (m_db->isConnected())
        m_db->detach();
}

void TestDatabase::moveInto(const QString &folder)
{
    // Detached first, so this connection writes nothing while the file is copied. If the move
    // throws, the database stays detached.
    m_db->detach();
    const QString moved = folder + QStringLiteral("/test.gdb");
    // A copy and a removal: a rename cannot cross file systems.
    if (!QFile::copy(m_path, moved) || !QFile::remove(m_path))
        throw std::runtime_error("cannot move the database into " + folder.toStdString());
    m_path = moved;
    m_db->attach(params());
}

void TestDatabase::reachThrough(const QString &serverPath, const QString &user, const QString &password)
{
    // Nothing is copied: the database must already exist at serverPath.
    m_db->detach();
    m_path = serverPath;
    m_user = user;
    m_password = password;
    m_db->attach(params());
}

FBConnectParams TestDatabase::params() const
{
    FBConnectParams params;
    params.path = m_path;
    params.user = m_user;
    params.password = m_password;
    return params;
}

void TestDatabase::run(const QStringList &statements)
{
    FBTransaction transaction(m_db.get());
    for (const QString &sql : statements) {
        transaction.start();
        try {
            transaction.executeImmediate(sql);
        } catch (...) {
            // Only the failing statement is undone: if the second of three fails, the first stays
            // committed and the third never runs.
            transaction.rollback();
            throw;
        }
        transaction.commit();
    }
}

QVariant TestDatabase::scalar(const QString &sql)
{
    FBTransaction transaction(m_db.get());
    FBStatement statement(m_db.get(), &transaction);
    statement.setSQL(sql);
    statement.execute();
    // Read before the statement closes; no row gives an invalid QVariant.
    QVariant value = statement.fetch() ? statement.value(0) : QVariant();
    statement.close();
    transaction.commit();
    return value;
}

QStringList TestDatabase::rows(const QString &sql)
{
    FBTransaction transaction(m_db.get());
    FBStatement statement(m_db.get(), &transaction);
    statement.setSQL(sql);
    statement.execute();
    QStringList result;
    while (statement.fetch()) {
        QStringList columns;
        // A row of 1, NULL and 'a' becomes "1|null|a"; a '|' inside a value is not escaped.
        for (int i = 0; i < statement.columnCount(); ++i)
            columns << (statement.isNull(i) ? QStringLiteral("null") : statement.asString(i));
        result << columns.join('|');
    }
    transaction.commit();
    return result;
}

FBConnectParams TestDatabase::serverParams(const QString &name)
{
    // Only names a file, creating none; the UUID keeps parallel cases apart.
    FBConnectParams params;
    params.path = qEnvironmentVariable("GARDIX_TEST_SERVER") + ':' + qEnvironmentVariable("GARDIX_TEST_SERVER_DIR")
                  + QStringLiteral("/%1-%2.gdb").arg(name, QUuid::createUuid().toString(QUuid::Id128));
    params.user = qEnvironmentVariable("GARDIX_TEST_SERVER_USER");
    params.password = qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD");
    return params;
}

FBConnectParams TestDatabase::serverCopyOfTemplate(const QString &name)
{
    const FBConnectParams params = serverParams(name);
    // Everything after the first colon: "host/3050:/data/a.gdb" gives "/data/a.gdb".
    const QString file = params.path.section(QLatin1Char(':'), 1);
    if (!QFile::copy(templatePath(), file))
        throw std::runtime_error("cannot copy the template database to " + file.toStdString());
    // Read and written by the server's own account.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                    | QFile::ReadOther | QFile::WriteOther);
    return params;
}
