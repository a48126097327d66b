#include "CommonRights.h"

#include <QStringList>

#include <span>

namespace {

#include "CommonRights.inc"

// Kandrel numbers its rights on a list of its own (application 5); every
// other program uses the main list.
std::span<const RightEntry> rightsOf(int app)
{
    if (app == 5)
        return kandrelRights;
    return mainRights;
}

} // namespace

int GetIDOfRight(int app, int position)
{
    const auto list = rightsOf(app);
    if (position < 0 || position >= int(list.size()))
        return -1;
    return list[position].id;
}

QByteArray GetRightList(int app)
{
    QByteArray stream;
    for (const RightEntry &entry : rightsOf(app)) {
        stream.append(QByteArray(entry.level, '\t'));
        stream.append(entry.caption);
        stream.append('\n');
    }
    return stream;
}

QList<RightEntry> GetRightEntries(int app)
{
    const auto list = rightsOf(app);
    return QList<RightEntry>(list.begin(), list.end());
}

int GetRightIDByName(int app, const QString &name)
{
    const QByteArray latin = name.toLatin1();
    for (const RightEntry &entry : rightsOf(app))
        if (latin == entry.name)
            return entry.id;
    return -1;
}

QString GetRightPathByName(int app, const QString &name)
{
    const QByteArray latin = name.toLatin1();
    QStringList path; // the captions of the entries above the one read last, by level
    for (const RightEntry &entry : rightsOf(app)) {
        path = path.mid(0, entry.level);
        path << QString::fromUtf8(entry.caption);
        if (latin == entry.name)
            return path.join(QStringLiteral(" / "));
    }
    return name;
}
