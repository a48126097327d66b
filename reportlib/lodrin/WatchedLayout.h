#pragma once
#include "HostCallback.h"
#include "ReportRenderer.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <thread>

class QWidget;

// A report laid out on a worker thread while the calling (window) thread
// stays free. While it waits for the layout, the window thread asks the
// host whether to stop ("-") every 10 ms, as an open preview does, and
// after a moment shows a progress window, titled with the report's title,
// whose cancel button stops the report. Either stop reaches a field's
// script that is running, through the run's ReportStop. Pages come over
// to the window thread as the layout fills them, so that a preview can
// show the first before the last is made.
class WatchedLayout : public QObject
{
public:
    // Runs on the worker: the host is reached from there only through
    // HostCallback, which hands each request to the window thread.
    using Work = std::function<RenderedReport(const ReportStop &stop, const std::function<void(const RenderedPage &)> &pageDone)>;

    WatchedLayout(const HostCallback &host, QWidget *owner, const QString &title);
    // Stops a layout still going and waits for its end.
    ~WatchedLayout() override;

    void start(Work work);
    void stop() { m_stop.request(); }
    // A stop was asked, whether or not the layout had ended by then.
    bool stopRequested() const { return m_stop.requested(); }
    // Waits until the layout has filled its first page or ended.
    void waitForFirstPage();
    bool hasEnded() const { return m_ended; }
    const RenderedPages &pagesSoFar() const { return m_pages; }
    // Told on the window thread of each page more and of the end.
    void follow(std::function<void(const RenderedPage &)> page, std::function<void()> ended);
    // Waits for the end: the report, or the failure as it came
    // (ReportCancelled when stopped).
    RenderedReport result();

    // Stops the layout under way, if any (the host shuts its report tools down).
    static void StopActive();

private:
    void waitUntil(const std::function<bool()> &done);
    void finish();

    HostCallback m_host;
    QWidget *m_owner;
    QString m_title;
    ReportStop m_stop;
    std::thread m_worker;
    bool m_ended = false;
    RenderedPages m_pages;
    std::optional<RenderedReport> m_report;
    std::exception_ptr m_failure, m_hostFailure;
    std::function<void(const RenderedPage &)> m_onPage;
    std::function<void()> m_onEnd;
    std::function<void()> m_wake;
};
