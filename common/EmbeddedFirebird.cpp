#include "EmbeddedFirebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// Bumped whenever the root's content changes, so that an older root is rebuilt.
const char *const rootLayout = "gardix-firebird-root 1";

const char *const firebirdConf =
    "# Written by Gardix: the embedded engine shares database files between processes.\n"
    "ServerMode = SuperClassic\n";

QString engineDir()
{
    return QString::fromUtf8(GARDIX_FIREBIRD_ENGINE_DIR);
}

QString rootFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + "/gardix/firebird";
}

bool isComplete(const QString &root)
{
    QFile stamp(root + "/gardix.layout");
    return stamp.open(QIODevice::ReadOnly) && stamp.readAll() == rootLayout;
}

void fail(const QString &what)
{
    throw std::runtime_error(("Firebird root: " + what).toStdString());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail("cannot write " + path);
}

void link(const QString &target, const QString &name)
{
    if (!QFile::link(target, name))
        fail("cannot link " + name);
}

// The intl folder must be a real copy: the engine finds the character set
// configuration relative to the library's real path, and a linked folder
// loses WIN1251.
void copyIntl(const QString &to)
{
    QDir().mkpath(to);
    const QDir from(engineDir() + "/intl");
    for (const QString &name : from.entryList(QDir::Files)) {
        QFile source(from.absoluteFilePath(name));
        if (!source.open(QIODevice::ReadOnly))
            fail("cannot read " + source.fileName());
        writeFile(to + "/" + name, source.readAll());
    }
}

void buildRoot(const QString &folder)
{
    QDir().mkpath(folder);
    link(engineDir() + "/plugins", folder + "/plugins");
    link(engineDir() + "/firebird.msg", folder + "/firebird.msg");
    link(engineDir() + "/plugins.conf", folder + "/plugins.conf");
    copyIntl(folder + "/intl");
    writeFile(folder + "/firebird.conf", firebirdConf);
    writeFile(folder + "/databases.conf", QByteArray());
    writeFile(folder + "/gardix.layout", rootLayout);
}

// Several programs may start at once: each builds in a folder of its own and
// renames it into place; the loser of the race throws its copy away.
void ensureRoot(const QString &root)
{
    if (isComplete(root))
        return;
    const QString staging = root + ".tmp." + QString::number(getpid());
    QDir(staging).removeRecursively();
    buildRoot(staging);
    if (QDir(root).exists() && !isComplete(root)) {
        const QString stale = root + ".old." + QString::number(getpid());
        QDir().rename(root, stale);
        QDir(stale).removeRecursively();
    }
    if (!QDir().rename(staging, root))
        QDir(staging).removeRecursively();
    if (!isComplete(root))
        fail("cannot prepare " + root);
}

} // namespace

QString PrepareEmbeddedFirebird()
{
    static const QString root = [] {
        const QString folder = rootFolder();
        ensureRoot(folder);
        setenv("FIREBIRD", QFile::encodeName(folder).constData(), 1);
        return folder;
    }();
    return root;
}
