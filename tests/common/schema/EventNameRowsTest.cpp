// A database's event names completed from the Common library.
#include "CommonBridge.h"
#include "EventNameRows.h"
#include "SchemaScripts.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

// On a database prepared for replication the site's own changes stay in the
// change log, while the rows every database makes itself are not carried.
TEST(EventNameRows, CompletionKeepsTheSiteRowsAndLeavesNothingToReplicate)
{
    TemplateDatabase db;
    ApplyReplicationScript(db.db());
    db.run({"DELETE FROM ENAMES", "DELETE FROM REPLICS",
            "INSERT INTO ENAMES (ID, NAME, COLOR) VALUES (117, 'Тревога', 255)"});
    const QList<int> typed = TypedEvents();
    EXPECT_EQ(CompleteEventNames(db.db()), typed.size() - 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ENAMES").toInt(), typed.size());
    EXPECT_EQ(db.rows("SELECT NAME, COLOR FROM ENAMES WHERE ID = 117"), QStringList{"Тревога|255"});
    EXPECT_EQ(db.scalar("SELECT NAME FROM ENAMES WHERE ID = 100").toString(), GetEventNameW(100));
    EXPECT_EQ(db.rows("SELECT ID1, ACT FROM REPLICS WHERE TABLENAME = 'ENAMES'"), QStringList{"117|1"});
    EXPECT_EQ(CompleteEventNames(db.db()), 0) << "a complete table stays as it is";
}
