/*
 * Renders one monitor record as a text line of six fields joined by " | ". The key and owner
 * helpers return an empty text when the record has none, and orDash turns that into a dash, so the
 * fields keep their places.
 */
#include "MonitorLine.h"

#include "CommonNames.h"
#include "CommonTime.h"

#include <QStringList>

namespace gardix::link {

namespace {

QString orDash(const QString &text)
{
    // simplified() also folds line breaks inside a name, which would otherwise split the record.
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text.simplified();
}

QString eventText(const TEventData &record)
{
    const int event = record.Event;
    const QString name = GetEventName(CommonAppMain, event);
    return name.isEmpty() ? QStringLiteral("событие %1").arg(event) : name;
}

// The record carries the key number as the database keeps it (KEYS.K).
QString keyText(const TEventData &record)
{
    if (record.PKey <= 0)
        return QString();
    return QStringLiteral("ключ %1 %2").arg(int(record.LKey)).arg(record.LKeyName.text());
}

QString ownerText(const TEventData &record)
{
    if (record.PCard <= 0)
        return QString();
    // An empty second part leaves two spaces here; orDash folds them into one.
    return QStringList{record.LName1.text(), record.LName2.text(), record.LName3.text()}.join(' ');
}

} // namespace

QString MonitorLine(const TEventData &record)
{
    const QDateTime moment = GetDateTime(record.D, record.T);
    return QStringList{QString::number(int(record.ID)),
                       moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                       eventText(record),
                       orDash(record.LObject.text()),
                       orDash(keyText(record)),
                       orDash(ownerText(record))}
        .join(QStringLiteral(" | "));
}

} // namespace gardix::link
