#pragma once
// The rules of the key editor that do not depend on its window: the end of
// a key's validity that follows its start and card type, and the command
// that carries a changed issue to the controllers.
#include <QDateTime>

#include <optional>

enum TCardType
{
    ctPermanent = 0,
    ctTemporary = 1,
    ctOneTime = 2,
    ctGuest = 3
};

// The end of validity for a start: permanent a year, temporary a month (both
// less one day), one-time and guest the start itself; other types keep theirs.
// Months are calendar months (31 January + 1 month = 28 or 29 February).
std::optional<QDateTime> KeyPeriodEnd(int cardType, const QDateTime &from);

// An issue as the editor compares it: when the window was shown and at OK.
struct TIssueValues
{
    int pKey = 0; // 0: a new issue
    int pCard = 0; // the owner (not compared)
    int pALevel = 0, pGLevel = 0, pin = 0, cardType = 0, pMaket = 0, gid = 0;
    QDateTime dFrom, dTo;
    bool apb = false, guard = false;
};

// The comment types of the issue command.
enum TIssueComment
{
    icIssue = 0,     // issue, or a change of period or card type
    icReissue = 253, // sent again without change
    icAccess = 257,  // access level or PIN
    icGuard = 258,   // guard level, guard flag or keypad code
    icAntiPassback = 259,
    icLayout = 260,
};

struct TIssueCommand
{
    bool takeBackOld = false; // the old key goes back first (the issue row stays)
    bool issue = false;       // an issue command follows
    int commentType = icIssue;
};

// What the editor sends after posting the issue: the first rule that applies
// decides (new issue, replaced key, access, guard, anti-passback, layout,
// period or card type, re-issue); nothing when nothing changed and OK was
// pressed.
TIssueCommand DecideIssueCommand(const TIssueValues &was, const TIssueValues &now, bool reissue);
