// The desk reader window over a fake vendor driver and a barcode scanner on
// a pseudo-terminal pair: keys reach the host's key intake, the system page
// claims a controller reader only with the right, and the manual page
// registers ranges.
#include "FormComReader.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ReaderSession.h"
#include "WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QLibrary>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Operates a TFormComReader through its actions and combo boxes and checks what reaches the host's
// callbacks and the message hook, both recorded by the fixture. The test and the form use the same
// driver library, so a card put in its slot by the test is what the form's reader sees. The
// arguments and the key list must be set before the form is built, while the right to claim a
// reader and the answer to questions are looked up at the moment they are needed.
struct ScannedKey
{
    qint64 key;
    int keyType;
    bool doAsk;
};

class FormComReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records the text and answers at once, so a question in the form does not wait for an
        // operator.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return answer;
        });
        // Lies in the folder the form gets as its driverFolder. A library is mapped once per
        // process, so both sides share the card slot and the counters.
        driver.setFileName(QStringLiteral(FAKE_DRIVER_DIR "/libprx08.so"));
        ASSERT_TRUE(driver.load());
        holdCard = reinterpret_cast<void (*)(uint32_t)>(driver.resolve("FakeHoldCard"));
        // The library's state can outlive a test, so the slot and the number of failing opens
        // start from zero each time.
        holdCard(0);
        reinterpret_cast<void (*)(int)>(driver.resolve("FakeFailOpens"))(0);
    }
    void TearDown() override
    {
        // The form goes while everything its callbacks write to is still alive; keys and messages
        // are declared after it and would otherwise be destroyed before it.
        form.reset();
        SetMessageDialogHook(nullptr);
    }

    // Builds the form from the fixture's present state. The host takes a copy of arguments and a
    // plain pointer to the key list, so later changes to those members do not reach an existing
    // form.
    TFormComReader &make(TFormComReader::Mode mode = TFormComReader::ModeCards)
    {
        TComReaderHost host;
        host.scanKey = [this](qint64 key, int keyType, QString &, bool doAsk) { keys.push_back({key, keyType, doAsk}); };
        host.announceScanReader = [this] { ++announcements; };
        host.mayClaimScanReader = [this] { return mayClaim; };
        host.driverFolder = QStringLiteral(FAKE_DRIVER_DIR);
        host.arguments = arguments;
        // Null unless makeKeyList ran first; the fixture keeps ownership.
        host.keys = keyTable.get();
        form = std::make_unique<TFormComReader>(host, mode);
        return *form;
    }
    // The configurator's key list (ID, K, KTYPE) in memory.
    void makeKeyList(std::initializer_list<QVariantList> rows)
    {
        keyTable = std::make_unique<TClientDataSet>();
        keyTable->addField("ID", FieldType::Integer);
        // 64 bits wide, because a key such as 0x80C8004D does not fit a signed 32-bit integer.
        keyTable->addField("K", FieldType::LargeInt);
        keyTable->addField("KTYPE", FieldType::Integer);
        keyTable->createDataSet();
        for (const QVariantList &row : rows)
            keyTable->appendRecord(row);
    }
    void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Setting the index from code does not count as a user's choice in Qt, so the handler is
        // called by hand.
        form->ComboBoxRdrTypeClick(true);
    }

    PrivateSettings settings;
    QLibrary driver;
    void (*holdCard)(uint32_t) = nullptr;
    // The reader lists expected below hold with the second argument; the hidraw test replaces the
    // list to get HID readers offered.
    QStringList arguments{QStringLiteral("Cards"), QStringLiteral("HIDREADER_OFF")};
    std::unique_ptr<TClientDataSet> keyTable;
    std::unique_ptr<TFormComReader> form;
    std::vector<ScannedKey> keys;
    QStringList messages;
    // Yes lets a range registration go on past its question.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int announcements = 0;
    bool mayClaim = true;
};

TEST_F(FormComReaderTest, ReaderListOffersTheUsbReadersOfTheDriverAndTheFixedKinds)
{
    TFormComReader &f = make();
    QStringList items;
    for (int i = 0; i < f.ComboBoxRdrType->count(); ++i)
        items << f.ComboBoxRdrType->itemText(i);
    EXPECT_EQ(items, (QStringList{"FAKE-USB-1", "PR-A08-COM", "PR-H08-COM", "PR-P08-COM", "BARCODE-COM"}));
    EXPECT_EQ(f.ComboBoxRdrType->itemData(0).toInt(), int(kindUsbFirst));

    // make() builds the new form before it drops the old one, so without this reset two forms
    // would exist for a moment.
    form.reset();
    arguments << QStringLiteral("usbreader_off");
    TFormComReader &off = make();
    EXPECT_EQ(off.ComboBoxRdrType->findText("FAKE-USB-1"), -1);
    EXPECT_EQ(off.ComboBoxRdrType->itemText(0), "PR-A08-COM");
}

TEST_F(FormComReaderTest, UsbReaderReportsAHeldCardOnce)
{
    TFormComReader &f = make();
    choose(f.ComboBoxRdrType, "FAKE-USB-1");
    // findData looks the format up by its number, not by its place in the list; the same 2 comes
    // back as the key type below.
    f.ComboBoxKeyFmt->setCurrentIndex(f.ComboBoxKeyFmt->findData(2));
    f.ActionExtReaderStart->trigger();
    ASSERT_TRUE(f.isReading()) << messages.join('|').toStdString();
    EXPECT_FALSE(f.ActionExtReaderStart->isEnabled());
    EXPECT_FALSE(f.ComboBoxRdrType->isEnabled());

    holdCard(0x1234);
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 1; }));
    // The condition is never true, so this spends the full 400 ms while the reader goes on
    // polling; a repeated report would show up as a second key.
    waitUntil([] { return false; }, 400); // the card stays on the reader
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, 0x1234);
    EXPECT_EQ(keys[0].keyType, 2);
    EXPECT_TRUE(keys[0].doAsk);

    holdCard(0); // taken away and presented again
    // The reader has to notice the empty slot before the card returns, or the same code would pass
    // for a card that never left.
    waitUntil([] { return false; }, 300);
    holdCard(0x1234);
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 2; }));

    f.ActionExtReaderStop->trigger();
    EXPECT_FALSE(f.isReading());
    EXPECT_TRUE(f.ComboBoxRdrType->isEnabled());
}

TEST_F(FormComReaderTest, ReaderThatDoesNotOpenOrLoadLeavesReadingStopped)
{
    TFormComReader &f = make();
    // A fourth try would succeed, so this also fails if the form tries more than three times.
    reinterpret_cast<void (*)(int)>(driver.resolve("FakeFailOpens"))(3); // three tries, all failing
    choose(f.ComboBoxRdrType, "FAKE-USB-1");
    f.ActionExtReaderStart->trigger();
    EXPECT_FALSE(f.isReading());
    // One message for all three tries together.
    EXPECT_EQ(messages, QStringList{"Ошибка инициализации считывателя!"});

    // Cleared so that the next comparison sees only the message of the load failure.
    messages.clear();
    choose(f.ComboBoxRdrType, "PR-H08-COM"); // no such library in the folder
    f.ActionExtReaderStart->trigger();
    EXPECT_FALSE(f.isReading());
    EXPECT_EQ(messages, QStringList{"Ошибка загрузки библиотеки pr08H.dll!"});
    EXPECT_TRUE(f.ActionExtReaderStart->isEnabled());
}

TEST_F(FormComReaderTest, BarcodeScannerOnASerialPortDeliversItsNumber)
{
    gardix::testing::PtyPair pty;
    // Port 201 is taken from this variable, which therefore has to be set before reading starts.
    setenv("GARDIX_COM201", pty.hostEnd().c_str(), 1);
    TFormComReader &f = make();
    choose(f.ComboBoxRdrType, "BARCODE-COM");
    EXPECT_EQ(f.ComboBoxKeyFmt->currentData().toInt(), 6);
    EXPECT_FALSE(f.ComboBoxKeyFmt->isEnabled());
    // Added first, because setCurrentText on a box that is not editable selects only an item
    // already in the list.
    f.ComboBoxCOM->addItem("201");
    f.ComboBoxCOM->setCurrentText("201");
    f.ActionExtReaderStart->trigger();
    ASSERT_TRUE(f.isReading()) << messages.join('|').toStdString();

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int scanner = ::open(pty.deviceEnd().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(scanner, 0);
    termios tio{};
    tcgetattr(scanner, &tio);
    // Raw mode switches off the terminal's output processing, so the CR LF arrives as written.
    cfmakeraw(&tio);
    tcsetattr(scanner, TCSANOW, &tio);
    const char line[] = "123456789\r\n";
    // Eleven bytes, nine digits and CR LF; the minus one leaves out the string's closing zero.
    ASSERT_EQ(::write(scanner, line, sizeof line - 1), ssize_t(sizeof line - 1));
    ASSERT_TRUE(waitUntil([&] { return !keys.empty(); }));
    EXPECT_EQ(keys[0].key, 123456789);
    EXPECT_EQ(keys[0].keyType, 6);
    f.ActionExtReaderStop->trigger();
    ::close(scanner);
    // The environment belongs to the whole process and would carry over into later tests.
    unsetenv("GARDIX_COM201");
}

TEST_F(FormComReaderTest, ChoosingTheBarcodeKindFixesTheFormatUntilAnotherKindIsChosen)
{
    TFormComReader &f = make();
    EXPECT_EQ(f.ComboBoxKeyFmt->currentData().toInt(), 1); // no settings, no system format: Wiegand-26
    choose(f.ComboBoxRdrType, "PR-A08-COM");
    // This choice has to survive the detour: the barcode kind forces 6, and leaving it brings back
    // 5.
    f.ComboBoxKeyFmt->setCurrentIndex(f.ComboBoxKeyFmt->findData(5));
    choose(f.ComboBoxRdrType, "BARCODE-COM");
    EXPECT_EQ(f.ComboBoxKeyFmt->currentData().toInt(), 6);
    choose(f.ComboBoxRdrType, "PR-P08-COM");
    EXPECT_TRUE(f.ComboBoxKeyFmt->isEnabled());
    EXPECT_EQ(f.ComboBoxKeyFmt->currentData().toInt(), 5);
    // Format 6 is offered only while the barcode kind is chosen.
    EXPECT_EQ(f.ComboBoxKeyFmt->findData(6), -1);
}

TEST_F(FormComReaderTest, ClaimingAControllerReaderNeedsTheRight)
{
    TFormComReader &f = make();
    f.ActionReaderPageExecute(f.ActionSysReaderPage);
    f.SetScanReader(42);
    // The host's callback reads this member at each call, so the form already built sees the
    // change.
    mayClaim = false;
    f.ActionExtReaderStart->trigger();
    EXPECT_FALSE(f.isReading());
    // A refused claim leaves no trace: nothing is announced and keys from reader 42 are not taken
    // as scans.
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(f.AnnouncedReader(), 0);
    EXPECT_FALSE(f.IsScan(42));

    mayClaim = true;
    f.ActionExtReaderStart->trigger();
    EXPECT_TRUE(f.isReading());
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(f.AnnouncedReader(), 42);
    EXPECT_TRUE(f.IsScan(42));
    EXPECT_FALSE(f.IsScan(43));

    f.ActionExtReaderStop->trigger();
    EXPECT_FALSE(f.IsScan(42)); // stopped: keys read there are no scans
}

TEST_F(FormComReaderTest, ManualPageRegistersValidRangesOnly)
{
    // The site code is the byte in bits 16 to 23: 0xC8 is 200, and the 0x80 above it does not
    // count.
    makeKeyList({{1, qint64(0x80C8004D), 2}});
    TFormComReader &f = make(TFormComReader::ModeConfig);
    f.ActionReaderPageExecute(f.ActionHandPage);
    EXPECT_EQ(f.EditSiteCode->text(), "200"); // the current key's site code
    EXPECT_EQ(f.ComboBoxKeyFmtHand->currentData().toInt(), 2);

    struct Case { QString from, to, site; size_t registered; };
    // The refused cases are a reversed range, a site code above 255 and an empty start. In the
    // last one 65541 is 0x10005; its low 16 bits give 5, and site code 3 above them makes 0x30005.
    const Case cases[] = {
        {"5", "5", "3", 1},
        {"10", "9", "3", 0},
        {"1", "2", "256", 0},
        {"", "2", "1", 0},
        {"65541", "65542", "3", 2},
    };
    for (const Case &c : cases) {
        keys.clear();
        messages.clear();
        f.EditFrom->setText(c.from);
        f.EditTo->setText(c.to);
        f.EditSiteCode->setText(c.site);
        f.ActionAddKeysRangeExecute();
        EXPECT_EQ(keys.size(), c.registered) << c.from.toStdString() << ".." << c.to.toStdString();
        // Only refused ranges are checked here, because an accepted one leaves a question in
        // messages.
        if (c.registered == 0) {
            EXPECT_EQ(messages, QStringList{"Некорректный диапазон.\r\nРегистрация карт прервана."});
        }
    }
    // 65541 contributes its low 16 bits; no question per key.
    EXPECT_EQ(keys[0].key, 0x30005);
    EXPECT_FALSE(keys[0].doAsk);

    keys.clear();
    // The hook now declines the question, so none of the three keys may reach the intake.
    answer = QMessageBox::No;
    f.EditFrom->setText("1");
    f.EditTo->setText("3");
    f.ActionAddKeysRangeExecute();
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(messages.last(), "3 карты будет добавлено.\r\n\r\nПродолжить ?");
}

// A range is registered against the whole key list: the list's filter is
// off while the keys go to the intake (a hidden key is found, not added
// again), and on again afterwards, also when the intake fails.
TEST_F(FormComReaderTest, RangeRegistrationSeesKeysTheFilterHides)
{
    // These are the very keys that the range 5 to 6 with site code 3 produces, the numbers in the
    // low 16 bits and 3 above them.
    makeKeyList({{1, qint64(0x30005), 2}, {2, qint64(0x30006), 2}});
    keyTable->setFilter("ID = 2");
    // From here only ID 2 is visible and 0x30005 is hidden.
    keyTable->setFiltered(true);
    QList<bool> filteredDuringIntake;
    bool fail = false;
    TComReaderHost host;
    // Notes the filter state before it throws, so a failing run still leaves one entry.
    host.scanKey = [&](qint64, int, QString &, bool) {
        filteredDuringIntake << keyTable->filtered();
        if (fail)
            throw std::runtime_error("intake failed");
    };
    host.driverFolder = QStringLiteral(FAKE_DRIVER_DIR);
    host.arguments = arguments;
    host.keys = keyTable.get();
    form = std::make_unique<TFormComReader>(host, TFormComReader::ModeConfig);
    form->ActionReaderPageExecute(form->ActionHandPage);
    form->ComboBoxKeyFmtHand->setCurrentIndex(form->ComboBoxKeyFmtHand->findData(2));
    form->EditFrom->setText("5");
    form->EditTo->setText("6");
    form->EditSiteCode->setText("3");
    form->ActionAddKeysRangeExecute();
    EXPECT_EQ(filteredDuringIntake, (QList<bool>{false, false}));
    EXPECT_TRUE(keyTable->filtered());
    EXPECT_EQ(keyTable->recordCount(), 1) << "the filter shows its rows again";

    EXPECT_EQ(messages, QStringList{"2 карты будет добавлено.\r\n\r\nПродолжить ?"});
    fail = true;
    filteredDuringIntake.clear();
    form->EditSiteCode->setText("3"); // the page showed the current key's site code again
    EXPECT_THROW(form->ActionAddKeysRangeExecute(), std::runtime_error);
    // One entry, not two: the exception ends the run at the first key.
    EXPECT_EQ(filteredDuringIntake, QList<bool>{false});
    EXPECT_TRUE(keyTable->filtered()) << "restored after a failure";
}

// A reader plugged in while the window is open is offered without reopening
// it: a new hidraw node in the device folder rebuilds the reader list.
TEST_F(FormComReaderTest, APluggedInHidReaderJoinsTheReaderList)
{
    // Starts empty, so no HID reader is listed when the window opens.
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    arguments = {QStringLiteral("Cards")};
    // Filled by hand because make() sets no deviceFolder.
    TComReaderHost host;
    host.scanKey = [this](qint64 key, int keyType, QString &, bool doAsk) { keys.push_back({key, keyType, doAsk}); };
    host.driverFolder = QStringLiteral(FAKE_DRIVER_DIR);
    host.arguments = arguments;
    host.deviceFolder = devices.path();
    form = std::make_unique<TFormComReader>(host, TFormComReader::ModeCards);
    EXPECT_EQ(form->ComboBoxRdrType->findText(QStringLiteral("HID-устройство 1")), -1);
    // A named pipe called hidraw0 is enough to be listed, so no real device is needed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(devices.filePath(QStringLiteral("hidraw0"))).constData(), 0600), 0);
    EXPECT_TRUE(waitUntil([&] { return form->ComboBoxRdrType->findText(QStringLiteral("HID-устройство 1")) >= 0; }));
    // Removal has to be noticed as well, and the entry leaves the list again.
    ASSERT_EQ(::unlink(QFile::encodeName(devices.filePath(QStringLiteral("hidraw0"))).constData()), 0);
    EXPECT_TRUE(waitUntil([&] { return form->ComboBoxRdrType->findText(QStringLiteral("HID-устройство 1")) < 0; }));
}

} // namespace
