#pragma once
#include "RenderedReport.h"
#include "ReportLimits.h"
#include "ReportStop.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class ReportScriptExtension;

// Lays a template out over its datasets' rows. Each template page is filled
// band by band: the report title, page headers and footers on every page,
// group headers and footers around the master data rows, each master row
// followed by its detail rows, the summary last. A cross-tab flows from its
// band over as many pages as it needs.
// A template that prints the page count only as the plain field
// "[TotalPages#]" is laid out once, the count written in at the end; any
// other use of it takes a counting pass first.
class ReportRenderer
{
public:
    // The tables are the caller's, read as they are when the layout reaches
    // them (more rows arrive in them while it runs): they must outlive the
    // renderer, so a temporary list is refused.
    ReportRenderer(const ReportTemplate &report, const QList<ReportTable> &tables);
    ReportRenderer(const ReportTemplate &report, QList<ReportTable> &&tables) = delete;

    // A stop asked from any thread ends the layout, a running script too.
    void setStop(const ReportStop *stop) { m_stop = stop; }
    // Functions the fields' scripts may call besides the language's own.
    void setScriptExtension(ReportScriptExtension *extension) { m_extension = extension; }
    // Past these the layout ends with a ReportError.
    void setLimits(const ReportLimits &limits) { m_limits = limits; }
    // Asked when the layout has used every row read of a table (by index):
    // reads the next window of rows into it, false at its end. Without it
    // the tables hold all their rows from the start.
    void setMoreRows(std::function<bool(int table)> more) { m_more = std::move(more); }
    // Told of every page once it is full, as the layout goes on; a page
    // count not known yet shows as "…". The report render() answers is the
    // one to keep.
    void setPageDone(std::function<void(const RenderedPage &)> done) { m_pageDone = std::move(done); }

    // The values the template's dialog pages were given (Dialog.NAME).
    void setDialogValues(const QVariantMap &values) { m_dialogValues = values; }

    // The report variables a run starts from, and those it ended with.
    void setReportVariables(const QVariantMap &values) { m_variables = values; }
    QVariantMap reportVariables() const { return m_variablesAfter; }

    RenderedReport render();

    // Texts are measured on an image of this resolution, so that the layout
    // fits every output.
    static constexpr int measureDpi = 600;
    static const QImage &measureDevice();

    // Inner padding of texts, and the height a word-wrapped text needs, in mm.
    static constexpr double textPadding = 0.8;
    static double textHeight(const RenderedLook &look, const QString &text, double width);
    // The width of a text's longest line, unwrapped, in mm.
    static double textWidth(const RenderedLook &look, const QString &text);

private:
    // A counting pass tells no page done.
    RenderedReport pass(const QVariant &totalPages, bool counting);

    const ReportTemplate &m_report;
    const QList<ReportTable> &m_tables;
    std::function<bool(int)> m_more;
    std::function<void(const RenderedPage &)> m_pageDone;
    const ReportStop *m_stop = nullptr;
    ReportScriptExtension *m_extension = nullptr;
    ReportLimits m_limits;
    QVariantMap m_variables, m_variablesAfter, m_dialogValues;
};
