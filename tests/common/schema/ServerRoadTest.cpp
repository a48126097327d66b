// The many-workstation road: the same code reaches a database on a Firebird
// server through host:path. Runs where the test environment names a server
// (GARDIX_TEST_SERVER, with GARDIX_TEST_SERVER_USER, _PASSWORD and a folder
// the server may write, GARDIX_TEST_SERVER_DIR); skipped elsewhere.
#include "EmbeddedFirebird.h"
#include "FBEvents.h"
#include "FBStatement.h"
#include "TemplateDatabase.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(ServerRoad, WritesAndEventsCrossTwoConnectionsThroughTheServer)
{
    if (qEnvironmentVariableIsEmpty("GARDIX_TEST_SERVER"))
        GTEST_SKIP() << "no Firebird server named in GARDIX_TEST_SERVER";
    PrepareEmbeddedFirebird();
    const FBConnectParams params = TemplateDatabase::serverCopyOfTemplate(QStringLiteral("road"));
    FBDatabase writer;
    writer.attach(params);
    FBDatabase reader;
    reader.attach(params);
    FBEvents events(&reader);
    events.setEvents({QStringLiteral("change_eventout")});
    int alerts = 0;
    QObject::connect(&events, &FBEvents::eventAlert, [&](const QString &, int count) { alerts += count; });
    events.registerEvents();

    FBTransaction transaction(&writer);
    transaction.start();
    transaction.executeImmediate(QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT) VALUES (136, 7)"));
    transaction.commit();
    EXPECT_TRUE(waitUntil([&] { return alerts != 0; }));
    EXPECT_EQ(alerts, 1);

    FBTransaction readTransaction(&reader, FBTransaction::readParams());
    FBStatement statement(&reader, &readTransaction);
    statement.setSQL(QStringLiteral("SELECT EVENT, POBJECT FROM EVOUT"));
    statement.execute();
    ASSERT_TRUE(statement.fetch());
    EXPECT_EQ(statement.asInt(0), 136);
    EXPECT_EQ(statement.asInt(1), 7);
    statement.close();
    readTransaction.commit();
    events.unregisterEvents();
    reader.detach();
    writer.drop();
}

