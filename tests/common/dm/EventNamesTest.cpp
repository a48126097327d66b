// The site's event settings (ENAMES) reach the per-event tables and the
// event names of every program that opens the table, and follow its changes.
#include "DMTablesFixture.h"

#include "CommonBridge.h"
#include "DatasetRoutines.h"
#include "StartUp.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class EventNames : public DMTablesFixture
{
protected:
    void SetUp() override
    {
        DMTablesFixture::SetUp();
        ChangeProgramState({.cacheFolder = cache.path() + QLatin1Char('/')});
        // As the start-up sizes them.
        EventTables = TEventTables();
        for (auto *table : {&EventTables.priorities, &EventTables.viewTimes, &EventTables.checkTimes})
            table->resize(GetNEventsW());
        EventTables.colors.resize(GetNEventsW());
        EventTables.names.resize(GetNEventsW());
        EventTables.sounds.resize(GetNEventsW());
        db.run({QStringLiteral("UPDATE OR INSERT INTO ENAMES (ID, NAME, COLOR, PRIORITY, TVIEW, TCHECK, SOUND, DSOUND) "
                               "VALUES (100, 'Проход сотрудника', 255, 3, 1500, 4000, x'52494646', '2026-12-01 10:00:00') "
                               "MATCHING (ID)"),
                QStringLiteral("UPDATE OR INSERT INTO ENAMES (ID, NAME, COLOR, PRIORITY) VALUES (117, 'Тревога', 65280, 10) "
                               "MATCHING (ID)"),
                QStringLiteral("INSERT INTO ENAMES (ID, NAME, COLOR) VALUES (30000, 'Вне таблицы', 255)")});
    }

    QTemporaryDir cache;
};

TEST_F(EventNames, OpeningTheTableFillsTheEventTablesWhateverItsFilter)
{
    TFTable *names = tables->TableEventNames;
    // A hosted report generator shows only a few events; the colours are all the site's.
    FilterTable(names, QStringLiteral("ID<10"));
    names->open();
    EXPECT_EQ(EventTables.colors[100], QColor(255, 0, 0)) << "red is the stored value's low byte";
    EXPECT_EQ(EventTables.colors[117], QColor(0, 255, 0));
    EXPECT_FALSE(EventTables.colors[101].isValid()) << "no colour of its own";
    EXPECT_EQ(EventTables.priorities[117], 10);
    EXPECT_EQ(EventTables.viewTimes[100], 1500);
    EXPECT_EQ(EventTables.checkTimes[100], 4000);
    EXPECT_EQ(GetEventNameW(100), QStringLiteral("Проход сотрудника"));
    QFile sound(EventTables.sounds[100]);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly)) << EventTables.sounds[100].toStdString();
    EXPECT_EQ(sound.readAll(), QByteArray("RIFF"));
    EXPECT_TRUE(EventTables.sounds[117].isEmpty());
}

// Another program changes ENAMES: the refresh brings the new settings, and
// an event whose row is gone loses its colour and times.
TEST_F(EventNames, ARefreshFollowsTheChangedRows)
{
    TFTable *names = tables->TableEventNames;
    names->open();
    db.run({QStringLiteral("UPDATE ENAMES SET COLOR = 16711680, TVIEW = NULL, NAME = 'Вход' WHERE ID = 100"),
            QStringLiteral("DELETE FROM ENAMES WHERE ID = 117")});
    names->refresh();
    EXPECT_EQ(EventTables.colors[100], QColor(0, 0, 255));
    EXPECT_EQ(EventTables.viewTimes[100], 0);
    EXPECT_EQ(GetEventNameW(100), QStringLiteral("Вход"));
    EXPECT_FALSE(EventTables.colors[117].isValid());
    EXPECT_EQ(EventTables.priorities[117], 0);
}

} // namespace
