#include "ComputerMessage.h"

#include "CommonTime.h"
#include "DynSQL.h"
#include "FBStatement.h"

#include <QRandomGenerator>

namespace {

// Rows older than this were for a computer where nothing ran to show them.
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

QList<TComputerMessage> TakeComputerMessages(FBDatabase &db, int computerId)
{
    QList<TWaitingRow> waiting;
    RunOneOff(&db,
              QStringLiteral("SELECT PUSER, POBJECT, D, T, OBJECTS FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=? "
                             "ORDER BY D, T"),
              {computerMessageType, computerId}, [&](FBStatement &s) {
                  waiting << TWaitingRow{s.asInt(0), s.asInt(1), s.asInt(2), s.asInt(3),
                                         QString::fromUtf8(s.asBlob(4))};
              });
    QList<TComputerMessage> taken;
    for (const TWaitingRow &row : waiting) {
        // Only the program whose delete removed the row shows it.
        bool removed = false;
        RunOneOff(&db,
                  QStringLiteral("DELETE FROM OUsers WHERE OBJECTTYPE=? and PCOMPUTER=? and POBJECT=? and D=? and T=? "
                                 "ROWS 1 RETURNING POBJECT"),
                  {computerMessageType, computerId, row.tag, row.d, row.t}, [&](FBStatement &) { removed = true; });
        if (removed)
            taken << TComputerMessage{row.sender, GetDateTime(row.d, row.t), row.text};
    }
    return taken;
}
