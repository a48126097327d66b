#include "DeviceChanges.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The nodes of a folder, each with whether it is a block device (a disk or
// volume, whose coming and going is no reader's business).
QHash<QString, bool> nodesOf(const QString &folder)
{
    QHash<QString, bool> nodes;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        const bool block = ::lstat(QFile::encodeName(dir.absoluteFilePath(name)).constData(), &info) == 0
                           && S_ISBLK(info.st_mode);
        nodes.insert(name, block);
    }
    return nodes;
}

// The device folder, its input devices, and the buses of USB devices
// (scanners and readers the vendors' libraries reach without a driver).
QStringList watchedFolders(const QString &deviceFolder)
{
    QStringList folders{deviceFolder, deviceFolder + QStringLiteral("/input")};
    const QDir usb(deviceFolder + QStringLiteral("/bus/usb"));
    for (const QString &bus : usb.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << usb.absoluteFilePath(bus);
    return folders;
}

class DeviceWatch : public QObject
{
public:
    DeviceWatch(QTimer *refresh, const QString &deviceFolder) : QObject(refresh), m_refresh(refresh)
    {
        for (const QString &folder : watchedFolders(deviceFolder))
            if (QDir(folder).exists()) {
                m_watcher.addPath(folder);
                m_nodes.insert(folder, nodesOf(folder));
            }
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatch::changed);
    }

private:
    void changed(const QString &folder)
    {
        const QHash<QString, bool> now = nodesOf(folder);
        const QHash<QString, bool> before = m_nodes.value(folder);
        m_nodes.insert(folder, now);
        const auto readerChange = [](const QHash<QString, bool> &from, const QHash<QString, bool> &other) {
            for (auto it = from.begin(); it != from.end(); ++it)
                if (!it.value() && !other.contains(it.key()))
                    return true;
            return false;
        };
        if (readerChange(now, before) || readerChange(before, now))
            m_refresh->start();
    }

    QTimer *m_refresh;
    QFileSystemWatcher m_watcher;
    QHash<QString, QHash<QString, bool>> m_nodes;
};

} // namespace

void WatchDeviceChanges(QTimer *refresh, const QString &deviceFolder)
{
    new DeviceWatch(refresh, deviceFolder);
}
