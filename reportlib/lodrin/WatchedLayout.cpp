#include "WatchedLayout.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <utility>

namespace {

// How often the host is asked whether to stop, as an open preview asks it.
constexpr std::chrono::milliseconds hostStopInterval{10};
// A wait shorter than this shows no progress window.
constexpr std::chrono::milliseconds progressDelay{500};

// The layouts under way on the window thread, the innermost last, for CloseReport.
QList<WatchedLayout *> activeLayouts;

} // namespace

WatchedLayout::WatchedLayout(const HostCallback &host, QWidget *owner, const QString &title)
    : m_host(host), m_owner(owner), m_title(title)
{
    activeLayouts.append(this);
}

// The worker may be waiting for an answer of the host, which only the
// window thread's event loop gives: it is let run until the layout ends.
WatchedLayout::~WatchedLayout()
{
    activeLayouts.removeOne(this);
    if (m_worker.joinable()) {
        m_stop.request();
        waitUntil([this] { return m_ended; });
        m_worker.join();
    }
}

void WatchedLayout::StopActive()
{
    for (WatchedLayout *layout : std::as_const(activeLayouts))
        layout->stop();
}

void WatchedLayout::start(Work work)
{
    m_worker = std::thread([this, work = std::move(work)] {
        std::optional<RenderedReport> report;
        std::exception_ptr failure;
        const auto pageDone = [this](const RenderedPage &page) {
            QMetaObject::invokeMethod(this, [this, page] {
                m_pages.append(page);
                if (m_onPage)
                    m_onPage(page);
                if (m_wake)
                    m_wake();
            });
        };
        try {
            report = work(m_stop, pageDone);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, report = std::move(report), failure]() mutable {
            m_report = std::move(report);
            m_failure = failure;
            m_ended = true;
            if (m_onEnd)
                m_onEnd();
            if (m_wake)
                m_wake();
        });
    });
}

void WatchedLayout::follow(std::function<void(const RenderedPage &)> page, std::function<void()> ended)
{
    m_onPage = std::move(page);
    m_onEnd = std::move(ended);
}

void WatchedLayout::waitForFirstPage()
{
    waitUntil([this] { return m_ended || !m_pages.isEmpty(); });
}

RenderedReport WatchedLayout::result()
{
    waitUntil([this] { return m_ended; });
    finish();
    // The program closing ends every event loop, this wait's too: the
    // worker's last word is still posted, and is taken now that it is done.
    if (!m_ended)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!m_ended)
        throw ReportCancelled();
    if (m_hostFailure)
        std::rethrow_exception(m_hostFailure);
    if (m_failure)
        std::rethrow_exception(m_failure);
    return *m_report;
}

void WatchedLayout::finish()
{
    if (m_worker.joinable())
        m_worker.join();
}

void WatchedLayout::waitUntil(const std::function<bool()> &done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer hostCheck;
    hostCheck.setInterval(hostStopInterval);
    QObject::connect(&hostCheck, &QTimer::timeout, [this] {
        if (m_stop.requested())
            return;
        try {
            if (m_host.stopRequested())
                m_stop.request();
        } catch (...) {
            m_hostFailure = std::current_exception();
            m_stop.request();
        }
    });
    QProgressDialog progress(QStringLiteral("Отчёт строится..."), QStringLiteral("Отмена"), 0, 0, m_owner);
    progress.setObjectName(QStringLiteral("ReportProgress"));
    progress.setWindowTitle(m_title);
    progress.setWindowModality(m_owner ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(&progress, &QProgressDialog::canceled, [this] { m_stop.request(); });
    QTimer::singleShot(progressDelay, &progress, &QWidget::show);

    m_wake = [&] {
        if (done())
            loop.quit();
    };
    hostCheck.start();
    loop.exec();
    m_wake = nullptr;
}
