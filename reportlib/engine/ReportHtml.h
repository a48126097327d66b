#pragma once
#include "ReportRenderer.h"

#include <QByteArray>

class ReportPictureFiles;

// A prepared report as one HTML page that keeps its layout: every report
// page a block of its fixed size in millimetres, left aligned and without
// a background, each item placed absolutely at its place and size. Texts
// stay text with their font, colour, alignment, frame and fill; every
// other kind (pictures, barcodes, lines, check boxes, gradients, charts,
// rich text) is a PNG picture of itself that the page links to, each
// distinct picture once. The pictures are added to `pictures`; the caller
// saves them beside the page.
QByteArray ReportHtmlText(const RenderedReport &report, ReportPictureFiles &pictures);
