#pragma once
#include <QString>

// The text of a PDF file as pdftotext lays it out (-layout), pages separated
// by form feeds; empty when the tool fails.
QString PdfText(const QString &fileName);
