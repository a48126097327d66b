// A long prepared report keeps its older pages in a temporary file: read
// back, they must page, draw, export and search as the pages kept in memory.
#include "PdfText.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "ReportSearch.h"
#include "ReportTemplate.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Every kind of item that a journal-like report puts on many pages: a
// header with a line, day groups in rich text, rows with a time, a wrapped
// name, a count, a check box, a barcode, a photo and a gradient, group
// totals, a chart in the summary and "page N of M" in the footer.
const char *const journalTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Журнал проходов">
<Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="PageHeader" Height="10">
    <Text Left="0" Top="0" Width="190" Height="8" Size="12" Style="1" Align="Center" Fill="#ffeecc">Журнал проходов</Text>
    <Line Left="0" Top="9" Width="190" Height="0" Color="#204080" FrameWidth="0.5"/>
  </Band>
  <Band Type="GroupHeader" Height="8" Condition="[E.DAY]">
    <RichText Left="0" Top="0" Width="190" Height="8">&lt;b&gt;Дата:&lt;/b&gt; &lt;i&gt;[E.DAY]&lt;/i&gt;</RichText>
  </Band>
  <Band Type="MasterData" DataSet="E" Height="12" Stretch="1">
    <Text Left="0" Top="0" Width="20" Height="12" Frame="15">[E.TIME]</Text>
    <Text Left="20" Top="0" Width="45" Height="12" Frame="15" Font="DejaVu Serif" Size="9" Style="2">[E.NAME]</Text>
    <Text Left="65" Top="0" Width="15" Height="12" Frame="15" Align="Right" Color="#c00000">[E.CNT]</Text>
    <CheckBox Left="80" Top="0" Width="8" Height="12" DataField="E.PASSED"/>
    <Barcode Left="90" Top="0" Width="45" Height="12" Symbology="20">[E.KEY]</Barcode>
    <Picture Left="137" Top="0" Width="15" Height="12" DataField="E.PHOTO" Stretch="0"/>
    <Gradient Left="154" Top="0" Width="36" Height="12" Fill="#ffffff" EndColor="#3050a0" Direction="Vertical"/>
  </Band>
  <Band Type="GroupFooter" Height="7">
    <Text Left="0" Top="0" Width="190" Height="7" Style="1">Итого за день: [Count#]</Text>
  </Band>
  <Band Type="ReportSummary" Height="60">
    <Chart Left="0" Top="0" Width="190" Height="58" Type="Bar" DataSet="E" Category="E.TIME" Title="Проходы" Size="8">
      <Series Name="Число" Value="E.CNT"/>
    </Chart>
  </Band>
  <Band Type="PageFooter" Height="6">
    <Text Left="0" Top="0" Width="190" Height="6" Align="Right">Стр. [Page#] из [TotalPages#]</Text>
  </Band>
</Page>
</LodrinReport>
)";

QByteArray photo(int shade)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(QColor(shade, 120, 255 - shade));
    QPainter(&image).drawEllipse(2, 2, 10, 8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ReportTable events()
{
    ReportTable table{QStringLiteral("E"),
                      {QStringLiteral("DAY"), QStringLiteral("TIME"), QStringLiteral("NAME"), QStringLiteral("CNT"),
                       QStringLiteral("PASSED"), QStringLiteral("KEY"), QStringLiteral("PHOTO")},
                      {}};
    const QStringList names{QStringLiteral("Соколова Анна Петровна"),
                            QStringLiteral("Ивановская-Петрова Мария Александровна, отдел охраны"),
                            QStringLiteral("Ли")};
    for (int i = 0; i < 120; ++i)
        table.rows.append({QDate(2026, 12, 1 + i / 50), QTime(8, 0).addSecs(i * 97), names.at(i % names.size()), i,
                           i % 3 != 0, QStringLiteral("016,%1").arg(5900 + i), photo(i * 2)});
    return table;
}

RenderedReport render(const QList<ReportTable> &tables, qint64 pagesInMemoryBytes,
                      const QByteArray &xml = journalTemplate)
{
    ReportLimits limits;
    limits.pagesInMemoryBytes = pagesInMemoryBytes;
    const ReportTemplate layout = ParseReportTemplate(xml);
    ReportRenderer renderer(layout, tables);
    renderer.setLimits(limits);
    return renderer.render();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The spreadsheet's cells: their texts and the values behind them.
QList<QVariantList> cellsOf(const RenderedReport &report)
{
    QList<QVariantList> rows;
    for (const QList<ReportCell> &row : ReportCellRows(report)) {
        QVariantList cells;
        for (const ReportCell &cell : row)
            cells << cell.text << cell.value;
        rows << cells;
    }
    return rows;
}

// Every place the search stops at, from the start round to where it began.
QList<ReportPlace> placesOf(const RenderedReport &report, const QString &text)
{
    QList<ReportPlace> places;
    ReportPlace at{0, -1};
    while (const std::optional<ReportPlace> found = FindInReport(report, text, at)) {
        if (places.contains(*found))
            break;
        places << *found;
        at = *found;
    }
    return places;
}

// Points the program's temporary folder elsewhere while it lives.
class TemporaryFolderAt
{
public:
    explicit TemporaryFolderAt(const QString &path) : m_was(qEnvironmentVariableIsSet("TMPDIR")), m_before(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TemporaryFolderAt() { m_was ? void(qputenv("TMPDIR", m_before)) : void(qunsetenv("TMPDIR")); }

private:
    bool m_was;
    QByteArray m_before;
};

class RenderedPagesTest : public ::testing::Test
{
protected:
    const QList<ReportTable> tables{events()};
    // Held whole in memory, and with every page but the last in the file.
    const RenderedReport kept = render(tables, qint64(1) << 40);
    const RenderedReport filed = render(tables, 1);
};

TEST_F(RenderedPagesTest, PagesFromTheFileDrawAsThePagesKeptInMemory)
{
    ASSERT_GE(kept.pages.size(), 5);
    EXPECT_EQ(kept.pages.pagesInFile(), 0);
    ASSERT_EQ(filed.pages.size(), kept.pages.size());
    EXPECT_EQ(filed.pages.pagesInFile(), filed.pages.size() - 1);
    const QString lastFooter = QStringLiteral("Стр. %1 из %1").arg(kept.pages.size());
    EXPECT_EQ(filed.pages.last().items.last().text, lastFooter);
    // Asked for out of order and twice, as a preview pages back and forth.
    const QList<int> order{3, 0, int(kept.pages.size()) - 1, 3, 1, 2, 0};
    for (const int p : order) {
        const RenderedPage page = filed.pages.at(p);
        const RenderedPage expected = kept.pages.at(p);
        EXPECT_EQ(page.size, expected.size);
        ASSERT_EQ(page.items.size(), expected.items.size()) << "page " << p;
        EXPECT_EQ(page.items.last().text, QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(kept.pages.size()));
        for (qsizetype i = 0; i < page.items.size(); ++i) {
            EXPECT_EQ(page.items.at(i).rect, expected.items.at(i).rect);
            EXPECT_EQ(page.items.at(i).value, expected.items.at(i).value) << "page " << p << " item " << i;
        }
        EXPECT_EQ(ReportPageImage(page, 96), ReportPageImage(expected, 96)) << "page " << p;
    }
    EXPECT_EQ(filed.pages.value(int(filed.pages.size())).items.size(), 0);
}

TEST_F(RenderedPagesTest, ExportsFromTheFileWriteWhatThePagesInMemoryWrite)
{
    EXPECT_EQ(cellsOf(filed), cellsOf(kept));
    // Each in a folder of its own under one name, as the pictures beside an
    // HTML or RTF document are named after it.
    QTemporaryDir dir;
    const QDir keptDir(dir.filePath(QStringLiteral("kept"))), filedDir(dir.filePath(QStringLiteral("filed")));
    ASSERT_TRUE(keptDir.mkpath(QStringLiteral(".")) && filedDir.mkpath(QStringLiteral(".")));
    for (const char *const extension : {"csv", "html", "rtf", "pdf", "png"}) {
        const QString keptFile = keptDir.filePath(QStringLiteral("report.%1").arg(QLatin1String(extension)));
        const QString filedFile = filedDir.filePath(QStringLiteral("report.%1").arg(QLatin1String(extension)));
        ExportRenderedReport(kept, keptFile);
        ExportRenderedReport(filed, filedFile);
        if (QLatin1String(extension) == QLatin1String("pdf")) {
            const QString text = PdfText(filedFile);
            EXPECT_EQ(text, PdfText(keptFile));
            EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из %1").arg(kept.pages.size())));
        } else {
            EXPECT_EQ(fileBytes(filedFile), fileBytes(keptFile)) << extension;
        }
    }
    // Page images go one file a page.
    EXPECT_EQ(filedDir.entryList({QStringLiteral("report*.png")}).size(), kept.pages.size());
}

// One photo on every row of a long report, its pages read back from the
// file: the PDF embeds it once. The RTF holds every picture it shows
// (photos, check boxes, barcodes, fills), at the size it prints, so that
// the document moved alone to another folder keeps them all.
TEST_F(RenderedPagesTest, APictureOnEveryRowIsWrittenOnceInThePdfAndHeldWhereItShowsInTheRtf)
{
    ReportTable samePhoto = events();
    for (QVariantList &row : samePhoto.rows)
        row.last() = photo(7);
    const QList<ReportTable> photos{samePhoto};
    const RenderedReport long_ = render(photos, 1);
    ASSERT_GT(long_.pages.pagesInFile(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
    ExportRenderedReport(long_, pdf);
    EXPECT_EQ(fileBytes(pdf).count("/Subtype /Image"), 1);

    const QString rtf = dir.filePath(QStringLiteral("journal.rtf"));
    ExportRenderedReport(long_, rtf);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "no folder beside it";
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath(QStringLiteral("journal.rtf"));
    ASSERT_TRUE(QFile::rename(rtf, moved));
    const QByteArray body = fileBytes(moved);
    EXPECT_FALSE(body.contains("INCLUDEPICTURE"));
    static const QRegularExpression picture(QStringLiteral(
        "\\\\pict\\\\pngblip\\\\picw([0-9]+)\\\\pich([0-9]+)\\\\picwgoal([0-9]+)\\\\pichgoal([0-9]+)\\s+([0-9a-f]+)\\s*\\}"));
    int pictures = 0, rowPhotos = 0;
    const int photoWidth = int(std::lround(15 * 1440 / 25.4)); // twips of the photo's 15 mm
    for (const QRegularExpressionMatch &match : picture.globalMatch(QString::fromLatin1(body))) {
        ++pictures;
        const QImage image = QImage::fromData(QByteArray::fromHex(match.captured(5).toLatin1()), "PNG");
        ASSERT_FALSE(image.isNull()) << "picture " << pictures;
        EXPECT_EQ(image.width(), match.captured(1).toInt());
        EXPECT_EQ(image.height(), match.captured(2).toInt());
        if (match.captured(3).toInt() == photoWidth) {
            ++rowPhotos;
            // 150 dots an inch over the 15 mm by the row's height it prints at.
            EXPECT_EQ(image.width(), 89) << "picture " << pictures;
            EXPECT_NEAR(image.height(), match.captured(4).toInt() * 150 / 1440.0, 1) << "picture " << pictures;
        }
    }
    EXPECT_EQ(rowPhotos, samePhoto.rows.size()) << "each row's photo is in the document";
    EXPECT_GE(pictures, 3 * samePhoto.rows.size()) << "photos, check boxes, barcodes, fills";
}

TEST_F(RenderedPagesTest, SearchAndOutlineFindTheSamePlacesInTheFile)
{
    struct Case
    {
        const char *text;
        bool found;
    };
    const Case cases[] = {{"Ивановская", true}, {"дата", true}, {"016,5999", true}, {"Да", true},
                          {"из ", true},        {"нет такого", false}};
    for (const Case &c : cases) {
        const QList<ReportPlace> places = placesOf(filed, QString::fromUtf8(c.text));
        EXPECT_EQ(places, placesOf(kept, QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(!places.isEmpty(), c.found) << c.text;
    }
    const QList<OutlineEntry> outline = ReportOutline(filed), expected = ReportOutline(kept);
    ASSERT_EQ(outline.size(), 3);
    ASSERT_EQ(outline.size(), expected.size());
    for (qsizetype i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(outline.at(i).text, expected.at(i).text);
        EXPECT_EQ(outline.at(i).place, expected.at(i).place);
    }
}

// What a preview shows: its labels' texts ("Стр. N из M", the message) and
// the picture of the page.
QList<QVariant> shownBy(const ReportPreview &preview)
{
    QList<QVariant> shown;
    for (const QLabel *label : preview.findChildren<QLabel *>())
        shown << label->text() << label->pixmap().toImage();
    return shown;
}

// The preview of the long report pages, finds and outlines as the one of
// the report in memory, and shows the same on the way.
TEST_F(RenderedPagesTest, PreviewOfTheFiledReportShowsWhatThePreviewInMemoryShows)
{
    ReportPreview shown(filed, PrinterChoice{}), expected(kept, PrinterChoice{});
    const auto same = [&](const char *step) {
        EXPECT_EQ(shown.currentPage(), expected.currentPage()) << step;
        EXPECT_EQ(shownBy(shown), shownBy(expected)) << step;
    };
    const auto *outline = shown.findChild<QTreeWidget *>(QStringLiteral("ReportOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->topLevelItemCount(), 3);
    same("first page");
    shown.showPage(int(filed.pages.size()) - 1);
    expected.showPage(int(kept.pages.size()) - 1);
    same("last page");
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(shown.findNext(QStringLiteral("Ивановская")), expected.findNext(QStringLiteral("Ивановская")));
        same("found");
    }
    shown.showPage(2);
    expected.showPage(2);
    same("back to page 3");
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (!folder.isEmpty()) {
        shown.resize(1000, 700);
        shown.show();
        QApplication::processEvents();
        shown.grab().save(QDir(folder).filePath(QStringLiteral("ReportPreviewFiledPages.png")));
    }
}

// Copies share the file but not their lists; a page written to comes back
// into memory and stays as written.
TEST_F(RenderedPagesTest, CopiesKeepTheirOwnPagesAndAWrittenPageStaysWritten)
{
    RenderedReport copy = filed;
    RenderedItem note;
    note.look.kind = ObjectKind::Text;
    note.rect = QRectF(10, 280, 50, 5);
    note.text = QStringLiteral("Проверено");
    copy.pages[1].items.append(note);
    EXPECT_EQ(copy.pages.pagesInFile(), filed.pages.pagesInFile() - 1);
    // The copy keeps the bound: the page that was last goes to the file.
    copy.pages.append(kept.pages.at(0));
    EXPECT_EQ(copy.pages.pagesInFile(), filed.pages.pagesInFile());
    EXPECT_EQ(copy.pages.size(), filed.pages.size() + 1);
    EXPECT_EQ(copy.pages.at(1).items.last().text, QStringLiteral("Проверено"));
    EXPECT_EQ(copy.pages.at(1).items.size(), kept.pages.at(1).items.size() + 1);
    EXPECT_EQ(filed.pages.at(1).items.size(), kept.pages.at(1).items.size());
    EXPECT_EQ(filed.pages.size(), kept.pages.size());
    EXPECT_EQ(ReportPageImage(copy.pages.last(), 96), ReportPageImage(kept.pages.at(0), 96));
    // The summary's chart, on the page that went to the file last.
    const qsizetype summary = kept.pages.size() - 1;
    EXPECT_EQ(ReportPageImage(copy.pages.at(summary), 96), ReportPageImage(kept.pages.at(summary), 96));
}

// A footer that may grow with the page count takes a counting pass first:
// its pages are counted, not kept, and the printed pass finds the count.
TEST_F(RenderedPagesTest, ACountingPassGivesTheFiledPagesTheirCount)
{
    const QByteArray counted = QByteArray(journalTemplate)
                                   .replace(R"(<Band Type="PageFooter" Height="6">)",
                                            R"(<Band Type="PageFooter" Height="6" Stretch="1">)");
    const RenderedReport twice = render(tables, 1, counted);
    ASSERT_EQ(twice.pages.size(), kept.pages.size());
    for (qsizetype p = 0; p < kept.pages.size(); ++p) {
        EXPECT_EQ(twice.pages.at(p).items.last().text, QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(kept.pages.size()));
        EXPECT_EQ(ReportPageImage(twice.pages.at(p), 96), ReportPageImage(kept.pages.at(p), 96)) << "page " << p;
    }
}

// Where no file can be made, the report ends with an error that says so
// instead of taking the memory.
TEST(RenderedPagesFile, NoPlaceForTheFileEndsTheReportWithAnError)
{
    QTemporaryDir temporary;
    QFile notAFolder(temporary.filePath(QStringLiteral("file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const TemporaryFolderAt nowhere(notAFolder.fileName());
    QString error;
    try {
        render({events()}, 1);
    } catch (const ReportError &e) {
        error = e.text();
    }
    EXPECT_EQ(error, QStringLiteral("Не удалось сохранить страницы отчёта во временный файл"));
    // Kept in memory, the same report needs no file.
    EXPECT_NO_THROW(render({events()}, qint64(1) << 40));
}

// The file is unlinked as soon as it is made: nothing is left in the
// temporary folder while the report is read, or after it.
TEST(RenderedPagesFile, LeavesNothingInTheTemporaryFolder)
{
    QTemporaryDir temporary;
    {
        const TemporaryFolderAt here(temporary.path());
        const RenderedReport report = render({events()}, 1);
        ASSERT_GT(report.pages.pagesInFile(), 0);
        EXPECT_TRUE(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_FALSE(report.pages.at(0).items.isEmpty());
    }
    EXPECT_TRUE(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
