#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

// A file system of its own and of a small size (tmpfs), mounted on a
// temporary folder for one case and unmounted after it: a real full disk
// under a database, as an operator's site meets it. Mounting needs root (the
// CI machines and the developers' run the suite as root); elsewhere
// whyUnusable() says so and the case skips.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) == 0)
            m_mounted = true;
        else
            m_why = QStringLiteral("no tmpfs of its own can be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    QString whyUnusable() const { return m_why; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes all the room left but the bytes given, in a file of its own.
    bool fillLeaving(qint64 bytes)
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(4096, 'x');
        while (free() > bytes)
            if (filler.write(block.constData(), qMin<qint64>(block.size(), free() - bytes)) <= 0)
                break;
        filler.close();
        return free() <= bytes + 4096;
    }
    // Frees the room the filler took.
    void emptyFiller() { QFile::remove(filePath(QStringLiteral("filler"))); }

    qint64 free() const
    {
        struct statvfs info {};
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
            return 0;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
