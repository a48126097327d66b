#pragma once
#include "ReportLimits.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>

class ReportScriptExtension;

// One object placed on a prepared page: its fields evaluated, its place in
// millimetres from the page's top left corner.
struct RenderedItem
{
    ReportObject look; // kind, font, colours, frame, alignment, barcode type
    BandType band = BandType::MasterData;
    QRectF rect;
    QString text;      // Text and Barcode: the evaluated text
    QImage image;      // Picture: the stored or the field's image
};

struct RenderedPage
{
    QSizeF size; // mm
    QList<RenderedItem> items;
};

struct RenderedReport
{
    QString name;
    QList<RenderedPage> pages;
};

// Lays a template out over its datasets' rows. Each template page is filled
// band by band: the report title, page headers and footers on every page,
// group headers and footers around the master data rows, the summary last.
// The layout runs twice, so that "[TotalPages#]" knows the count.
class ReportRenderer
{
public:
    ReportRenderer(const ReportTemplate &report, const QList<ReportTable> &tables);

    // Asked before every data row; true stops the layout (ReportCancelled).
    void setCancelCheck(std::function<bool()> check) { m_cancelled = std::move(check); }
    // Functions the fields' scripts may call besides the language's own.
    void setScriptExtension(ReportScriptExtension *extension) { m_extension = extension; }
    // Past these the layout ends with a ReportError.
    void setLimits(const ReportLimits &limits) { m_limits = limits; }

    // The report variables a run starts from, and those it ended with.
    void setReportVariables(const QVariantMap &values) { m_variables = values; }
    QVariantMap reportVariables() const { return m_variablesAfter; }

    RenderedReport render();

    // Inner padding of texts, and the height a word-wrapped text needs, in mm.
    static constexpr double textPadding = 0.8;
    static double textHeight(const ReportObject &look, const QString &text, double width);

private:
    RenderedReport pass(int totalPages);

    const ReportTemplate &m_report;
    const QList<ReportTable> &m_tables;
    std::function<bool()> m_cancelled;
    ReportScriptExtension *m_extension = nullptr;
    ReportLimits m_limits;
    QVariantMap m_variables, m_variablesAfter;
};

// The host stopped the report.
struct ReportCancelled
{
};
