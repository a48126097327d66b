/*
 * Fills EVENTS with generated rows inside the database engine: the loop runs in one EXECUTE BLOCK,
 * so no row crosses the client API, and a single commit covers them all.
 */
#include "JournalFill.h"

#include "FBDatabase.h"
#include "FBTransaction.h"

#include <QString>

namespace bench {

void FillJournal(FBDatabase &db, int rows)
{
    FBTransaction fill(&db);
    // Row i gets day i / 12000 and time (i mod 12000) * 7000 ms: row 12000 opens day 730121 at T =
    // 0. The last time of a day, 83993000, is below 86400000, so no (D, T) pair repeats within one
    // call.
    fill.executeImmediate(QString("execute block as declare i integer = 0; begin"
                                  " while (i < %1) do begin"
                                  "  insert into EVENTS (D, T, PCARD, PUSER, PCOMPUTER, APPLICATION, EVENT, STATUS,"
                                  "   POBJECT, PKEY, PALEVEL, PGLEVEL, COMMENTTYPE, COMMENT, PAZONEIN, PAZONEOUT,"
                                  "   PMAKET, LOBJECT)"
                                  "  values (%2 + :i / %3, mod(:i, %3) * 7000, 0, 0, 0, 6, mod(:i, 50),"
                                  "   0, mod(:i, 977) + 1, 0, 0, 0, 0, 'Проход ' || :i, 0, 0, 0, 'Дверь ' || mod(:i, 977));"
                                  "  i = i + 1; end end")
                              .arg(rows)
                              .arg(JournalFirstDay)
                              .arg(JournalRowsPerDay));
    fill.commit();
}

} // namespace bench
