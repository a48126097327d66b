#include "WatchedLayout.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <optional>
#include <thread>
#include <utility>

namespace {

// How often the host is asked whether to stop, as an open preview asks it.
constexpr std::chrono::milliseconds hostStopInterval{10};
// A layout shorter than this shows no progress window.
constexpr std::chrono::milliseconds progressDelay{500};

// The stop of the layout under way on the window thread, for CloseReport.
ReportStop *activeStop = nullptr;

} // namespace

void StopActiveLayout()
{
    if (activeStop)
        activeStop->request();
}

RenderedReport LayOutWatched(const std::function<RenderedReport(const ReportStop &)> &layOut, const HostCallback &host,
                             QWidget *owner)
{
    ReportStop stop;
    std::optional<RenderedReport> report;
    std::exception_ptr failure, hostFailure;
    QEventLoop loop;

    QTimer hostCheck;
    hostCheck.setInterval(hostStopInterval);
    QObject::connect(&hostCheck, &QTimer::timeout, [&] {
        if (stop.requested())
            return;
        try {
            if (host.stopRequested())
                stop.request();
        } catch (...) {
            hostFailure = std::current_exception();
            stop.request();
        }
    });
    QProgressDialog progress(QStringLiteral("Отчёт строится..."), QStringLiteral("Отмена"), 0, 0, owner);
    progress.setObjectName(QStringLiteral("ReportProgress"));
    progress.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(&progress, &QProgressDialog::canceled, [&stop] { stop.request(); });
    QTimer::singleShot(progressDelay, &progress, &QWidget::show);

    std::thread worker([&] {
        try {
            report = layOut(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    hostCheck.start();
    ReportStop *const outerStop = std::exchange(activeStop, &stop);
    loop.exec();
    activeStop = outerStop;
    worker.join();
    hostCheck.stop();

    if (hostFailure)
        std::rethrow_exception(hostFailure);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*report);
}
