/*
 * Collects text cells on the pages of a RenderedReport; newPage must come before the first cell,
 * which goes to the last page.
 */
#include "SheetLayout.h"

SheetLayout::SheetLayout(const QString &name, double width, double height, double margin)
    : m_width(width), m_height(height), m_margin(margin)
{
    m_report.name = name;
}

void SheetLayout::newPage()
{
    // Updated only between pages, so all header cells of the first page that has any count as new,
    // later ones as repeated.
    m_headerPrinted = m_headerPrinted || m_headerOnPage;
    m_headerOnPage = false;
    m_report.pages.append(RenderedPage{QSizeF(m_width, m_height), {}});
    m_y = m_margin;
}

void SheetLayout::cell(double left, double top, double width, double height, const QString &text, const CellLook &look,
                       BandType band)
{
    RenderedItem item;
    item.band = band;
    item.repeated = band == BandType::PageHeader && m_headerPrinted;
    m_headerOnPage = m_headerOnPage || band == BandType::PageHeader;
    item.look.kind = ObjectKind::Text;
    item.look.fontSize = look.fontSize;
    item.look.fontStyle = look.fontStyle;
    item.look.align = look.align;
    item.look.frame = look.frame;
    item.look.frameWidth = 0.15;
    item.look.wordWrap = look.wordWrap;
    item.look.color = look.color;
    // m_y already includes the margin: margin 10, m_y 30, left 5, top 2 give (15, 32).
    item.rect = QRectF(m_margin + left, m_y + top, width, height);
    item.text = text;
    m_report.pages.last().items.append(item);
}
