#pragma once
#include "HostCallback.h"
#include "ReportLimits.h"
#include "ReportSettings.h"
#include "ReportTemplate.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class HostConnection;
class WatchedLayout;
class QIcon;
class QWidget;
struct RenderedReport;

// The report behind one export call, in one of two modes:
// - template mode, when the call names a template file: the template's
//   datasets read the database the host connects it to (HostConnection);
// - grid mode, when no file is named: the built-in report of the host's
//   grid (GridReport), or the template that the report's settings name.
// The printer, copies, page settings and variables are kept in the
// registry under the host's key: read at creation, written when freed.
class TFLodrin
{
public:
    TFLodrin(const QString &rKey, const QString &title, const QString &fileName, const HostCallback &host);
    ~TFLodrin();
    TFLodrin(const TFLodrin &) = delete;
    TFLodrin &operator=(const TFLodrin &) = delete;

    // The modal preview, owned by the host's window (or a window of its own
    // titled with the report's title); the host may stop it through "-".
    void preview(QWidget *owner, const QIcon *icon);
    // Prints without a preview, after the print dialog unless the template
    // says otherwise (the user may cancel it).
    void print(QWidget *owner);
    // The modal designer on the template file (a new template when the file
    // does not exist yet).
    void design(QWidget *owner, const QIcon *icon);

    // Stops a report being laid out and closes a report window still open
    // (the host shuts its tools down).
    static void closeActiveWindow();

private:
    void useStoredTemplate();
    // Collects the rows (the grid's, or the template's datasets opened) and
    // starts the layout, which `use` waits for.
    void layOut(QWidget *owner, const std::function<void(WatchedLayout &)> &use);
    // The values of the template's dialog pages; none when the user cancels.
    std::optional<QVariantMap> answerDialogPages(QWidget *owner) const;
    void adopt(QWidget *window, const QIcon *icon);
    // Whether a grid wider than the page is shrunk to its width: the host's
    // choice, else the operator's. Raises ReportCancelled when the operator cancels.
    bool fitsGridToPage(QWidget *owner) const;

    QString m_rKey, m_title, m_fileName;
    HostCallback m_host;
    ReportTemplate m_report;
    ReportSettings m_settings;
    bool m_loaded = false; // the template was read from its file
    bool m_problemsTold = false; // the preview of this layout named its fields that printed empty
    std::unique_ptr<HostConnection> m_connection;
    ReportLimits m_limits;
};
