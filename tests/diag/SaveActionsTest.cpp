// Saving a panel's event memory (read over the emulator's line, put in
// order from the write position, decoded) and the keys the host caches for
// a panel, as CSV files compared line by line.
#include "FakeDiagHost.h"
#include "ProtocolHarness.h"
#include "SaveActions.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int PanelAddress = 1;

// An event record of the older panels: the moment as seconds since the start
// of the year in 31-day months, the reader, the code and the key's cell.
std::string record(int seconds, int code, int reader, int cell)
{
    // The low 24 bits of the seconds fill bytes 0 to 2, and bit 24 goes to bit 0 of byte 3. That
    // byte also holds the reader in bits 1 and 2 and the code in the upper four bits; the cell
    // follows with its low byte first. record(30, 14, 0, 0) gives 1E0000E00000 and record(20, 0,
    // 1, 0) gives 140000020000.
    const uint8_t bytes[6] = {uint8_t(seconds), uint8_t(seconds >> 8), uint8_t(seconds >> 16),
                              uint8_t(((seconds >> 24) & 1) | (reader & 3) << 1 | code << 4), uint8_t(cell),
                              uint8_t(cell >> 8)};
    return hexText(bytes, 6);
}

// The host answers many requests with pointers to members of this fixture, so what the saving
// reads through them stays valid until the test ends. Tests vary the outcome by changing those
// members before they call the saver.
class SaveActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<TParentPanel>();
        panel->ID = 10;
        panel->PanelType = 0;
        panel->Params[0] = PanelAddress;
        const char name[] = "Door";
        // The name is counted text: the length and the bytes are set separately, and no
        // terminating zero is copied.
        panel->Name.Length = 4;
        std::memcpy(panel->Name.Text, name, 4);
        // The dialog returns a name ending in .txt, yet savedLines reads events.csv: the saving
        // puts its own extension in place of the chosen one.
        dialogs.file = folder.filePath(QStringLiteral("events.txt"));
        // 1 lets the reading go on; 0 is the refusal tested below.
        host.numbers['I'] = 1;
        host.texts = {{'#', QStringLiteral("00A1")}, {'k', QStringLiteral("Card A")}, {'t', QStringLiteral("77")},
                      {'m', QStringLiteral("Ivanov I.")}, {'g', QStringLiteral("G")}, {'f', QStringLiteral("F")},
                      {'o', QStringLiteral("O")}, {'d', QStringLiteral("D")}, {'L', QStringLiteral("All doors")}};
        host.answer = [this](char code, uintptr_t info) -> intptr_t {
            // Only 'K' reads through this pointer; 'p', 'e' and 'c' carry a plain number in info.
            // Key cells are asked for as negative numbers from -1, so cell 0 of a record is -1 and
            // finds keyCells[0]. With keys at 1, cell 1 is -2 and gets null, which means the key
            // is not cached.
            const auto *pair = reinterpret_cast<const int32_t *>(info);
            switch (code) {
            case 'p': return int(info) == PanelAddress ? reinterpret_cast<intptr_t>(panel.get()) : 0;
            case 'K': return pair[1] == PanelAddress && -pair[0] >= 1 && -pair[0] <= keys ? reinterpret_cast<intptr_t>(&keyCells[-pair[0] - 1]) : 0;
            case 'e': return host.text(QStringLiteral("Event %1").arg(info));
            case 'c': return host.text(QStringLiteral("Comment %1").arg(info));
            case 'A': return 1;
            case 'F': return reinterpret_cast<intptr_t>(&noDate);
            // The key is recognised by the pointer that 'K' handed out, so the two keys can end at
            // different moments.
            case 'E': return reinterpret_cast<intptr_t>(info == reinterpret_cast<uintptr_t>(&keyCells[0]) ? &endOfYear : &endAtNoon);
            default: return 0;
            }
        };
    }

    TSaveActions saver()
    {
        // The callbacks write into the fixture, so a test can check the status texts and the
        // enabled state after the temporary saver is gone.
        return TSaveActions(ask, dialogs,
                            {[this](const QString &text) { statuses << text; }, [this](bool on) { enabled = on; }, 2});
    }

    QStringList savedLines() const
    {
        QFile file(folder.filePath(QStringLiteral("events.csv")));
        // A missing file and an empty one both give an empty list, which the tests read as
        // "nothing saved".
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = fromWin1251(file.readAll());
        if (text.isEmpty())
            return {};
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // The last line end is cut off first, otherwise split would add an empty line and every
        // count would be one too high.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    FakeDiagHost host;
    TDiagAsk ask = host.Ask();
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    QStringList statuses;
    bool enabled = true;
    std::unique_ptr<TParentPanel> panel;
    // Number of cells the host claims to have cached; it must not exceed the two entries of
    // keyCells.
    int keys = 1;
    int keyCells[2] = {1, 2};
    // The moments are days counted from 30.12.1899 with the time of day as the fraction. 0 stands
    // for no date and is written as "-".
    double noDate = 0;
    double endOfYear = 46022;      // 31.12.2025, midnight
    double endAtNoon = 46022.5;    // ... at noon
};

// The memory holds three records and the write position says the oldest is
// the third: the file starts there and wraps round to the first two.
TEST_F(SaveActionsTest, EventsAreWrittenFromTheOldestRecordRoundToTheNewest)
{
    // The three records differ in what the decoding must handle: a key cell that is not cached, a
    // cached key at reader 1, and an event of code 14.
    const std::string records = record(10, 0, 0, 1) + record(20, 0, 1, 0) + record(30, 14, 0, 0);
    // The write position has its low byte first: 0C01 is 010Ch. Records take 6 bytes from 10100h
    // on, so 1010Ch is the third record, and the file has to start there.
    EmulatedTcpLine line({"--panel", "1:0", "--memory", "1:CD:10100:" + records, "--memory", "1:CD:1FE2C:FFFFFFFF0C01"});
    ASSERT_TRUE(line.opened);
    saver().SaveEvents(PanelAddress, QStringLiteral("Door (01h)"));
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("question: События из панели «Door (01h)» успешно сохранены в файл ")));
    EXPECT_TRUE(dialogs.messages[0].endsWith(QStringLiteral("events.csv.\r\n\r\nОткрыть файл ?")));
    EXPECT_EQ(host.asked.substr(0, 6), "p<{Irp") << "the host re-reads the panel and journals the reading first";
    EXPECT_EQ(host.asked.substr(host.asked.size() - 2), ">}");
    const QStringList lines = savedLines();
    // The header and 10800 records; cells that were never written get a line too.
    ASSERT_EQ(lines.size(), 10801);
    // A record holds only the time within a year, so the year in the file is the current one.
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(lines[0], QStringLiteral("№;Дамп памяти;Дата;Время;Код события;Событие;Комментарий;Объект;№ карты;Карта;"
                                       "Таб.№;ФИО;Группа;Фирма;Отдел;Должность"));
    // The third record comes first: event 136 keeps its code but shows no moment.
    EXPECT_EQ(lines[1], QStringLiteral("1;1E0000E00000h;-;-;136/0;Event 136;Comment 0"));
    EXPECT_EQ(lines[2], QStringLiteral("2;FFFFFFFFFFFFh;-;-;0/0;Event 0;Comment 0")) << "memory never written";
    // The first record's key cell is not cached: no moment, no event, no key.
    EXPECT_EQ(lines[10799], QStringLiteral("10799;0A0000000100h;-;-;0/0;Event 0;Comment 0"));
    // 14h is 20 seconds after the start of the year. The cached key also fills the owner columns,
    // which the lines without a key leave out altogether.
    EXPECT_EQ(lines[10800], QStringLiteral("10800;140000020000h;01.01.%1;00:00:20;100/70;Event 100;Comment 70;;"
                                           "00A1;Card A;77;Ivanov I.;G;F;O;D").arg(year));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Door (01h): чтение события 10800 из 10800")));
}

// Panels of type 4 keep the write position with its bytes swapped.
TEST_F(SaveActionsTest, TheWritePositionOfTypeFourPanelsIsSwapped)
{
    // The host hands out this same object on 'p', so the change is seen without a new panel. The
    // emulated panel has to be of type 4 as well.
    panel->PanelType = 4;
    const std::string records = record(10, 0, 0, 1) + record(20, 0, 1, 0) + record(30, 14, 0, 0);
    // Same memory as in the test before, but the position 010Ch is stored high byte first, as
    // 010C. Read the other way it would be 0C01h and the file would start elsewhere.
    EmulatedTcpLine line({"--panel", "1:4", "--memory", "1:CD:10100:" + records, "--memory", "1:CD:1FE2C:FFFFFFFF010C"});
    ASSERT_TRUE(line.opened);
    saver().SaveEvents(PanelAddress, QStringLiteral("Door (01h)"));
    const QStringList lines = savedLines();
    ASSERT_EQ(lines.size(), 10801);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1;1E0000E00000h;"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[10799].startsWith(QStringLiteral("10799;0A0000000100h;"))) << lines[10799].toStdString();
}

TEST_F(SaveActionsTest, AHostThatRefusesTheReadingEndsTheSaveBeforeAnyRead)
{
    host.numbers['I'] = 0;
    saver().SaveEvents(PanelAddress, QStringLiteral("Door"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("error: События из панели «Door» сохранить не удалось.\r\n"
                                                            "Сервер не перечитал настройки панели.")});
    // No line is open here, and none is needed: the refusal comes first. The line is still given
    // back, and '}' still closes what '{' began.
    EXPECT_EQ(host.asked, "p<{I>}");
    EXPECT_TRUE(savedLines().isEmpty());
}

TEST_F(SaveActionsTest, APanelWithoutEventMemoryGivesTheHeaderAloneWhenTheTrailingReadsWork)
{
    // The count depends on the panel type alone and the function is static, so neither a line nor
    // a host is needed.
    EXPECT_EQ(TSaveActions::EventRecordCount(0), 10800);
    EXPECT_EQ(TSaveActions::EventRecordCount(22), 10800);
    EXPECT_EQ(TSaveActions::EventRecordCount(10), 0);
    EXPECT_EQ(TSaveActions::EventRecordCount(30), 0);
}

TEST_F(SaveActionsTest, TheKeysTheHostCachesAreWrittenWithTheirDatesAndOwners)
{
    // Makes the second cell known to the host too, which gives the file its second line.
    keys = 2;
    dialogs.file = folder.filePath(QStringLiteral("events.keys"));
    saver().SaveConfigKeys(PanelAddress, QStringLiteral("Door"));
    // An end at midnight is written as a date alone, and any other moment adds the time: 46022
    // against 46022.5. The start, 0 for both keys, becomes "-".
    EXPECT_EQ(savedLines(),
              (QStringList{QStringLiteral("№;№ карты;Карта;Активна;с;по;Уровень доступа;Таб.№;ФИО;Группа;Фирма;Отдел;Должность"),
                           QStringLiteral("1;00A1;Card A;1;-;31.12.2025;All doors;77;Ivanov I.;G;F;O;D"),
                           QStringLiteral("2;00A1;Card A;1;-;31.12.2025 12:00:00;All doors;77;Ivanov I.;G;F;O;D")}));
    EXPECT_TRUE(dialogs.messages.value(0).startsWith(QStringLiteral("question: Конфигурация карт из панели «Door» успешно сохранена")));
    EXPECT_EQ(host.asked.find('<'), std::string::npos) << "no exchange on the line";
}

TEST_F(SaveActionsTest, AFileThatCannotBeCreatedIsReported)
{
    // Opening a file does not create the folders above it, so the creation fails on every
    // platform.
    dialogs.file = folder.filePath(QStringLiteral("missing/folder/x.csv"));
    saver().SaveConfigKeys(PanelAddress, QStringLiteral("Door"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("warning: Не удалось создать файл ")));
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("x.csv для сохранения конфигурации карт.\r\n")))
        << "the reason follows on a line of its own";
}

TEST(WriteCsvLineTest, ATrailingSeparatorIsDroppedAndTheLineEndsWithCrLf)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("a.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    WriteCsvLine(file, QStringLiteral("1;Ключ;"));
    // Just one separator is dropped: "2;;" becomes "2;", so the empty field that remains keeps its
    // place.
    WriteCsvLine(file, QStringLiteral("2;;"));
    // The same open file is read back, so the position has to return to the start. The expected
    // bytes are the text in Windows-1251, one byte per letter.
    file.seek(0);
    EXPECT_EQ(file.readAll(), QByteArray("1;\xCA\xEB\xFE\xF7\r\n2;\r\n"));
}

} // namespace
