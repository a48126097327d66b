#pragma once
#include "ReportExport.h"

#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QJSEngine;

// The export filters a template's script sees: objects named as the
// report's filter components (frxPDFExport, frxXMLExport, frxRTFExport,
// frxHTMLExport, frxCSVExport, frxBMPExport, frxJPEGExport, frxTIFFExport,
// frxGIFExport, frxPNGExport, frxEMFExport) of the classes
// TfrxCustomExportFilter > TfrxPDFExport, ..., TfrxCustomImageExport >
// TfrxBMPExport, ..., whose options a script sets, and
// Report.Export(filter), which saves the prepared report through one once
// it is prepared (a field runs while the report is still being laid out).
// A template is a user's file, so its FileName names at most the file
// offered, never the folder: with ShowDialog the operator chooses where the
// file goes (or cancels), without it the file goes to a new folder of the
// user's own under the temporary folder. OpenAfterExport opens it with the
// desktop's program for it. EMF (a Windows format) has no writer here:
// exporting through it answers false.
class ScriptExports : public QObject
{
    Q_OBJECT
public:
    // Asks the operator where the file goes, offering the suggested name;
    // empty: not saved.
    using Chooser = std::function<QString(const QString &suggested, ReportFileFormat format)>;
    // Opens a file written; the desktop's opener unless replaced.
    using Opener = std::function<void(const QString &file)>;

    ScriptExports();
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Into a new engine: the classes, the filter objects and Report.Export;
    // the requests of an earlier engine (an earlier pass) are dropped.
    void install(QJSEngine &engine);

    // Saves the prepared report for every filter the script exported
    // through (each once, with its last options); the files written.
    // Raises ReportError when a file cannot be written.
    QStringList run(const RenderedReport &report);

    // Report.Export as the script calls it: notes the request; false for a
    // filter without a writer.
    Q_INVOKABLE bool exportReport(const QString &filter, const QJSValue &options);

private:
    struct Request
    {
        QString filter;
        ReportFileFormat format;
        QString fileName; // the name offered, without a folder
        bool showDialog = true;
        bool openAfterExport = false;
    };
    QString destination(const Request &request) const;

    QList<Request> m_requests;
    Chooser m_chooser;
    Opener m_opener;
};
