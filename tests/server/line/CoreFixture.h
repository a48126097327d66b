#pragma once
// A Server core in the test process over a seeded database, with the
// controller emulator on TCP; the test drives the event loop.
#include "AppState.h"
#include "DM.h"
#include "FreeListeningPort.h"
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace gardix::testing {

class CoreFixture : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        monitorPort = FreeListeningPort();
    }
    void TearDown() override
    {
        if (core) {
            core->Stop();
            core.reset();
        }
        dm.Disconnect();
    }

    // The emulator with a panel of type 0 at address 1 and the given extra arguments.
    void startEmulator(std::vector<std::string> extra, int port = 0)
    {
        std::vector<std::string> args{"--tcp", std::to_string(port), "--line", "2", "--panel", "1:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        emulator = std::make_unique<EmulatorProcess>(args);
    }
    // The emulator on a pseudo-terminal as serial port SerialPort.
    static constexpr int SerialPort = 7;
    void startSerialEmulator(std::vector<std::string> args)
    {
        pty = std::make_unique<PtyPair>();
        mapComPort(SerialPort, pty->hostEnd());
        args.insert(args.begin(), {"--serial", pty->deviceEnd()});
        emulator = std::make_unique<EmulatorProcess>(args);
    }
    void startCore(const QStringList &moreRows = {})
    {
        SeedLineSite(db, emulator && !pty ? emulator->tcpPort() : 1, monitorPort);
        db.run(moreRows);
        dm.Connect(db.params());
        TServerCommandLine line;
        line.comPort = pty ? SerialPort : 0;
        line.controllerTag = 1;
        line.hostWindow = 1; // hosted: no start and end rows
        line.socketOn = true;
        core = std::make_unique<TServerCore>(dm, line);
        ASSERT_TRUE(core->Start());
    }
    bool waitFor(const std::function<bool()> &done, int ms = 15000) { return waitUntil(done, ms); }
    int count(const QString &where)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE ") + where).toInt();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    quint16 monitorPort = 0;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<TServerCore> core;
};

} // namespace gardix::testing
