#pragma once
#include "HostCallback.h"
#include "ReportTemplate.h"

// A card or pass layout for one card owner: the layout's background
// picture at the page's top left corner and the objects the host describes
// one by one (text, a field's value, picture, the owner's photo, a Code 39
// barcode), placed in millimetres. The page is A4 portrait with margins of
// 10 mm unless the report's stored page settings say otherwise.
class TFormRepMaket
{
public:
    TFormRepMaket(const QString &title, const HostCallback &host);

    // Builds the layout from the host's answers: "W", "H", "A", "I", "F",
    // then per object "E", "T", its requests, "x", "y", "w", "h", "N".
    // Raises ReportError when a picture or photo file cannot be read.
    ReportTemplate build(const ReportPage &page);

    // Barcodes of the layout that cannot be printed, with the reason.
    const QStringList &barcodeProblems() const { return m_barcodeProblems; }

private:
    void addObject(int kind, ReportBand &band);
    void takeLook(ReportObject &object, bool textAlignment);
    QString withCase(const QString &text) const;
    double length(char letter) const;

    QString m_title;
    HostCallback m_host;
    QStringList m_barcodeProblems;
};
