/*
 * Keeps the four numbers of one command in a text file per controller, so that a later start can
 * find a write that was cut off. Open has to come first: without a path Set returns false, Clear
 * does nothing and Left gives no command.
 */
#include "ConfigWriteMark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

void TConfigWriteMark::Open(const QString &folder, int controllerId)
{
    QDir().mkpath(folder);
    m_path = QDir(folder).filePath(QStringLiteral("config-write-%1").arg(controllerId));
}

bool TConfigWriteMark::Set(const TCommand &command)
{
    if (m_path.isEmpty())
        return false;
    // Written aside and moved into place (synced first): a cut write leaves
    // the older mark or none, never half of one.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("%1 %2 %3 %4\n")
                   .arg(command.event)
                   .arg(command.pObject)
                   .arg(command.info)
                   .arg(command.misc)
                   .toLatin1());
    return file.commit();
}

void TConfigWriteMark::Clear()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

std::optional<TConfigWriteMark::TCommand> TConfigWriteMark::Left() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    // Set writes one line such as "5 7 3 0", which splits into exactly four fields; another count,
    // or a field that is no integer, counts as no mark at all.
    if (fields.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fields[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return TCommand{values[0], values[1], values[2], values[3]};
}
