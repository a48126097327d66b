// The main of every test program: GoogleTest's flags first, then the
// application object, then the cases. Built three times: for core tests,
// with GARDIX_TEST_GUI for tests of windows, and with GARDIX_TEST_GUARDED for
// tests of windows under the programs' own application object, whose guard
// catches what an event handler lets through.
#include "TestApplication.h"

#if defined(GARDIX_TEST_GUARDED)
#include "GardixApplication.h"
using TTestApplication = TGardixApplication;
#define GARDIX_TEST_GUI
#elif defined(GARDIX_TEST_GUI)
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A plain pointer, not a static owner: a case that ends its process with
// std::exit must not have the application torn down among the statics.
QCoreApplication *application = nullptr;

// argc and argv must outlive the application: Qt keeps references to them.
void makeApplication(int &argc, char **argv)
{
#ifdef GARDIX_TEST_GUI
    // Windows of the tests never need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    delete application;
    application = new TTestApplication(argc, argv);
}

} // namespace

void StartAsProgram(const QString &program, const QStringList &arguments)
{
    static std::vector<QByteArray> storage;
    static std::vector<char *> argv;
    static int argc;
    storage.clear();
    storage.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    argv.clear();
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    argc = int(storage.size());
    makeApplication(argc, argv.data());
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    // Listing the cases (ctest does so at every run) needs no application.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    makeApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    delete application;
    // Ended without unloading the libraries: the embedded engine's threads
    // outlive every case, and one still tending an attachment that a case
    // killed ran into the engine's unmapped code during the unloading.
    std::fflush(nullptr);
    std::_Exit(result);
}
