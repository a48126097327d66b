/*
 * Builds the folder's path, creates it and sets its mode on each call, so a folder that already
 * exists is covered too.
 */
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

QString PrivateRuntimeFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The user id keeps users apart in the shared temporary folder.
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
    const QString folder = base + QStringLiteral("/gardix");
    // Other users can neither reach nor replace what lies here.
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return folder;
}
