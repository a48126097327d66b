#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

class FBDatabase;

// A short text for the people at one computer of the site ("please leave the
// system before maintenance"). The site has no messenger service of its own,
// so a message is a row of OUSERS (object type -46) addressed to the
// computer's COMPS id; the first running program of the system on that
// computer to take the row shows it, so each message is shown once, however
// many programs run there. A row nobody took within a day is dropped by the
// next sender.

inline constexpr int computerMessageType = -46;

struct TComputerMessage
{
    int senderUserId = 0;
    QDateTime moment;
    QString text;
};

// Writes one message for the computer. Raises the database's errors.
void PostComputerMessage(FBDatabase &db, int computerId, const TComputerMessage &message);

// Takes (reads and removes) the messages waiting for the computer, oldest
// first; a message another program took meanwhile is not returned. Raises
// the database's errors.
QList<TComputerMessage> TakeComputerMessages(FBDatabase &db, int computerId);
