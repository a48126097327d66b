#pragma once
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class FBDatabase;

// A short text for the people at one computer of the site ("please leave the
// system before maintenance"). The site has no messenger service of its own,
// so a message is a row of OUSERS (object type -46) addressed to the
// computer's COMPS id; every program of the system running on that computer
// shows it once. A message sent while none ran there waits for the first
// that starts. The first program to show a message marks its row (object
// type -47), so that no program started later on the computer shows it
// again. A row stays for a day and is then dropped by the next sender.

inline constexpr int computerMessageType = -46;
inline constexpr int shownComputerMessageType = -47;

struct TComputerMessage
{
    int senderUserId = 0;
    QDateTime moment;
    QString text;
};

// Writes one message for the computer. Raises the database's errors.
void PostComputerMessage(FBDatabase &db, int computerId, const TComputerMessage &message);

// What one program has shown of its computer's messages.
class TComputerMessageReader
{
public:
    // The messages for the computer that this program has not shown yet,
    // oldest first; each one shown is marked as taken. At the first read
    // the messages already there were for the programs running then; when
    // no other program of the system runs on the computer (active users of
    // object type -6), those that none has shown waited for this one.
    // Raises the database's errors.
    QList<TComputerMessage> ReadNew(FBDatabase &db, int computerId);

private:
    QSet<QString> m_shown; // by POBJECT, D and T
    bool m_started = false;
};
