// The clean-up statements of the database manager and the report generator
// run on the schema as they are written.
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

// Fills tables with rows on both sides of a limit, runs the clean-up statements on them and checks
// which rows are left. The first test covers object states, zone occupancy and the queues, the
// second the journal together with its video frames.
TEST(CleanUp, OptimisationDropsFutureStatesAndAllQueueRows)
{
    TemplateDatabase db;
    // Day 50 is the limit, so rows of day 10 stay and rows of day 99 go. The first row is of day
    // 10 too, but goes for its negative object type.
    db.run({"INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 1, -6, -6, 10, 0)",
            "INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 1, 5, 2, 10, 0)",
            "INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 1, 5, 2, 99, 0)",
            "INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT) VALUES (1, 1, 10, 0, 100)",
            "INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT) VALUES (2, 1, 99, 0, 100)",
            "INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 10, 0, 1)",
            "INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 99, 0, 2)",
            "INSERT INTO EVOUT (EVENT) VALUES (1)"});
    db.run({"DELETE FROM OUsers WHERE ObjectType<0 or PObject<=0 or D>50", "DELETE FROM OStates WHERE D>50",
            "DELETE FROM AZICards WHERE D>50", "EXECUTE PROCEDURE CLEAREV"});
    EXPECT_EQ(db.rows("SELECT POBJECT, D FROM OUSERS"), QStringList{"5|10"});
    EXPECT_EQ(db.rows("SELECT POBJECT FROM OSTATES"), QStringList{"1"});
    EXPECT_EQ(db.rows("SELECT PCARD FROM AZICARDS"), QStringList{"1"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVOUT").toInt(), 0);
}

TEST(CleanUp, JournalCleanUpTakesTheFramesOfTheRowsItDeletes)
{
    TemplateDatabase db;
    db.run({"INSERT INTO EVVIDEO (D, T, EVENT) VALUES (1, 1, 100)", "INSERT INTO EVVIDEO (D, T, EVENT) VALUES (2, 1, 100)",
            "INSERT INTO EVENTS (D, T, EVENT, PVIDEO) VALUES (1, 1, 100, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, PVIDEO) VALUES (2, 1, 100, 2)"});
    // The frames must go first, since they are found through the journal rows: with the order
    // reversed the subquery would find no row before day 2 and frame 1 would remain.
    db.run({"DELETE FROM EvVideo EV WHERE (EV.ID IN (SELECT PVIDEO FROM Events WHERE D<2))",
            "DELETE FROM Events WHERE D<2"});
    EXPECT_EQ(db.rows("SELECT ID FROM EVVIDEO"), QStringList{"2"});
    EXPECT_EQ(db.rows("SELECT D FROM EVENTS"), QStringList{"2"});
}
