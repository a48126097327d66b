#pragma once
// The EVIN text of an event: the fields of its TEventData record (all but
// ID, LCurALevel and the seal) as the 61 items of a comma text, numbers in
// upper-case hexadecimal. The server writes it into EVIN.COMMENT; a monitor
// without a server connection reads events back from it.
#include "SocketRecords.h"

#include <QString>

namespace gardix::link {

QString EventDataText(const TEventData &record);
// The same text cut to at most maxLength characters (a column's size): the
// texts are shortened one by one, the last item first, so that every item
// stays and the text still reads back into a record.
QString FitEventDataText(const TEventData &record, int maxLength);

// Fills record from an EVIN text: ID 0 (the row's ID is the caller's), the
// seal and LCurALevel zero. False, with record untouched, when an item is
// missing or a number item is not 1 to 8 hexadecimal digits. Texts longer
// than their field are cut to it.
bool ParseEvInComment(TEventData &record, const QString &text);

// A date-time (days since 1899-12-30) as the journal's day number and
// milliseconds since midnight, and back. Values outside the years 1 to 9999
// count as the zero date.
void SplitDateTime(double moment, int &day, int &ms);
double JoinDateTime(int day, int ms);

} // namespace gardix::link
