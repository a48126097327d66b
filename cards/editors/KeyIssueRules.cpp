/*
 * Computes the end of a key's validity from its card type, and picks the command for a changed
 * issue by testing the differences in a fixed order. Both functions depend on their arguments
 * alone.
 */
#include "KeyIssueRules.h"

std::optional<QDateTime> KeyPeriodEnd(int cardType, const QDateTime &from)
{
    switch (cardType) {
    case ctPermanent:
        return QDateTime(from.date().addMonths(12).addDays(-1), from.time());
    case ctTemporary:
        // The time of day is kept. 31 January 2023 goes to 28 February, less one day: 27 February.
        return QDateTime(from.date().addMonths(1).addDays(-1), from.time());
    case ctOneTime:
    case ctGuest:
        return from;
    default:
        return std::nullopt;
    }
}

TIssueCommand DecideIssueCommand(const TIssueValues &was, const TIssueValues &now, bool reissue)
{
    // Must precede the key comparison, which would otherwise order a take-back of key 0.
    if (was.pKey == 0)
        return {false, true, icIssue};
    if (now.pKey != was.pKey)
        return {true, true, icIssue};
    const auto change = [](int commentType) { return TIssueCommand{false, true, commentType}; };
    // The order of the tests is the priority: a new access level together with a new layout is
    // sent once, as icAccess.
    if (now.pALevel != was.pALevel || now.pin != was.pin)
        return change(icAccess);
    if (now.pGLevel != was.pGLevel || now.guard != was.guard || now.gid != was.gid)
        return change(icGuard);
    if (now.apb != was.apb)
        return change(icAntiPassback);
    if (now.pMaket != was.pMaket)
        return change(icLayout);
    if (now.dFrom != was.dFrom || now.dTo != was.dTo || now.cardType != was.cardType)
        return change(icIssue);
    if (reissue)
        return change(icReissue);
    return {};
}
