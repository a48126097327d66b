// The states of the plan objects after the shown events, the sounds that
// follow them, and the animation timer that draws, hides and refreshes.
#include "MonitorPlansFixture.h"

#include "DM.h"
#include "DatasetRoutines.h"
#include "FDataSet.h"
#include "PlanAnimation.h"
#include "SoundSink.h"
#include "StartUp.h"
#include "StateGrid.h"
#include "TFormImages.h"

#include "Clock.h"
#include "CommonTime.h"

#include <QFile>
#include <QBuffer>
#include <QLabel>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using F = MonitorPlansFixture;

class RecordedSounds : public TSoundSink
{
public:
    void PlaySound(const QString &file) override { played << file; }
    void Wait(int ms) override { played << QStringLiteral("wait %1").arg(ms); }
    QStringList played;
};

// Sets an entry of the per-event tables for the case.
template <typename T>
auto setForCase(QVector<T> &table, int event, const T &value)
{
    const T before = table.value(event);
    table[event] = value;
    return qScopeGuard([&table, event, before] { table[event] = before; });
}

class ObjectStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entry reader opens the door relay (on) and the exit relay (a pulse);
        // the demo site links the entry reader already, in a mode of its own.
        f.db.run({QStringLiteral("UPDATE OR INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (1, 3, 0, 0) "
                                 "MATCHING (PDEVICE, PCDEVICE, CTYPE)"),
                  QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (2, 3, 0, 2)")});
        f.startWatchingAll();
        states = std::make_unique<TObjectStates>(f.plans(), *f.dm, sounds);
        states->Options.anim = false;
    }
    void show(const TShownEvent &shown) { states->ShowEventOnPlans(shown); }
    int commentOf(TMImage *object) { return object->State.toList().value(1).toInt(); }

    F f;
    RecordedSounds sounds;
    std::unique_ptr<TObjectStates> states;
};

TEST_F(ObjectStatesTest, EventsGiveTheirPictures)
{
    TMImage *entry = f.find(F::EntryReader, 1), *exit = f.find(F::ExitReader, 1);
    TMImage *zone = f.find(F::OfficeZone, 3), *guard = f.find(F::OfficeGuardZone, 6);
    TMImage *relay = f.find(F::DoorRelay, 1), *loop = f.find(F::WindowLoop, 1);
    ASSERT_TRUE(entry && exit && zone && guard && relay && loop);
    struct Case
    {
        const char *what;
        TShownEvent shown;
        TMImage *object;
        int color;
        bool alarmMode;
    };
    const Case cases[] = {
        {"a pass lights the reader", F::event(100, F::EntryReader), entry, 3, false},
        {"and the zone it leads into", F::event(100, F::EntryReader), zone, 3, false},
        {"and its relay, switched on", F::event(100, F::EntryReader), relay, 3, false},
        {"leaving puts the zone back", F::event(100, F::ExitReader), zone, zone->DefColor, false},
        {"a refusal", F::event(101, F::ExitReader), exit, 0, false},
        {"an alarm of the guard zone", F::event(117, F::OfficeGuardZone), guard, 4, true},
        {"disarmed again", F::event(121, F::OfficeGuardZone), guard, guard->DefColor, false},
        {"armed", F::event(120, F::OfficeGuardZone), guard, 3, false},
        {"a loop's alarm", F::event(125, F::WindowLoop, 97), loop, 4, true},
        {"an event without pictures", F::event(7, F::EntryReader), entry, entry->Color, false},
    };
    for (const Case &c : cases) {
        const int before = c.object->Color;
        show(c.shown);
        EXPECT_EQ(c.object->Color, c.shown.event == 7 ? before : c.color) << c.what;
        EXPECT_EQ(c.object->isAlarmMode, c.alarmMode) << c.what;
    }
}

// The relay switched by a pass shows the comment of its link: on (mode 0)
// stays; a pulse (mode 2) goes back to its default picture after its frames.
TEST_F(ObjectStatesTest, LinkedOutputsFollowTheirMode)
{
    TMImage *relay = f.find(F::DoorRelay, 1);
    show(F::event(100, F::EntryReader));
    EXPECT_EQ(commentOf(relay), 131);
    EXPECT_FALSE(relay->doUnSelect);
    show(F::event(100, F::ExitReader));
    EXPECT_EQ(commentOf(relay), 133);
    EXPECT_TRUE(relay->doUnSelect);
    TFormImages images(f.dm->Database);
    TPlanAnimation animation(*states, f.plans(), images);
    for (int tick = 0; tick < 10 && states->AnimObjects.contains(relay); ++tick)
        animation.TimerAnimTimer();
    EXPECT_EQ(relay->Color, relay->DefColor);
}

TEST_F(ObjectStatesTest, APersonStaysOnlyInTheFrameOfTheLaterPass)
{
    TMImage *entryFrame = f.find(F::EntryReader, 5), *exitFrame = f.find(F::ExitReader, 5);
    ASSERT_TRUE(entryFrame && exitFrame);
    const QDateTime morning(QDate(2026, 12, 1), QTime(9, 0));
    show(F::event(100, F::EntryReader, 0, 1, morning.addSecs(60)));
    EXPECT_FALSE(entryFrame->isHidden());
    EXPECT_EQ(entryFrame->Params[1].toInt(), 1);
    // An older pass at the exit, shown late, leaves the person where he is.
    show(F::event(100, F::ExitReader, 0, 1, morning));
    EXPECT_TRUE(exitFrame->isHidden());
    EXPECT_TRUE(exitFrame->Params[1].isNull());
    EXPECT_FALSE(entryFrame->isHidden());
    show(F::event(100, F::ExitReader, 0, 1, morning.addSecs(120)));
    EXPECT_FALSE(exitFrame->isHidden());
    EXPECT_TRUE(entryFrame->isHidden());
    EXPECT_TRUE(entryFrame->Params[1].isNull());
    // Another person at the entry shows there.
    show(F::event(100, F::EntryReader, 0, 2, morning.addSecs(180)));
    EXPECT_FALSE(entryFrame->isHidden());
    EXPECT_FALSE(exitFrame->isHidden());
}

// The event's sound and its TView come from the site's event settings; the
// wait is what is left of TView after the sounds.
TEST_F(ObjectStatesTest, SoundsPlayEventObjectThenCardThenTheViewTimeIsWaited)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)), 1000000);
    SetAppClock(&clock);
    const auto restoreClock = qScopeGuard([] { SetAppClock(nullptr); });
    const auto sound = setForCase(EventTables.sounds, 100, QStringLiteral("event100.wav"));
    const auto view = setForCase(EventTables.viewTimes, 100, 1500);
    f.find(F::EntryReader, 1)->WAVFile = QStringLiteral("reader.wav");
    f.find(F::DoorRelay, 1)->WAVFile = QStringLiteral("relay.wav");
    states->cardSound = [&clock](int card) {
        clock.advance(400); // the sounds before took their time
        return QStringLiteral("card%1.wav").arg(card);
    };
    show(F::event(100, F::EntryReader, 0, 2));
    EXPECT_EQ(sounds.played, (QStringList{"event100.wav", "reader.wav", "relay.wav", "card2.wav", "wait 1100"}));
    sounds.played.clear();
    states->Options.soundObject = false;
    show(F::event(100, F::EntryReader));
    EXPECT_EQ(sounds.played, (QStringList{"event100.wav", "wait 1500"})) << "no person, object sounds off";
    sounds.played.clear();
    show(F::event(101, F::EntryReader));
    EXPECT_TRUE(sounds.played.isEmpty()) << "no sound and no view time for the event";
}

// A look whose pictures are plain colours, one per index, to tell the drawn one.
int colourLook(TemplateDatabase &db, int pictures)
{
    db.run({QStringLiteral("INSERT INTO OBJECTS (NAME, OTYPE) VALUES ('Цвета %1', 6)").arg(pictures)});
    const int look = db.scalar(QStringLiteral("SELECT MAX(ID) FROM OBJECTS")).toInt();
    for (int i = 0; i < pictures; ++i) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(10 * i + 5, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        image.save(&buffer, "BMP");
        db.run({QStringLiteral("INSERT INTO OIMAGES (POBJECT, ITYPE, ID, IMAGE) VALUES (%1, %2, %3, x'%4')")
                    .arg(look).arg(i).arg(100 * look + i).arg(QString::fromLatin1(bytes.toHex()))});
    }
    return look;
}

// The picture drawn after each tick while the alarm lasts.
TEST(PlanAnimationTest, AlarmsCycleFromPictureFour)
{
    const struct
    {
        int pictures;
        QList<int> drawn;
        bool stillAlarm;
    } cases[] = {
        {7, {4, 5, 6, 4, 5, 6, 4}, true}, // cycles until the alarm ends
        {5, {4, 4, 4}, false},            // only picture 4: shown, then the animation ends
    };
    for (const auto &c : cases) {
        F f;
        const int look = colourLook(f.db, c.pictures);
        f.db.run({QStringLiteral("UPDATE POBJECTS SET POBJECTTYPE = %1 WHERE PPLAN = 1 AND ID = %2").arg(look).arg(F::GuardZoneOnPlan)});
        f.startWatchingAll();
        f.form->Animation->TimerAnim.stop();
        RecordedSounds sounds;
        TObjectStates states(f.plans(), *f.dm, sounds);
        TFormImages images(f.dm->Database);
        TPlanAnimation animation(states, f.plans(), images);
        TMImage *guard = f.find(F::OfficeGuardZone, 6);
        states.ShowEventOnPlans(F::event(117, F::OfficeGuardZone));
        QList<int> drawn;
        for (int tick = 0; tick < 7 && states.AnimObjects.contains(guard); ++tick) {
            animation.TimerAnimTimer();
            drawn << (qRed(guard->picture().pixel(0, 0)) - 5) / 10;
        }
        EXPECT_EQ(drawn, c.drawn) << c.pictures;
        EXPECT_EQ(guard->isAlarmMode, c.stillAlarm) << c.pictures;
    }
}

TEST(PlanAnimationTest, PhotosHideAfterTheirTimeAndQueriesRefresh)
{
    // Weeks after the demo's passes, which would otherwise start the frames with their owners.
    ManualClock clock(QDateTime(QDate(2026, 12, 30), QTime(10, 0)), 1000000);
    SetAppClock(&clock);
    const auto restore = qScopeGuard([] { SetAppClock(nullptr); });
    F f;
    f.db.run({QStringLiteral("UPDATE OIMAGES SET ITYPE = 10 WHERE POBJECT = %1").arg(f.QueryLook), // the grid's period: 10 s
              QStringLiteral("UPDATE ENAMES SET TCHECK = 5000 WHERE ID = 100")}); // a pass's photo stays 5 s
    f.startWatchingAll();
    f.form->Animation->TimerAnim.stop();
    RecordedSounds sounds;
    TObjectStates states(f.plans(), *f.dm, sounds);
    TFormImages images(f.dm->Database);
    TPlanAnimation animation(states, f.plans(), images);
    TMImage *frame = f.find(F::EntryReader, 5);
    TMImage *query = f.plans().FindObjects(f.QueryLook, PlanKindSets::Of({29})).value(0);
    ASSERT_TRUE(frame && query);
    states.AnimateImage(query);
    TFDataSet *rows = f.plans().QueryOf(query);
    ASSERT_TRUE(rows->isActive());
    const auto rowCount = [rows] {
        int n = 0;
        ForEachRecord(rows, [&n](DataSet &) { ++n; });
        return n;
    };
    rows->first();
    rows->next();

    states.ShowEventOnPlans(F::event(100, F::EntryReader, 0, 1));
    clock.advance(4000);
    animation.TimerAnimTimer();
    EXPECT_FALSE(frame->isHidden()) << "4 s of 5";
    // A new control point ahead of the current one; the grid reads it after its period.
    f.db.run({QStringLiteral("INSERT INTO KEYS (K, NAME, KTYPE, USE) VALUES (3100000, 'Точка: ворота', 0, 4)")});
    clock.advance(1500);
    animation.TimerAnimTimer();
    EXPECT_TRUE(frame->isHidden());
    EXPECT_TRUE(frame->Params[1].isNull());
    EXPECT_FALSE(states.AnimObjects.contains(frame));
    EXPECT_EQ(rowCount(), 4) << "not yet refreshed";
    clock.advance(5000);
    animation.TimerAnimTimer();
    EXPECT_EQ(rowCount(), 5);
    EXPECT_EQ(rows->recNo(), 2) << "the grid keeps its row";
    EXPECT_TRUE(states.AnimObjects.contains(query)) << "query grids stay in the list";
}

} // namespace

namespace {

// The state grid at start shows the first group with members on the plans:
// the office's doors, the zone on a row of its own; panels take the colour
// of their object's events.
TEST(StateGridTest, GroupMembersInRowsAndColours)
{
    F f;
    f.startWatchingAll();
    // Passages in green, as the event names would colour them.
    const QColor before = EventTables.colors.value(100);
    EventTables.colors[100] = QColor(Qt::green);
    const auto restore = qScopeGuard([before] { EventTables.colors[100] = before; });
    TStateGrid &grid = *f.form->StateGrid;
    EXPECT_EQ(grid.GroupID(), 1);
    ASSERT_EQ(grid.RStateObjects,
              (QList<TMImage *>{f.find(F::EntryReader, 1), f.find(F::ExitReader, 1), f.find(F::OfficeZone, 3)}));
    const QList<QLabel *> &panels = grid.RStatePanels;
    EXPECT_EQ(panels[1]->y(), panels[0]->y());
    EXPECT_GT(panels[1]->x(), panels[0]->x());
    EXPECT_GT(panels[2]->y(), panels[0]->y()) << "a new row";
    EXPECT_EQ(panels[2]->x(), panels[0]->x());
    EXPECT_EQ(panels[0]->text(), f.find(F::EntryReader, 1)->toolTip());

    f.form->States->ShowEventOnPlans(F::event(100, F::EntryReader));
    EXPECT_EQ(panels[0]->palette().color(QPalette::Window), QColor(Qt::green));
    EXPECT_NE(panels[1]->palette().color(QPalette::Window), QColor(Qt::green));

    // The evening round's members are control points, none on a plan.
    EXPECT_FALSE(grid.ShowGroup(2, QStringLiteral("Вечерний обход")));
    EXPECT_EQ(f.messages.last(), QStringLiteral("Ни один объект из группы Вечерний обход недоступен."));
    EXPECT_EQ(grid.GroupID(), 1);
}

} // namespace

namespace {

// A person's own sound comes from the card file: the monitor plays the
// card's stored sound, and nothing for a card without one.
TEST(CardSoundTest, ACardsSoundIsTheCardsOwn)
{
    F f;
    f.db.run({QStringLiteral("INSERT INTO CARDS (ID, NAME1, SOUND, DSOUND) VALUES (900, 'Звонкий', x'5249464604', "
                             "'2026-12-01 10:00')"),
              QStringLiteral("INSERT INTO CARDS (ID, NAME1) VALUES (901, 'Тихий')")});
    f.startWatchingAll();
    ASSERT_TRUE(f.form->States->cardSound);
    QFile played(f.form->States->cardSound(900));
    ASSERT_TRUE(played.open(QIODevice::ReadOnly)) << played.fileName().toStdString();
    EXPECT_EQ(played.readAll(), QByteArray::fromHex("5249464604"));
    EXPECT_TRUE(f.form->States->cardSound(901).isEmpty());
}

// At start each monitored object shows the picture of its stored state.
TEST(InitialStatesTest, StoredStatesGiveThePictures)
{
    F f;
    const auto state = [](int object, int type, int event, int comment) {
        return QStringLiteral("INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT, COMMENTTYPE) "
                              "VALUES (%1, %2, 739951, 36000000, %3, %4)").arg(object).arg(type).arg(event).arg(comment);
    };
    f.db.run({QStringLiteral("DELETE FROM OSTATES"), state(F::OfficeGuardZone, 6, 117, 0), state(F::EntryReader, 1, 101, 0),
              state(F::DoorRelay, 1, 103, 131), state(F::OfficeZone, 3, 100, 0), state(F::ExitReader, 1, 100, 0)});
    f.startWatchingAll();
    const struct
    {
        const char *what;
        TMImage *object;
        int color;
        bool alarmMode;
    } cases[] = {
        {"a guard zone in alarm", f.find(F::OfficeGuardZone, 6), 4, true},
        {"a reader after a refusal", f.find(F::EntryReader, 1), 0, false},
        {"an output switched on", f.find(F::DoorRelay, 1), 3, false},
        {"a zone entered", f.find(F::OfficeZone, 3), 3, false},
        {"a reader after a pass", f.find(F::ExitReader, 1), f.find(F::ExitReader, 1)->DefColor, false},
        {"a loop without a state", f.find(F::WindowLoop, 1), 1, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.object) << c.what;
        EXPECT_EQ(c.object->Color, c.color) << c.what;
        EXPECT_EQ(c.object->isAlarmMode, c.alarmMode) << c.what;
    }
}

} // namespace

namespace {

// An object's newest event of the recent journal that concerns its kind
// comes before its stored state; commands and the events of another kind of
// object with the same id do not count.
TEST(InitialStatesTest, TheRecentJournalComesBeforeTheStoredState)
{
    F f;
    const int today = GetDayNumber(QDate::currentDate());
    const auto journal = [today](int t, int event, int object) {
        return QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, COMMENTTYPE) "
                              "VALUES (%1, %2, 3, %3, %4, 0)").arg(today).arg(t).arg(event).arg(object);
    };
    const auto state = [](int object, int type, int event) {
        return QStringLiteral("INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT, COMMENTTYPE) "
                              "VALUES (%1, %2, 739951, 36000000, %3, 0)").arg(object).arg(type).arg(event);
    };
    f.db.run({QStringLiteral("DELETE FROM OSTATES"), state(F::OfficeGuardZone, 6, 117), state(F::EntryReader, 1, 101),
              state(F::ExitReader, 1, 101),
              journal(1000, 120, F::OfficeGuardZone), // armed after the stored alarm
              journal(2000, 127, F::OfficeGuardZone), // a command: says nothing of the state
              journal(3000, 100, F::EntryReader),     // a pass after the stored refusal
              journal(4000, 90, F::EntryReader)});    // panel 1's event, not the reader's
    f.startWatchingAll();
    TMImage *guard = f.find(F::OfficeGuardZone, 6), *entry = f.find(F::EntryReader, 1), *exit = f.find(F::ExitReader, 1);
    ASSERT_TRUE(guard && entry && exit);
    EXPECT_EQ(guard->Color, 3);
    EXPECT_FALSE(guard->isAlarmMode);
    EXPECT_EQ(guard->State.toList().value(0).toInt(), 120);
    EXPECT_EQ(entry->Color, entry->DefColor);
    EXPECT_EQ(entry->State.toList().value(0).toInt(), 100);
    EXPECT_EQ(exit->Color, 0) << "no journal row: the stored refusal";
}

} // namespace
