#pragma once
#include <QtGlobal>

#include <chrono>

// What one report run may spend. A template is a user's file: a mistaken
// (or hostile) one must end with a clear error instead of freezing the
// client or taking the machine's memory.
struct ReportLimits
{
    // One field's script evaluation, and how much the process may grow
    // while it runs.
    std::chrono::milliseconds scriptBudget{5000};
    qint64 scriptMemoryBytes = qint64(512) << 20;
    // Pages one run makes, rows one dataset reads.
    int maxPages = 20000;
    qint64 maxRows = 1000000;
    // Prepared pages kept in memory, roughly; the older ones past it wait
    // in a temporary file (RenderedPages).
    qint64 pagesInMemoryBytes = qint64(16) << 20;
};

// Templates are small text files; anything much larger is refused before it
// is read.
constexpr qint64 MaxTemplateBytes = qint64(16) << 20;
