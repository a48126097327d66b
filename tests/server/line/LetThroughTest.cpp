// A person let through at a reader by hand: at once (command 48), recorded
// and propagated as a pass the panel reported, with the reader's outputs
// opened; or within a period (command -48), an allowance that the reader's
// next denial of that person turns into such a pass.
#include "CoreFixture.h"

#include "LineTime.h"
#include "SiteModel.h"

using namespace gardix::testing;

namespace {

constexpr int Reader = 100, Person = 1, Key = 1;

class LetThroughTest : public CoreFixture
{
protected:
    // The reader leads from "Street" (2) into "Hall" (1), keeps anti-passback
    // in mode 1, and has a lock (mode 0) and a turnstile (pulse, its PAR30 7)
    // linked, and an input, which is no output; the person stands in the street.
    void startSite()
    {
        startCore({
            QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (2, 'Street')"),
            QStringLiteral("INSERT INTO AZODEVS (PDEVICE, PAZONE) VALUES (100, 2)"),
            QStringLiteral("UPDATE PDEVICES SET PAR4 = 1, PAR30 = 7 WHERE ID = 100"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (101, 10, 'Lock', 3, 2)"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (102, 10, 'Turnstile', 3, 5)"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (103, 10, 'Door sensor', 2, 1)"),
            QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (100, 101, 0, 0)"),
            QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (100, 102, 0, 4)"),
            QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (100, 103, 0, 1)"),
            QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (2, 700000, 0, 1)"),
        });
    }
    void command(int event, int info, int misc, int reader = Reader)
    {
        db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (%1, %2, %3, %4)")
                    .arg(event)
                    .arg(reader)
                    .arg(info)
                    .arg(misc)});
        core->ReadEvOut();
    }
    QStringList queued(std::initializer_list<int> events) const
    {
        QStringList rows;
        for (const TQueuedCommand &q : core->Queue().Commands())
            if (std::find(events.begin(), events.end(), q.Event) != events.end())
                rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(q.Event).arg(q.Info).arg(q.Misc).arg(q.Kind).arg(q.Panel).arg(q.SubIndex).arg(q.PObject);
        return rows;
    }
    TConfirmEntry allowance(int i) const
    {
        return ReadConfirmEntry(*core->Model().Tree.PanelAt(1), 0, ConfirmBlocks::AllowedCards + i);
    }
    QStringList manualPasses()
    {
        return db.rows(QStringLiteral("SELECT POBJECT, PKEY, PCARD, PAZONEIN, PAZONEOUT FROM EVENTS "
                                      "WHERE EVENT = 100 AND COMMENTTYPE = 108 ORDER BY D, T"));
    }
};

// The pass is journaled with the reader's zones and the person's card and
// key, the person moves into the hall, the key's anti-passback goes to the
// reader, and the linked outputs open (the pulse with the reader's time).
TEST_F(LetThroughTest, PassAtOnceIsRecordedPropagatedAndOpensTheOutputs)
{
    startSite();
    command(48, Person, Key);
    EXPECT_EQ(manualPasses(), QStringList({"100|1|1|1|2"}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PAZONE, PCARD FROM AZICARDS")), QStringList({"1|1"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = 100 AND MISC = 108")).toInt(), 1);
    EXPECT_EQ(queued({131, 132, 133}), QStringList({"131 0 -1 1 1 2 101", "133 0 7 1 1 5 102"}));
    const QStringList apb = queued({122, 123});
    ASSERT_EQ(apb.size(), 1);
    EXPECT_TRUE(apb[0].startsWith(QStringLiteral("122 100 "))) << apb[0].toStdString();
    EXPECT_TRUE(apb[0].endsWith(QStringLiteral(" 5 1 0 1"))) << apb[0].toStdString();
}

// The key of the row: the panel's own key by its slot, any key of the
// person, or a key the panel does not hold (journaled by the card alone).
TEST_F(LetThroughTest, KeyOfThePass)
{
    startSite();
    struct Case
    {
        int misc;
        const char *journaled; // POBJECT|PKEY|PCARD|PAZONEIN|PAZONEOUT
    } cases[] = {{Key, "100|1|1|1|2"}, {0, "100|0|1|1|2"}, {99, "100|0|1|1|2"}};
    for (const Case &c : cases) {
        db.run({QStringLiteral("DELETE FROM EVENTS")});
        command(48, Person, c.misc);
        EXPECT_EQ(manualPasses(), QStringList({c.journaled})) << "key " << c.misc;
    }
    db.run({QStringLiteral("DELETE FROM EVENTS")});
    core->Queue().Clear();
    command(48, Person, Key, 999);
    command(-48, 600000, -Person, 999);
    EXPECT_TRUE(manualPasses().isEmpty()) << "no such reader: nothing happens";
    EXPECT_TRUE(core->Queue().Commands().empty());
}

// An allowance takes the first free or run-out entry of the reader's row:
// minus a person for any key, or a key (with its owner's card); the period
// is the time of day of the row's milliseconds.
TEST_F(LetThroughTest, AllowanceFillsTheReadersEntries)
{
    startSite();
    command(-48, 1800000, -Person);
    const double askedFrom = ToTDateTime(QDateTime::currentDateTime());
    command(-48, 600000, Key);
    const double askedTo = ToTDateTime(QDateTime::currentDateTime());
    TConfirmEntry first = allowance(0), second = allowance(1);
    EXPECT_EQ(first.Device, Person);
    EXPECT_EQ(first.KeyRef, 0);
    EXPECT_EQ(qRound64(first.Delay * 86400000.0), 1800000);
    EXPECT_EQ(second.Device, Person);
    EXPECT_EQ(second.KeyRef, Key);
    EXPECT_EQ(qRound64(second.Delay * 86400000.0), 600000);
    // Ten minutes from the moment the command was read, within a second.
    EXPECT_GE((second.EndTime - askedFrom) * 86400.0, 599.0);
    EXPECT_LE((second.EndTime - askedTo) * 86400.0, 601.0);

    // Run out: the first entry is taken again; a period past a day wraps.
    first.EndTime -= 1.0;
    WriteConfirmEntry(*core->Model().Tree.PanelAt(1), 0, ConfirmBlocks::AllowedCards, first);
    command(-48, 86400000 + 5000, -7);
    EXPECT_EQ(allowance(0).Device, 7);
    EXPECT_EQ(qRound64(allowance(0).Delay * 86400000.0), 5000);
    EXPECT_EQ(allowance(2).Device, 0);

    // A row holds sixteen: while all are live, further allowances are dropped.
    for (int i = 0; i < 16; ++i)
        command(-48, 600000, -(10 + i));
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(allowance(i).Device, 8 + i);
    EXPECT_EQ(allowance(16).Device, 0) << "the next block is left alone";
}

// The person denied at the reader within the period is let through once:
// the second denial stays a denial. Another person's allowance lets no one
// else in.
TEST_F(LetThroughTest, AllowanceLetsTheNextDenialThroughOnce)
{
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-30);
    startEmulator({"--event", "1:" + OlderEvent(moment, 5, 0, 0), "--event",
                   "1:" + OlderEvent(moment.addSecs(10), 5, 0, 0)});
    startSite();
    command(-48, 600000, -2);      // someone else
    command(-48, 600000, -Person); // this person, any key
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 101")) == 2; }));
    EXPECT_EQ(manualPasses(), QStringList({"100|1|1|1|2"}));
    EXPECT_EQ(allowance(1).Device, 0) << "used up";
    EXPECT_EQ(allowance(0).Device, 2);
    EXPECT_EQ(queued({131, 133}).size(), 2);
}

} // namespace
