#pragma once
#include "ReportRenderer.h"

class QIODevice;
class ReportPictureFiles;

// A prepared report as one HTML page that keeps its layout: every report
// page a block of its fixed size in millimetres, left aligned and without
// a background, each item placed absolutely at its place and size. Texts
// stay text with their font, colour, alignment, frame and fill, rich text
// with the fonts, styles and colours of its runs; every other kind
// (pictures, barcodes, lines, check boxes, gradients, charts) is a PNG
// picture of itself in `pictures`, which the page links to, each distinct
// picture once. Written page by page as the pages are read; raises
// ReportError when the device or a picture's file cannot be written.
void WriteReportHtml(const RenderedReport &report, QIODevice &out, ReportPictureFiles &pictures);
