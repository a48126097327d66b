#pragma once
// The operator's commands for one person: let him through an access point
// at once or within a time window, and reset or set the anti-passback
// state of his keys. Each writes a journal row and queues its commands in
// EVOUT for Server.
#include <QString>
#include <QTime>

#include <optional>

class TDM;

struct TLetThrough
{
    int device = 0;      // the access point (a reader)
    QString deviceName;  // as shown; the journal row's object name
    int card = 0;        // the person
    int key = 0;         // 0: any key of the person
    QString reason;
    // "Позже в течение:": the length of the window; none: "Сейчас".
    std::optional<QTime> within;
    QString withinCaption = QStringLiteral("Позже в течение:");
};

// The journal row (event 30, comment type 48, the reason, with the window
// in brackets when there is one; by key with the key's issue) and the
// command: 48 (INFO the person, MISC the key) at once, -48 (INFO the
// window in ms, MISC the key or minus the person for any key) within a window.
void LetHimGo(TDM &dm, const TLetThrough &pass);

// The journal row (event 126, comment type 122 to reset, 123 to set) and
// one command per key of the person (INFO 0, MISC the moment as packed
// seconds). Returns the number of keys.
int SetPersonAntiPassback(TDM &dm, int card, bool reset);
