// The replication objects: added to a database whose journal has its ID
// column, they log every change of the configuration tables in REPLICS.
#include "SchemaScripts.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

void prepareJournalIds(TemplateDatabase &db)
{
    db.run({"ALTER TABLE EVENTS ADD ID D_ID"});
}

TEST(ReplicationScript, LogsChangesOfConfigurationTables)
{
    TemplateDatabase db;
    prepareJournalIds(db);
    ApplyReplicationScript(db.db());
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Ершов')", "UPDATE CARDS SET NAME2 = 'Ян' WHERE ID = 1",
            "INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (4, 2)", "DELETE FROM AZIDEVS",
            "INSERT INTO EVOUT (EVENT) VALUES (122)", "INSERT INTO EVOUT (EVENT) VALUES (12)",
            "INSERT INTO EVOUT (EVENT) VALUES (300)"});
    EXPECT_EQ(db.rows("SELECT TABLENAME, ID1, ID2, ACT FROM REPLICS ORDER BY TABLENAME, ACT, ID1"),
              (QStringList{"AZIDEVS|4|2|-1", "AZIDEVS|4|2|1", "CARDS|1|null|0", "CARDS|1|null|1",
                           // the owner's change queued no reload (he has no keys); the three commands:
                           // anti-passback (122) and configuration (12) by their own triggers, 300 by the plain one
                           "EVOUT|1|null|1", "EVOUT|2|null|1", "EVOUT|3|null|1"}));
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (1, 1, 5)"});
    EXPECT_EQ(db.scalar("SELECT ID FROM EVENTS").toInt(), 1) << "journal rows take ids from GEN_EVENTS_ID";
}

TEST(ReplicationScript, RunsAgainOnADatabaseThatHasIt)
{
    TemplateDatabase db;
    prepareJournalIds(db);
    ApplyReplicationScript(db.db());
    EXPECT_NO_THROW(ApplyReplicationScript(db.db()));
    db.run({"INSERT INTO FIRMS (NAME) VALUES ('Фирма')"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REPLICS WHERE TABLENAME = 'FIRMS'").toInt(), 1) << "logged once";
}

// A change that arrived from a replica leaves a marker row (ACT 2) with the
// replica's path; the log entry of the change takes it over.
TEST(SaveReplic, ChangeTakesOverTheMarkerOfItsReplica)
{
    TemplateDatabase db;
    db.run({"INSERT INTO REPLICS (TABLENAME, ID1, ACT, DBPATH) VALUES ('FIRMS', 5, 2, 'host:/replica.gdb')",
            "EXECUTE PROCEDURE SaveReplic('firms', 5, NULL, NULL, NULL, 1)",
            "EXECUTE PROCEDURE SaveReplic('FIRMS', 6, NULL, NULL, NULL, 1)"});
    EXPECT_EQ(db.rows("SELECT ID, TABLENAME, ID1, ACT, DBPATH FROM REPLICS ORDER BY ID"),
              (QStringList{"1|FIRMS|5|1|host:/replica.gdb", "2|FIRMS|6|1|null"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REPLICS WHERE DT IS NULL").toInt(), 0);
}

} // namespace
