/*
 * Flattens a journal event and its looked-up facts into one fixed-layout record, without lookups
 * or state of its own. MonitorRecord starts from a fresh record, copies the event's references and
 * the names found for them, and calls copyOwner only when there is an owner. Optional dates go
 * through dateTimeValue, while the event's own moment stays split into day and milliseconds.
 */
#include "MonitorRecord.h"

#include "CommonTime.h"
#include "EventDataText.h"

namespace gardix::link {
namespace {

// The days-since-1899 value of a moment; 0 for none.
double dateTimeValue(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0.0;
    return JoinDateTime(GetDayNumber(moment.date()), GetMilliseconds(moment.time()));
}

// Dates the owner lacks arrive as 0, through dateTimeValue.
void copyOwner(TEventData &data, const TCardKey &owner)
{
    data.LTabN = owner.LTabN;
    data.LName1.setText(owner.LName1);
    data.LName2.setText(owner.LName2);
    data.LName3.setText(owner.LName3);
    data.PGroup = owner.PGroup;
    data.PFirm = owner.PFirm;
    data.PDepartment = owner.PDepartment;
    data.LGroup.setText(owner.LGroup);
    data.LFirm.setText(owner.LFirm);
    data.LDepartment.setText(owner.LDepartment);
    data.LPost.setText(owner.LPost);
    data.DCreate = dateTimeValue(owner.DCreate);
    data.DModify = dateTimeValue(owner.DModify);
    data.DPhoto = dateTimeValue(owner.DPhoto);
    data.DSound = dateTimeValue(owner.DSound);
    data.DFields = dateTimeValue(owner.DFields);
    data.DDivorce = dateTimeValue(owner.DDivorce);
    data.WeightMin = owner.WeightMin;
    data.WeightMax = owner.WeightMax;
}

} // namespace

TEventData MonitorRecord(const TJournalEvent &event, const TMonitorFacts &facts)
{
    TEventData data = TEventData::make();
    data.Priority = facts.priority;
    // MonitorLink does not take a record whose D and T are both 0, so the event needs a real
    // moment.
    data.D = GetDayNumber(event.moment.date());
    data.T = GetMilliseconds(event.moment.time());
    data.PCard = event.pCard;
    data.PUser = event.pUser.value_or(0);
    data.PComputer = facts.computer;
    data.Application = facts.application;
    data.Event = event.event;
    // A value that does not convert to a number becomes 0.
    data.PObject = event.pObject.toInt();
    data.PKey = event.pKey;
    data.CommentType = event.commentType.isNull() ? 0 : event.commentType.toInt();
    data.Comment.setText(event.comment.isNull() ? QString() : event.comment.toString());
    data.PAZoneIn = event.pAZoneIn;
    data.PAZoneOut = event.pAZoneOut;
    data.PVideo = event.pVideo;
    data.LUser.setText(facts.userName);
    data.LComputer.setText(facts.computerName);
    data.LObject.setText(event.lObject);
    // The top bit is already inverted in the facts; inverting it here again would undo that.
    data.LKey = facts.keyNumber;
    data.LKeyName.setText(facts.keyName);
    data.LKeyType = facts.keyType;
    data.PCardType = event.pCardType;
    data.DFrom = dateTimeValue(event.dFrom);
    data.DTo = dateTimeValue(event.dTo);
    data.PALevel = event.pALevel;
    data.PGLevel = event.pGLevel;
    data.PMaket = event.pMaket;
    // The owner is only read during this call; without one its fields stay as make() left them.
    if (facts.owner)
        copyOwner(data, *facts.owner);
    data.LALevel.setText(facts.aLevelName);
    data.LGLevel.setText(facts.gLevelName);
    data.LMaket.setText(facts.maketName);
    data.LAZoneIn.setText(facts.zoneInName);
    data.LAZoneOut.setText(facts.zoneOutName);
    // ID, LCurALevel and the seal are not set here: MonitorServer zeroes LCurALevel and seals its
    // copy in addEvent, and numbers the record when it answers a request.
    return data;
}

} // namespace gardix::link
