/*
 * Exercises the logo window through its start delay, its search for a picture and its painting.
 * Each case runs inside EXPECT_EXIT, so the program state it sets and its call of std::exit stay
 * in a child process, and the exit code reports whether the checks held. The cases that write the
 * picture take a lock file first, then remove any picture left there, so that the state without a
 * logo is certain.
 */
#include "AppLifecycle.h"
#include "AppState.h"
#include "FormLogo.h"
#include "Hosting.h"
#include "TestApplication.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLockFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The logo is read from one file beside the program, and ctest runs the cases
// of this file at once: each case that writes the file holds this lock.
QString LockedLogoFile(QLockFile &lock)
{
    // With a stale time of 0 the age of a lock never makes it count as abandoned, so a slow case
    // keeps it. The lock object belongs to the caller because it has to stay held after the path
    // is returned.
    lock.setStaleLockTime(0);
    lock.lock();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Logo.dll");
}
} // namespace

TEST(FormLogo, TheStartDelayCountsDownInvisibly)
{
    // The delay asked for is 1500 ms and 1400 is accepted, which leaves room for timers that fire
    // a little early. The window must go from opacity 0 to 1, and BusyWait must be off again when
    // runStartDelay returns.
    EXPECT_EXIT(
        {
            StartAsProgram(QStringLiteral("Cards"), {"/t1500"});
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
    // The switch asks for a minute and Esc comes after 200 ms, so returning within 5 seconds can
    // only be the key's doing. The single-shot timer fires only because runStartDelay keeps
    // handling events while it waits.
    EXPECT_EXIT(
        {
            StartAsProgram(QStringLiteral("Cards"), {"-T60000"});
            InstallHostMessageHook();
            auto *logo = new TFormLogo;
            logo->show();
            QTimer::singleShot(200, [] {
                // Sent straight to the window, so the case does not depend on which window has the
                // keyboard focus.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(TFormLogo::instance(), &esc);
            });
            QElapsedTimer timer;
            timer.start();
            logo->runStartDelay();
            std::exit(timer.elapsed() < 5000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormLogo, ShowsTheLogoBesideTheProgramOrOnlyTheLabels)
{
    // The format is named when saving because the suffix of the file does not tell Qt that it is a
    // PNG. The picture is removed before std::exit, which does not run the destructors of local
    // objects.
    EXPECT_EXIT(
        {
            QLockFile lock(QCoreApplication::applicationDirPath() + QStringLiteral("/Logo.dll.lock"));
            const QString logoFile = LockedLogoFile(lock);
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

// Without a compositing manager a translucent window shows black: the box
// must cover its whole area with the window colour, or with the logo.
TEST(FormLogo, IsDrawnOpaqueWithOrWithoutALogo)
{
    EXPECT_EXIT(
        {
            QLockFile lock(QCoreApplication::applicationDirPath() + QStringLiteral("/Logo.dll.lock"));
            const QString logoFile = LockedLogoFile(lock);
            QFile::remove(logoFile);
            auto corner = [](TFormLogo &logo) {
                // Much larger than the 8 by 8 picture: the blue has to be stretched over the whole
                // window to reach the pixel at (2, 2), and a picture merely centred would fail.
                logo.resize(480, 320);
                const QImage shot = logo.grab().toImage();
                // For a look by eye when GARDIX_SHOTS names a folder.
                const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
                if (!folder.isEmpty())
                    shot.save(folder + (logo.hasLogo() ? "/about-logo.png" : "/about-plain.png"));
                return shot.pixelColor(2, 2);
            };
            TFormLogo plain;
            const QColor plainCorner = corner(plain);
            const bool plainOpaque = plainCorner.alpha() == 255
                                     && plainCorner.rgb() == plain.palette().color(QPalette::Window).rgb();
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            image.save(logoFile, "PNG");
            TFormLogo withLogo;
            const QColor logoCorner = corner(withLogo);
            QFile::remove(logoFile);
            std::exit(plainOpaque && logoCorner == QColor(Qt::blue) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
