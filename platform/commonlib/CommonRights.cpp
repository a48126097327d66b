#include "CommonRights.h"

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
