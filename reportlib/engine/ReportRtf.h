#pragma once
#include "ReportRenderer.h"

#include <QByteArray>

class ReportPictureFiles;

// A prepared report as an RTF document that keeps its layout: one section
// per page with the page's size and no margins, each item in a frame at its
// place and size. Texts keep their font, size, style, colour, alignment,
// frame and fill; every other kind (pictures, barcodes, lines, check boxes,
// gradients, charts, rich text) goes in as a PNG picture of itself: held in
// the document when it shows once, linked to its file in `pictures` when it
// repeats (the caller saves those beside the document). RTF is 7-bit text:
// Cyrillic as Unicode escapes, RTF's own characters escaped.
QByteArray ReportRtfText(const RenderedReport &report, ReportPictureFiles &pictures);
