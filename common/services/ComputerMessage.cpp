#include "ComputerMessage.h"

#include "CommonTime.h"
#include "DM.h"
#include "DynSQL.h"
#include "FBStatement.h"

#include <QRandomGenerator>

namespace {

// Rows older than this have been shown by every program that ran meanwhile.
constexpr int staleDays = 1;

struct TWaitingRow
{
    int sender, tag, d, t;
    QString text;
};

} // namespace

void PostComputerMessage(FBDatabase &db, int computerId, const TComputerMessage &message)
{
    const QDateTime moment = message.moment.isValid() ? message.moment : QDateTime::currentDateTime();
    RunOneOff(&db, QStringLiteral("DELETE FROM OUsers WHERE OBJECTTYPE=? and D<?"),
              {computerMessageType, GetDayNumber(moment.date().addDays(-staleDays))});
    // POBJECT tells two equal messages of one moment apart, so that each is
    // taken on its own; it stays positive, as the journal's start and end rows
    // clear a user's rows of POBJECT 0 and below.
    const int tag = 1 + int(QRandomGenerator::global()->bounded(0x7FFFFFFE));
    RunOneOff(&db,
              QStringLiteral("INSERT INTO OUsers (PUSER,PCOMPUTER,POBJECT,OBJECTTYPE,D,T,OBJECTS) VALUES (?,?,?,?,?,?,?)"),
              {message.senderUserId, computerId, tag, computerMessageType, GetDayNumber(moment.date()),
               GetMilliseconds(moment.time()), message.text.toUtf8()});
}

QList<TComputerMessage> TComputerMessageReader::ReadNew(FBDatabase &db, int computerId)
{
    QList<TWaitingRow> waiting;
    RunOneOff(&db,
              QStringLiteral("SELECT PUSER, POBJECT, D, T, OBJECTS FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=? "
                             "ORDER BY D, T"),
              {computerMessageType, computerId}, [&](FBStatement &s) {
                  waiting << TWaitingRow{s.asInt(0), s.asInt(1), s.asInt(2), s.asInt(3),
                                         QString::fromUtf8(s.asBlob(4))};
              });
    const auto keyOf = [](const TWaitingRow &row) { return QStringLiteral("%1/%2/%3").arg(row.tag).arg(row.d).arg(row.t); };
    QList<TComputerMessage> fresh;
    if (!m_started) {
        m_started = true;
        int running = 0;
        RunOneOff(&db, QStringLiteral("SELECT COUNT(*) FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=?"),
                  {ActiveUserObjectType, computerId}, [&](FBStatement &s) { running = s.asInt(0); });
        // This program's own registration is one of them.
        if (running > 1) {
            for (const TWaitingRow &row : std::as_const(waiting))
                m_shown.insert(keyOf(row));
            return fresh;
        }
        for (const TWaitingRow &row : std::as_const(waiting))
            RunOneOff(&db,
                      QStringLiteral("DELETE FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=? and POBJECT=? and D=? "
                                     "and T=?"),
                      {computerMessageType, computerId, row.tag, row.d, row.t});
    }
    for (const TWaitingRow &row : std::as_const(waiting)) {
        if (m_shown.contains(keyOf(row)))
            continue;
        m_shown.insert(keyOf(row));
        fresh << TComputerMessage{row.sender, GetDateTime(row.d, row.t), row.text};
    }
    return fresh;
}
