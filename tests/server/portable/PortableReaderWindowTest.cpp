// The portable reader and the Server's window: the diagnostics window (the
// stand-in library, which logs every call) shows a reader that comes to the
// base, closes when it goes away in the hosted program, and carries the
// handling's status texts with their progress; each checked exchange's
// time reaches its chart. A Server core over a real database, the emulated
// reader on a pseudo-terminal, the window offscreen.
#include "AppLifecycle.h"
#include "CommonTexts.h"
#include "CoreFixture.h"
#include "FormHardInfo.h"
#include "FormMain.h"
#include "PanelCommands.h"
#include "PortableReader.h"
#include "Win1251.h"

#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

const std::string ReaderSerial = "01020304050607080000000000000000";
constexpr int Sn0 = 0x04030201, Sn1 = 0x08070605;
const QString ReaderName = QStringLiteral("Reader A");

class PortableReaderWindowTest : public CoreFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void TearDown() override
    {
        if (reader)
            reader->SetWindow(nullptr);
        form.reset();
        if (core)
            core->SetCommandExecutor(nullptr);
        reader.reset();
        panels.reset();
        CoreFixture::TearDown();
        SetShowsMainForm(false);
    }

    // A known reader (panel 20) that is never set up here; kandrel: hosted
    // for the reader, else the operator opens the diagnostics window.
    void start(bool kandrel)
    {
        startSerialEmulator(trace.with({"--line", "7", "--serial-number", ReaderSerial, "--reader-control",
                                        control.filePath(QStringLiteral("control")).toStdString(),
                                        "--reader-set-up", "2026-01-05 08:00:00"}));
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR13, PAR14, PAR17) "
                               "VALUES (1, 'Base', 7, 50, 1000, 1, 1, 1)"),
                QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR2, PAR3, PAR8, "
                               "PAR11, PAR12, PAR13) VALUES (20, 1, '%1', 11, 1, 0, 10, 0, 0, %2, %3, 0)")
                    .arg(ReaderName)
                    .arg(Sn0)
                    .arg(Sn1)});
        dm.Connect(db.params());
        TServerCommandLine command;
        command.comPort = SerialPort;
        command.controllerTag = 1;
        command.hostWindow = 1; // no start and end rows
        command.kandrelOn = kandrel;
        core = std::make_unique<TServerCore>(dm, command);
        ASSERT_TRUE(core->Start());
        panels = std::make_unique<TPanelCommands>(*core, dm);
        reader = std::make_unique<TPortableReader>(*core, dm, *panels, false);
        core->SetCommandExecutor(reader.get());
        // Each tick's calls to the library, apart.
        core->Cycle().SetPortableReader([this] {
            takeLog();
            const bool answered = reader->PollReader();
            ticks << takeLog();
            return answered;
        });
        SetShowsMainForm(false); // hidden: the work starts with Prepare
        form = std::make_unique<TFormMain>(dm, *core, command);
        form->SetRightCheck([](const QString &) { return true; });
        form->SetDiagFolder(QStringLiteral(FAKE_DIAG_FOLDER));
        form->Prepare();
        if (!kandrel)
            form->ActionHardInfoExecute();
        ASSERT_NE(form->HardInfo(), nullptr);
        reader->SetWindow(form.get());
    }

    // The library's calls since the last look, without the exchange times
    // (counted apart).
    QStringList takeLog()
    {
        if (!form || !form->HardInfo())
            return {};
        QLibrary library(form->HardInfo()->LibraryPath());
        const auto take = reinterpret_cast<const char *(*)()>(library.resolve("FakeDiagTakeLog"));
        static const QRegularExpression exchangeTime(QStringLiteral("^AddTimeOutInfo 0 \\d+$"));
        QStringList calls;
        for (const QString &line : QString::fromLatin1(take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (exchangeTime.match(line).hasMatch())
                ++exchangeTimes;
            else
                calls << line;
        }
        return calls;
    }
    bool handled() const
    {
        const TSN &sn = reader->SerialNumber();
        return sn.SN_l[2] == Sn0 && sn.SN_l[3] == Sn1;
    }
    void writeControl(const QString &text)
    {
        QFile file(control.filePath(QStringLiteral("control")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The first tick whose calls include this one; -1 when none.
    int tickWith(const QString &call, int from = 0) const
    {
        for (int i = from; i < ticks.size(); ++i)
            if (ticks.at(i).contains(call))
                return i;
        return -1;
    }
    static QString shown(const QString &text) { return QStringLiteral("StatusInfo ") + QString::fromLatin1(toWin1251(text)); }

    QTemporaryDir control;
    EmulatorTrace trace;
    std::unique_ptr<TPanelCommands> panels;
    std::unique_ptr<TPortableReader> reader;
    std::unique_ptr<TFormMain> form;
    QList<QStringList> ticks;
    int exchangeTimes = 0;
};

const QString Refresh = QStringLiteral("UpdateDiag 1 7");
const QString Cleared = QStringLiteral("StatusInfo ");
const QString HideProgress = QStringLiteral("AddTimeOutInfo 0 -2147483648");

// A reader that comes to the base is shown (only by the hosted program) and
// refreshed in the diagnostics window, and that tick ends there; the next
// tick deals with it under status 7905 with its expected duration, and the
// status and progress are cleared at the end. The hosted program closes the
// window when the reader goes away.
TEST_P(PortableReaderWindowTest, ANewReaderIsShownThenHandledOnTheNextTick)
{
    const bool hosted = GetParam();
    start(hosted);
    ASSERT_TRUE(waitFor([this] { return handled(); }));

    const int shownAt = tickWith(Refresh);
    ASSERT_GE(shownAt, 0);
    const QStringList showTick = ticks.at(shownAt);
    if (hosted)
        EXPECT_EQ(showTick.size(), 2) << showTick.join(" | ").toStdString();
    else
        EXPECT_EQ(showTick, QStringList{Refresh});
    EXPECT_EQ(showTick.first().startsWith(QStringLiteral("ShowDiag none ")), hosted);

    const int handledAt = tickWith(shown(FormatStr(7905, {ReaderName})));
    ASSERT_GT(handledAt, shownAt) << "the reader is dealt with on a later tick";
    const QStringList handling = ticks.at(handledAt);
    EXPECT_EQ(handling.mid(0, 2), (QStringList{shown(FormatStr(7905, {ReaderName})), QStringLiteral("AddTimeOutInfo 0 -12")}));
    EXPECT_EQ(handling.mid(handling.size() - 2), (QStringList{Cleared, HideProgress}));
    EXPECT_GT(exchangeTimes, 0) << "each checked exchange's time reaches the chart";

    writeControl(QStringLiteral("absent\n"));
    ASSERT_TRUE(waitFor([this] { return reader->SerialNumber().SN_l[0] == 0; }));
    const int from = int(ticks.size());
    ASSERT_TRUE(waitFor([&] { return ticks.size() > from + 2; }));
    int closes = 0;
    for (const QStringList &tick : ticks)
        closes += int(tick.count(QStringLiteral("CloseDiag")));
    EXPECT_EQ(closes, hosted ? 1 : 0) << "closed once, by the hosted program only";

    // Back on the base: shown again.
    writeControl(QStringLiteral("present\n"));
    ASSERT_TRUE(waitFor([&] { return tickWith(Refresh, shownAt + 1) > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Programs, PortableReaderWindowTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Hosted") : std::string("OperatorsWindow");
                         });

// Reading the reader's settings shows status 7942 with its expected
// duration, and leaves the status and progress cleared.
TEST_F(PortableReaderWindowTest, ReadingShowsItsProgressAndClearsIt)
{
    start(true);
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    takeLog();
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(11, 20, 0, 1, pos), 0);
    const QStringList calls = takeLog();
    const qsizetype at = calls.indexOf(shown(FormatStr(7942, {ReaderName})));
    ASSERT_GE(at, 0) << calls.join(" | ").toStdString();
    EXPECT_EQ(calls.value(at + 1), QStringLiteral("AddTimeOutInfo 0 -8"));
    EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{Cleared, HideProgress}));
}

} // namespace
