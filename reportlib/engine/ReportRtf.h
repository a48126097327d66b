#pragma once
#include "ReportRenderer.h"

class QIODevice;

// A prepared report as an RTF document that keeps its layout: one section
// per page with the page's size and no margins, each item in a frame at its
// place and size. Texts keep their font, size, style, colour, alignment,
// frame and fill, rich text the fonts, styles and colours of its runs;
// every other kind (pictures, barcodes, lines, check boxes, gradients,
// charts) goes in as a PNG picture of itself at its printed size, held in
// the document wherever it shows, so that the document is whole on its own
// (mailed, moved). RTF is 7-bit text: Cyrillic as Unicode escapes, RTF's
// own characters escaped. Written page by page as the pages are read;
// raises ReportError when it cannot be written.
void WriteReportRtf(const RenderedReport &report, QIODevice &out);
