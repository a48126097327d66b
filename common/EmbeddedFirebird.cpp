#include "EmbeddedFirebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// What failed, in the operator's words, with the system's reason: a home
// folder that cannot be written is the usual one.
[[noreturn]] void fail(const QString &what, const QString &why)
{
    throw std::runtime_error(QStringLiteral("Не удалось подготовить папку ядра базы данных: %1 (%2).")
                                 .arg(what, why)
                                 .toStdString());
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("не создана папка %1").arg(path), systemReason());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail(QStringLiteral("не записан файл %1").arg(path), file.errorString());
}

void link(const QString &target, const QString &name)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) != 0)
        fail(QStringLiteral("не создана ссылка %1").arg(name), systemReason());
}

// The intl folder must be a real copy: the engine finds the character set
// configuration relative to the library's real path, and a linked folder
// loses WIN1251.
void copyIntl(const QString &to)
{
    makeFolder(to);
    const QDir from(engineDir() + "/intl");
    for (const QString &name : from.entryList(QDir::Files)) {
        QFile source(from.absoluteFilePath(name));
        if (!source.open(QIODevice::ReadOnly))
            fail(QStringLiteral("не прочитан файл %1").arg(source.fileName()), source.errorString());
        writeFile(to + "/" + name, source.readAll());
    }
}

void buildRoot(const QString &folder)
{
    makeFolder(folder);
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
        fail(QStringLiteral("папка %1 не готова").arg(root), QStringLiteral("её содержимое неполно"));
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
