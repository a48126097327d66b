#include "AppLifecycle.h"
#include "AppState.h"
#include "FormLogo.h"
#include "Hosting.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A program started with the given switches, without a display.
QApplication *startProgram(std::vector<const char *> switches)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::vector<char *> argv;
    static int argc;
    argv.clear();
    argv.push_back(const_cast<char *>("gardix-test"));
    for (const char *s : switches)
        argv.push_back(const_cast<char *>(s));
    argv.push_back(nullptr);
    argc = int(argv.size()) - 1;
    return new QApplication(argc, argv.data());
}

} // namespace

TEST(FormLogo, TheStartDelayCountsDownInvisibly)
{
    EXPECT_EXIT(
        {
            startProgram({"/t1500"});
            auto *logo = new TFormLogo;
            logo->show();
            const bool invisible = logo->windowOpacity() == 0;
            QElapsedTimer timer;
            timer.start();
            logo->runStartDelay();
            const bool waited = timer.elapsed() >= 1400;
            std::exit(invisible && waited && !BusyWait && logo->windowOpacity() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormLogo, EscEndsTheStartDelay)
{
    EXPECT_EXIT(
        {
            QApplication *app = startProgram({"-T60000"});
            InstallHostMessageHook();
            auto *logo = new TFormLogo;
            logo->show();
            QTimer::singleShot(200, [] {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(TFormLogo::instance(), &esc);
            });
            QElapsedTimer timer;
            timer.start();
            logo->runStartDelay();
            Q_UNUSED(app);
            std::exit(timer.elapsed() < 5000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormLogo, ShowsTheLogoBesideTheProgramOrOnlyTheLabels)
{
    EXPECT_EXIT(
        {
            startProgram({});
            const QString logoFile = QCoreApplication::applicationDirPath() + QStringLiteral("/Logo.dll");
            QFile::remove(logoFile);
            const bool withoutLogo = !TFormLogo().hasLogo();
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            image.save(logoFile, "PNG");
            const bool withLogo = TFormLogo().hasLogo();
            QFile::remove(logoFile);
            std::exit(withoutLogo && withLogo ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
