#pragma once
#include "HostCallback.h"
#include "ReportRenderer.h"

#include <functional>

class QWidget;

// Lays a report out on a worker thread while the calling (window) thread
// stays free: it asks the host whether to stop ("-") every 10 ms, as an
// open preview does, and after a moment shows a progress window whose
// cancel button stops the report. Either stop reaches a field's script that
// is running, through the run's ReportStop. ReportCancelled when stopped; a
// failure of the layout or of the host's answer travels out as it came.
// layOut runs on the worker: the host is reached from there only through
// HostCallback, which hands each request to the window thread.
RenderedReport LayOutWatched(const std::function<RenderedReport(const ReportStop &)> &layOut, const HostCallback &host,
                             QWidget *owner);

// Stops the layout under way, if any (the host shuts its report tools down).
void StopActiveLayout();
