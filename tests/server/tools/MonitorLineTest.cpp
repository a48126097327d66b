// The line a monitor client prints for an event record: the number, the
// moment, the event's name, the object, the key and the card owner, with a
// dash for what the record does not carry.
#include "MonitorLine.h"

#include "CommonTime.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace gardix::link;

namespace {

TEventData recordAt(int id, int event, const QString &object)
{
    TEventData record = TEventData::make();
    record.ID = id;
    record.D = GetDayNumber(QDate(2026, 12, 17));
    record.T = ((9 * 60 + 5) * 60 + 7) * 1000;
    record.Event = event;
    record.LObject.setText(object);
    return record;
}

TEST(MonitorLine, GrantedCardShowsKeyNumberAndOwner)
{
    TEventData record = recordAt(12, 100, QStringLiteral("Вход в офис"));
    record.PKey = 1;
    record.LKey = 1053721;
    record.LKeyName.setText(QStringLiteral("Карта 016,05913"));
    record.PCard = 1;
    record.LName1.setText(QStringLiteral("Соколова"));
    record.LName2.setText(QStringLiteral("Анна"));
    record.LName3.setText(QStringLiteral("Петровна"));
    EXPECT_EQ(MonitorLine(record), QStringLiteral("12 | 17.12.2026 09:05:07 | Проход разрешён | Вход в офис | "
                                                  "ключ 1053721 Карта 016,05913 | Соколова Анна Петровна"));
}

// A key without a name, an unknown key, an event without object and an
// event code without a name: dashes, and the code in place of the name.
TEST(MonitorLine, MissingPartsAndUnnamedEvents)
{
    TEventData unnamedKey = recordAt(3, 100, QStringLiteral("Вход"));
    unnamedKey.PKey = 7;
    unnamedKey.LKey = 4660;
    EXPECT_EQ(MonitorLine(unnamedKey),
              QStringLiteral("3 | 17.12.2026 09:05:07 | Проход разрешён | Вход | ключ 4660 | -"));
    EXPECT_EQ(MonitorLine(recordAt(4, 101, QString())),
              QStringLiteral("4 | 17.12.2026 09:05:07 | Проход запрещён | - | - | -"));
    EXPECT_EQ(MonitorLine(recordAt(5, 9999, QStringLiteral("Вход"))),
              QStringLiteral("5 | 17.12.2026 09:05:07 | событие 9999 | Вход | - | -"));
}

} // namespace
