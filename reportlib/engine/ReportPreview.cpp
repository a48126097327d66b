/*
 * Shows a prepared report one page at a time and lets the user zoom, search, jump through the
 * outline, print and export. Page, zoom and search changes end in redraw(), which renders the
 * current page afresh from m_report, m_page, m_zoom and m_found. While a report is still being
 * built, addPage() appends pages and setReport() finally replaces the whole; m_complete holds back
 * printing and export until then. A timer polls the optional stop check and closes the window when
 * it answers true.
 */
#include "ReportPreview.h"

#include "ReportWindowFit.h"

#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPainter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int screenDpi = 96;
constexpr double zoomStep = 1.25;
constexpr double smallestZoom = 0.25, largestZoom = 4.0;
constexpr int stopCheckInterval = 10; // ms

} // namespace

ReportPreview::ReportPreview(const RenderedReport &report, const PrinterChoice &printer, QWidget *parent)
    : QDialog(parent), m_report(report), m_printer(printer)
{
    setWindowTitle(report.name);
    setObjectName(QStringLiteral("ReportPreview"));
    auto *tools = new QToolBar(this);
    tools->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Печать"), this,
                     &ReportPreview::print);
    tools->addAction(QIcon::fromTheme(QStringLiteral("document-save-as")), QStringLiteral("Экспорт"), this,
                     &ReportPreview::exportAsked);
    tools->addSeparator();
    tools->addAction(QStringLiteral("−"), this, [this] { setZoom(m_zoom / zoomStep); })->setToolTip(QStringLiteral("Уменьшить"));
    tools->addAction(QStringLiteral("+"), this, [this] { setZoom(m_zoom * zoomStep); })->setToolTip(QStringLiteral("Увеличить"));
    tools->addSeparator();
    tools->addAction(QStringLiteral("|<"), this, [this] { showPage(0); })->setToolTip(QStringLiteral("Первая страница"));
    tools->addAction(QStringLiteral("<"), this, [this] { showPage(m_page - 1); })->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pageText = new QLabel(this);
    tools->addWidget(m_pageText);
    tools->addAction(QStringLiteral(">"), this, [this] { showPage(m_page + 1); })->setToolTip(QStringLiteral("Следующая страница"));
    tools->addAction(QStringLiteral(">|"), this, [this] { showPage(int(m_report.pages.size()) - 1); })
        ->setToolTip(QStringLiteral("Последняя страница"));
    tools->addSeparator();
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("ReportFind"));
    m_find->setPlaceholderText(QStringLiteral("Найти"));
    m_find->setClearButtonEnabled(true);
    m_find->setMaximumWidth(220);
    tools->addWidget(m_find);
    // One action serves the button, the find-next shortcut and Enter in the field, so they behave
    // alike.
    QAction *findNextAction =
        tools->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("Найти далее"), this,
                         [this] { findNext(m_find->text()); });
    findNextAction->setShortcut(QKeySequence::FindNext);
    connect(m_find, &QLineEdit::returnPressed, findNextAction, &QAction::trigger);
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        m_found.reset(); // a new text is looked for from the page shown
        redraw();
    });
    // Built before its action, whose checked and enabled states depend on whether the report has
    // any groups.
    m_outline = makeOutline();
    m_outlineAction = tools->addAction(QStringLiteral("Структура"));
    m_outlineAction->setCheckable(true);
    m_outlineAction->setChecked(m_outline->topLevelItemCount() > 0);
    m_outlineAction->setEnabled(m_outline->topLevelItemCount() > 0);
    // Set by hand once, because the action was checked before its toggled signal was connected.
    m_outline->setVisible(m_outlineAction->isChecked());
    connect(m_outlineAction, &QAction::toggled, m_outline, &QWidget::setVisible);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Закрыть"), this, &QDialog::reject);

    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_image);
    // The label fills the view, which centres a small page, while a page larger than the view can
    // be scrolled.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The message line wraps, and a long one (every field of a broken
    // template) scrolls within a few lines rather than pushing the window
    // past the screen.
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("PreviewMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setContentsMargins(4, 2, 4, 2);
    m_messageArea = new QScrollArea(this);
    m_messageArea->setWidget(m_message);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setMaximumHeight(6 * fontMetrics().lineSpacing());
    m_messageArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_messageArea->hide(); // until there is something to say

    auto *split = new QSplitter(this);
    split->addWidget(m_outline);
    split->addWidget(m_scroll);
    // Extra width goes to the page view; the outline keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    layout->addWidget(m_messageArea);
    // As tall as a page wants, within the screen.
    FitReportWindowIntoScreen(*this, QSize(900, 1000));

    m_stopTimer = new QTimer(this);
    m_stopTimer->setInterval(stopCheckInterval);
    // The timer is not started here; setStopCheck() runs it only while there is a check to ask.
    connect(m_stopTimer, &QTimer::timeout, this, [this] {
        if (m_stopCheck && m_stopCheck())
            reject();
    });
    // Comes last, since it writes to the page label and the image label created above.
    showPage(0);
}

// The groups' headers in the order printed, each leading to its page.
QTreeWidget *ReportPreview::makeOutline()
{
    // Assigned here and not just returned, because fillOutline() works on the member.
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("ReportOutline"));
    m_outline->setHeaderHidden(true);
    m_outline->setRootIsDecorated(false);
    fillOutline();
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { showPage(node->data(0, Qt::UserRole).toInt()); });
    return m_outline;
}

void ReportPreview::fillOutline()
{
    m_outline->clear();
    for (const OutlineEntry &entry : ReportOutline(m_report)) {
        auto *node = new QTreeWidgetItem(m_outline, {entry.text});
        // The zero-based page index is stored for the click handler; only the tooltip counts from
        // one.
        node->setData(0, Qt::UserRole, entry.place.page);
        node->setToolTip(0, QStringLiteral("Стр. %1").arg(entry.place.page + 1));
    }
}

void ReportPreview::addPage(const RenderedPage &page)
{
    m_report.pages.append(page);
    // The first page replaces the empty-report text. Later ones change only the page count, so the
    // page being read is not rendered again for each arrival. The outline waits for setReport().
    if (m_report.pages.size() == 1)
        redraw();
    else
        m_pageText->setText(pageText());
}

void ReportPreview::setReport(const RenderedReport &report)
{
    m_report = report;
    m_complete = true;
    showMessage(QString());
    // A found place is a page and item index into the old report and may not exist in the new one.
    m_found.reset();
    fillOutline();
    // The outline opens by itself only when groups appear for the first time; if it was already
    // available, the user's choice to hide it stands.
    if (m_outline->topLevelItemCount() > 0 && !m_outlineAction->isEnabled()) {
        m_outlineAction->setEnabled(true);
        m_outlineAction->setChecked(true);
    }
    // Goes through the clamp in showPage(): if page index 7 was shown and the new report has 5
    // pages, index 4 is shown.
    showPage(m_page);
}

bool ReportPreview::findNext(const QString &text)
{
    // Item -1 stands before the first item, so a fresh search includes the whole of the page
    // shown.
    const ReportPlace after = m_found ? *m_found : ReportPlace{m_page, -1};
    m_found = FindInReport(m_report, text, after);
    // The failed search has also cleared m_found, so the redraw removes the old marker and the
    // next search starts from the page shown.
    if (!m_found) {
        showMessage(QStringLiteral("Текст «%1» не найден").arg(text));
        redraw();
        return false;
    }
    showMessage(QStringLiteral("Найдено на странице %1").arg(m_found->page + 1));
    showPage(m_found->page);
    return true;
}

void ReportPreview::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
    // An empty function stops the polling.
    m_stopCheck ? m_stopTimer->start() : m_stopTimer->stop();
}

QStringList ReportPreview::fieldProblems() const
{
    // Fields missing from the data come first, then the evaluation errors as the report holds
    // them.
    QStringList problems;
    for (const QString &field : m_report.unknownFields)
        problems << QStringLiteral("%1: такого поля нет в данных").arg(field);
    return problems + m_report.fieldErrors;
}

void ReportPreview::showMessage(const QString &text)
{
    m_message->setText(text);
    // An empty text hides the whole area, giving its height back to the page.
    m_messageArea->setVisible(!text.isEmpty());
}

void ReportPreview::showPage(int index)
{
    // Callers may pass any index, so the previous and next buttons need no checks of their own: -1
    // becomes 0. The inner max keeps the range valid for an empty report, where the page stays 0.
    m_page = std::clamp(index, 0, std::max(0, int(m_report.pages.size()) - 1));
    redraw();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, smallestZoom, largestZoom);
    redraw();
}

void ReportPreview::redraw()
{
    const qsizetype count = m_report.pages.size();
    m_pageText->setText(pageText());
    // Returns before m_page is used as an index, as an empty report has no page 0.
    if (count == 0) {
        m_image->setText(QStringLiteral("Отчёт пуст"));
        return;
    }
    // Cut to a whole number: zoom 0.64 gives 61.44 and renders at 61 dpi. The marker below is
    // scaled from this same value so that it lies exactly over the text.
    const int dpi = int(screenDpi * m_zoom);
    QImage image = ReportPageImage(m_report.pages.at(m_page), dpi);
    // Turning to another page keeps the found place but draws no marker; it shows again on return.
    if (m_found && m_found->page == m_page) {
        // The found text under a translucent marker.
        const double scale = dpi / 25.4;
        const QRectF mm = m_report.pages.at(m_page).items.at(m_found->item).rect;
        QPainter painter(&image);
        // Painted over the finished page, so the colour must be translucent (alpha 110 of 255) for
        // the text to stay readable.
        painter.fillRect(QRectF(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale),
                         QColor(255, 200, 0, 110));
    }
    m_image->setPixmap(QPixmap::fromImage(image));
}

QString ReportPreview::pageText() const
{
    const qsizetype count = m_report.pages.size();
    // Shown counting from one, or as 0 of 0 when there are no pages.
    return QStringLiteral(" Стр. %1 из %2 ").arg(count ? m_page + 1 : 0).arg(count);
}

// Returns true when the caller must give up, having already told the user why.
bool ReportPreview::refusedWhileIncomplete()
{
    if (!m_complete)
        showMessage(QStringLiteral("Отчёт ещё строится: его можно будет напечатать и сохранить, когда он будет готов"));
    return !m_complete;
}

void ReportPreview::print()
{
    if (refusedWhileIncomplete())
        return;
    try {
        // When it returns false without an error, the message line is left as it was.
        if (PrintPreparedReport(m_report, m_printer, PrintQuestions::DialogAndFile, this))
            showMessage(m_printer.pdfFile.isEmpty()
                            ? QStringLiteral("Отчёт отправлен на принтер %1").arg(m_printer.printer)
                            : QStringLiteral("Отчёт сохранён в файл %1").arg(m_printer.pdfFile));
    } catch (const ReportError &error) {
        QMessageBox::warning(this, windowTitle(), error.text());
    }
}

void ReportPreview::exportAsked()
{
    if (refusedWhileIncomplete())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт отчёта"),
                                                          folder + QLatin1Char('/') + m_report.name + QStringLiteral(".pdf"),
                                                          ReportFileFilter());
    // A cancelled dialog gives an empty name and ends quietly. On failure exportTo() has just put
    // the reason in the message line, and the warning box repeats it from there.
    if (!fileName.isEmpty() && !exportTo(fileName))
        QMessageBox::warning(this, windowTitle(), m_message->text());
}

bool ReportPreview::exportTo(const QString &fileName)
{
    // Checked here as well as in exportAsked(), since this method can be called directly.
    if (refusedWhileIncomplete())
        return false;
    try {
        ExportRenderedReport(m_report, fileName);
        showMessage(QStringLiteral("Отчёт сохранён в файл %1").arg(fileName));
        return true;
    } catch (const ReportError &error) {
        showMessage(error.text());
        return false;
    }
}
