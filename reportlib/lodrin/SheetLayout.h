#pragma once
#include "ReportRenderer.h"

#include <QColor>
#include <QString>

// Lays out a ruled form straight onto pages: cells of text at places in
// millimetres from the page's printable top left corner, page by page. The
// work-time forms build their sheets with it.
struct CellLook
{
    double fontSize = 6.5; // points
    int fontStyle = 0;     // FontStyleBit
    Qt::Alignment align = Qt::AlignCenter;
    int frame = FrameAll;
    bool wordWrap = true;
    QColor color = Qt::black;
};

class SheetLayout
{
public:
    SheetLayout(const QString &name, double width, double height, double margin);

    void newPage();
    // Top of the free space, and the printable height left below it.
    double y() const { return m_y; }
    void moveDown(double height) { m_y += height; }
    double spaceLeft() const { return m_height - m_margin - m_y; }
    double printableWidth() const { return m_width - 2 * m_margin; }
    int pageCount() const { return int(m_report.pages.size()); }

    // A cell at (left, y() + top); band tells the exports what repeats on
    // every page (PageHeader: the exports take it from the first page that
    // has it) and what is data.
    void cell(double left, double top, double width, double height, const QString &text, const CellLook &look = {},
              BandType band = BandType::MasterData);

    const RenderedReport &report() const { return m_report; }

private:
    RenderedReport m_report;
    double m_width, m_height, m_margin;
    double m_y = 0;
    bool m_headerPrinted = false; // a page before the current one has its header
    bool m_headerOnPage = false;
};
