#include "ReportPreview.h"

#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPainter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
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
    tools->addAction(QStringLiteral("Закрыть"), this, &QDialog::reject);

    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_image);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_message = new QLabel(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_message);
    resize(900, 1000);

    m_stopTimer = new QTimer(this);
    m_stopTimer->setInterval(stopCheckInterval);
    connect(m_stopTimer, &QTimer::timeout, this, [this] {
        if (m_stopCheck && m_stopCheck())
            reject();
    });
    showPage(0);
}

void ReportPreview::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
    m_stopCheck ? m_stopTimer->start() : m_stopTimer->stop();
}

void ReportPreview::showMessage(const QString &text)
{
    m_message->setText(text);
}

void ReportPreview::showPage(int index)
{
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
    m_pageText->setText(QStringLiteral(" Стр. %1 из %2 ").arg(count ? m_page + 1 : 0).arg(count));
    if (count == 0) {
        m_image->setText(QStringLiteral("Отчёт пуст"));
        return;
    }
    m_image->setPixmap(QPixmap::fromImage(ReportPageImage(m_report.pages.at(m_page), int(screenDpi * m_zoom))));
}

void ReportPreview::print()
{
    try {
        if (PrintPreparedReport(m_report, m_printer, true, this))
            showMessage(QStringLiteral("Отчёт отправлен на принтер %1").arg(m_printer.printer));
    } catch (const ReportError &error) {
        QMessageBox::warning(this, windowTitle(), error.text());
    }
}

void ReportPreview::exportAsked()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт отчёта"),
                                                          folder + QLatin1Char('/') + m_report.name + QStringLiteral(".pdf"),
                                                          ReportFileFilter());
    if (!fileName.isEmpty() && !exportTo(fileName))
        QMessageBox::warning(this, windowTitle(), m_message->text());
}

bool ReportPreview::exportTo(const QString &fileName)
{
    try {
        ExportRenderedReport(m_report, fileName);
        showMessage(QStringLiteral("Отчёт сохранён в файл %1").arg(fileName));
        return true;
    } catch (const ReportError &error) {
        showMessage(error.text());
        return false;
    }
}
