#include "CommonTexts.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {

struct TextEntry
{
    int id;
    const char *text;
};

constexpr TextEntry texts[] = {
#include "CommonTexts.inc"
};

// Defaults of the connection parameters are settings of the installation,
// never literals of the programs: they live in "gardix/connection.ini" of the
// configuration folders (the user's first, then the machine's), group
// "Connection", under the parameter's name.
struct ConnectionDefault
{
    int id;
    int nameId;
    const char *fallback; // nullptr: nothing when the installation sets nothing
};

constexpr ConnectionDefault connectionDefaults[] = {
    {9352, 9350, "SYSDBA"},
    {9353, 9351, nullptr},
    {9355, 9354, "UTF8"},
    {9357, 9356, "3"},
};

QMutex overridesLock;
QHash<int, QString> &overrides()
{
    static QHash<int, QString> map;
    return map;
}

QString tableText(int id)
{
    for (const TextEntry &entry : texts)
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    return {};
}

QString installationDefault(const ConnectionDefault &entry)
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("gardix/connection.ini"));
    if (!file.isEmpty()) {
        QSettings settings(file, QSettings::IniFormat);
        const QString key = QStringLiteral("Connection/") + tableText(entry.nameId);
        if (settings.contains(key))
            return settings.value(key).toString();
    }
    return entry.fallback ? QString::fromUtf8(entry.fallback) : QString();
}

} // namespace

QString GetStr(int id)
{
    {
        QMutexLocker locker(&overridesLock);
        const auto it = overrides().constFind(id);
        if (it != overrides().cend())
            return *it;
    }
    for (const ConnectionDefault &entry : connectionDefaults)
        if (entry.id == id)
            return installationDefault(entry);
    return tableText(id);
}

void SetStr(int id, const QString &text)
{
    QMutexLocker locker(&overridesLock);
    overrides().insert(id, text);
}

QString GetInfoMsg()
{
    return QStringLiteral("Информация");
}

QList<int> GetStrIds()
{
    QList<int> ids;
    for (const TextEntry &entry : texts)
        ids.append(entry.id);
    for (const ConnectionDefault &entry : connectionDefaults)
        ids.append(entry.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString FormatText(const QString &format, const QVariantList &values)
{
    QString result;
    result.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar kind = i + 1 < format.size() ? format[i + 1] : QChar();
        if (c != '%' || (kind != 's' && kind != 'd' && kind != '%')) {
            result += c;
            continue;
        }
        ++i;
        if (kind == '%')
            result += '%';
        else if (next < values.size())
            result += kind == 'd' ? QString::number(values[next++].toLongLong()) : values[next++].toString();
    }
    return result;
}

QString FormatStr(int id, const QVariantList &values)
{
    return FormatText(GetStr(id), values);
}
