#pragma once
#include "RenderedReport.h"

#include <QFile>
#include <QMutex>

// The file the pages of a long prepared report wait in. It is made in a
// folder of its own that only this user may enter, and unlinked at once, so
// that it goes with the process however the process ends. Pages are written
// one after another, each compressed, their repeated looks once per page.
// The page read last is
// kept, as a preview and a search ask for the same page more than once.
// Safe to use from several threads.
class RenderedPageFile
{
public:
    struct Place
    {
        qint64 offset = 0;
        qint64 length = 0;
    };

    // Raises ReportError when no such file can be made.
    RenderedPageFile();

    Place write(const RenderedPage &page);
    RenderedPage read(Place place);

    // A page's rough size in memory: what the bound on pages in memory counts.
    static qint64 approximateBytes(const RenderedPage &page);

private:
    QMutex m_lock;
    QFile m_file;
    qint64 m_end = 0;
    qint64 m_cachedOffset = -1;
    RenderedPage m_cached;
};
