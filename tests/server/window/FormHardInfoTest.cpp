// The bridge to the diagnostics library: loaded from one folder only, its
// exports called with the server's values, its questions answered.
#include "AppState.h"
#include "DiagTestHost.h"
#include "FormHardInfo.h"
#include "TestProgramState.h"
#include "Win1251.h"

#include <QIcon>
#include <QLibrary>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

const QString fakeFolder = QStringLiteral(FAKE_DIAG_FOLDER);

// The calls the library saw since the last look, one per line.
QStringList takeLog(TFormHardInfo &bridge)
{
    QLibrary same(bridge.LibraryPath());
    using Take = const char *(*)();
    const auto take = reinterpret_cast<Take>(same.resolve("FakeDiagTakeLog"));
    return fromWin1251(take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

intptr_t askThroughLibrary(TFormHardInfo &bridge, char letter, uintptr_t info)
{
    QLibrary same(bridge.LibraryPath());
    using Ask = intptr_t (*)(char, uintptr_t);
    return reinterpret_cast<Ask>(same.resolve("FakeDiagAsk"))(letter, info);
}

class FormHardInfoTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState{{.userId = 4, .appRegKey = QStringLiteral("\\Software\\Gardix\\Server")}};
    DiagTestHost host;
};

TEST_F(FormHardInfoTest, ShowsTheWindowWithTheServersKeyTitleAndController)
{
    TFormHardInfo bridge(host, fakeFolder);
    ASSERT_TRUE(bridge.IsLoaded());
    EXPECT_EQ(bridge.LibraryPath(), fakeFolder + QStringLiteral("/libQuimel.so"));
    QWidget owner;
    const QIcon icon;
    bridge.SetOwner(&owner, &icon);
    EXPECT_TRUE(bridge.Show(12, 2));
    EXPECT_TRUE(bridge.Update(-3, 0));
    EXPECT_EQ(takeLog(bridge),
              (QStringList{QStringLiteral("ShowDiag owner icon \\Software\\Gardix\\Server\\FormHardInfo\\4 "
                                          "Диагностика аппаратуры 12 2"),
                           QStringLiteral("UpdateDiag -3 0")}));
    // The library's question comes back through the C callback to the server.
    EXPECT_EQ(askThroughLibrary(bridge, 'M', 0), 2);
}

TEST_F(FormHardInfoTest, MeasurementsAreForwardedAsTheLibraryTakesThem)
{
    TFormHardInfo bridge(host, fakeFolder);
    bridge.AddHardInfo(-2, 1, 0, QStringLiteral("монитор/5000"));
    bridge.AddTimeOutInfo(toPostEvent, 35);
    bridge.Status(QStringLiteral("Опрос"));
    bridge.HardInfoStatus(QStringLiteral("Чтение"), 40);  // a progress value goes negative
    bridge.HardInfoStatus(QStringLiteral("Готово"), -1);
    bridge.HardInfoStatus(QStringLiteral("Тихо"), 0);     // no value: only the text
    EXPECT_EQ(takeLog(bridge), (QStringList{
                                   QStringLiteral("AddHardInfo -2 1 0 монитор/5000"),
                                   QStringLiteral("AddTimeOutInfo 1 35"),
                                   QStringLiteral("StatusInfo Опрос"),
                                   QStringLiteral("StatusInfo Чтение"),
                                   QStringLiteral("AddTimeOutInfo 0 -40"),
                                   QStringLiteral("StatusInfo Готово"),
                                   QStringLiteral("AddTimeOutInfo 0 -1"),
                                   QStringLiteral("StatusInfo Тихо"),
                               }));
}

TEST_F(FormHardInfoTest, ClosingTheBridgeClosesTheWindow)
{
    auto bridge = std::make_unique<TFormHardInfo>(host, fakeFolder);
    // A handle of the test's own keeps the log readable after the bridge let go.
    void *keep = dlopen(bridge->LibraryPath().toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(keep, nullptr);
    bridge.reset();
    using Take = const char *(*)();
    const QString log = QString::fromLatin1(reinterpret_cast<Take>(dlsym(keep, "FakeDiagTakeLog"))());
    dlclose(keep);
    EXPECT_EQ(log, QStringLiteral("CloseDiag\n"));
}

// Only the named folder counts: no search path, no other file name.
TEST_F(FormHardInfoTest, WithoutTheLibraryEveryCallDoesNothing)
{
    QTemporaryDir empty;
    TFormHardInfo bridge(host, empty.path());
    EXPECT_FALSE(bridge.IsLoaded());
    EXPECT_FALSE(bridge.Show(1, 2));
    EXPECT_FALSE(bridge.Status(QStringLiteral("x")));
    EXPECT_FALSE(bridge.AddHardInfo(1, 1, 0, QString()));
    bridge.HardInfoStatus(QStringLiteral("x"), 3);
}

} // namespace
