// Rich text, check boxes, gradients and charts of a template: laid out,
// drawn through the one painter, and written by every export.
#include "IndependentReaders.h"
#include "PdfText.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SheetFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Departments with their passages and refusals; a note in HTML per row.
// The summary holds a gradient, a bar chart over the dataset, a pie over
// what the data band printed, and a line chart.
const char *const kindsTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Проходы и отказы">
<Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="ReportTitle" Height="12">
    <RichText Left="0" Top="0" Width="190" Height="12" Size="12">&lt;p&gt;&lt;b&gt;Отчёт&lt;/b&gt; за &lt;span style="color:#c00000"&gt;&lt;i&gt;[Dialog.Period]&lt;/i&gt;&lt;/span&gt;&lt;/p&gt;</RichText>
  </Band>
  <Band Type="MasterData" Name="Rows" DataSet="S" Height="8">
    <RichText Left="0" Top="0" Width="60" Height="8">&lt;i&gt;[S.DEPT]&lt;/i&gt;</RichText>
    <Text Left="60" Top="0" Width="30" Height="8">[S.CNT]</Text>
    <CheckBox Name="Denied" Left="90" Top="0" Width="6" Height="8" DataField="S.DENIED"/>
    <RichText Left="100" Top="0" Width="90" Height="8" DataField="S.NOTE"/>
  </Band>
  <Band Type="ReportSummary" Height="180">
    <Gradient Name="Bar" Left="0" Top="0" Width="190" Height="8" Fill="#ffffff" EndColor="#204080"/>
    <Gradient Name="Column" Left="0" Top="10" Width="10" Height="20" Fill="#ff0000" EndColor="#0000ff" Direction="Vertical"/>
    <Chart Name="Bars" Left="0" Top="32" Width="95" Height="70" Type="Bar" DataSet="S" Category="S.DEPT" Title="Проходы по отделам" XTitle="Отдел" YTitle="Число" Size="8">
      <Series Name="Проходы" Value="S.CNT"/>
      <Series Name="Отказы" Value="S.DENIED"/>
    </Chart>
    <Chart Name="Pie" Left="95" Top="32" Width="95" Height="70" Type="Pie" Band="Rows" Category="S.DEPT" Title="Доли проходов" Size="8">
      <Series Name="Проходы" Value="S.CNT"/>
    </Chart>
    <Chart Name="Lines" Left="0" Top="105" Width="190" Height="70" Type="Line" DataSet="S" Category="S.DEPT" Title="Отказы" Legend="0" Size="8">
      <Series Name="Отказы" Value="S.DENIED * 2"/>
    </Chart>
  </Band>
</Page>
</LodrinReport>
)";

ReportTable departments(const QString &imagePath)
{
    return ReportTable{QStringLiteral("S"),
                       {QStringLiteral("DEPT"), QStringLiteral("CNT"), QStringLiteral("DENIED"), QStringLiteral("NOTE")},
                       {{QStringLiteral("Охрана"), 12, 0, QStringLiteral("<b>важно</b>")},
                        {QStringLiteral("Склад <b>"), 30, 3, QStringLiteral("<img src=\"%1\" width=\"80\" height=\"30\">").arg(imagePath)},
                        {QStringLiteral("Бухгалтерия"), 8, QVariant(), QStringLiteral("обычно")}}};
}

class ReportObjectKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A red picture the HTML of a field names: it must never be read.
        redPicture = dir.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(redPicture));
        tables = {departments(redPicture)};
        report = ParseReportTemplate(kindsTemplate);
        ReportRenderer renderer(report, tables);
        renderer.setDialogValues({{QStringLiteral("Period"), QStringLiteral("март 2024")}});
        rendered = renderer.render();
        const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
        if (!folder.isEmpty()) {
            ReportPageImage(rendered.pages.value(0), 110).save(QDir(folder).filePath(QStringLiteral("ReportObjectKinds.png")));
            ExportRenderedReport(rendered, QDir(folder).filePath(QStringLiteral("ReportObjectKinds.rtf")));
            ReportPreview preview(rendered, PrinterChoice{});
            preview.resize(1100, 1000);
            preview.show();
            preview.grab().save(QDir(folder).filePath(QStringLiteral("ReportPreviewNewKinds.png")));
        }
    }

    const RenderedItem *item(ObjectKind kind, int index = 0) const
    {
        for (const RenderedItem &it : rendered.pages.at(0).items)
            if (it.look.kind == kind && index-- == 0)
                return &it;
        return nullptr;
    }

    const RenderedItem *named(const QString &name) const
    {
        for (const RenderedItem &it : rendered.pages.at(0).items)
            if (it.look.name == name)
                return &it;
        return nullptr;
    }

    QTemporaryDir dir;
    QString redPicture;
    QList<ReportTable> tables;
    ReportTemplate report;
    RenderedReport rendered;
};

QColor pixelAt(const QImage &image, const QPointF &mm, int dpi)
{
    return image.pixelColor(int(mm.x() * dpi / 25.4), int(mm.y() * dpi / 25.4));
}

TEST_F(ReportObjectKindsTest, FieldsFillRichTextCheckBoxesAndChartsAsTheyAreLaidOut)
{
    ASSERT_EQ(rendered.pages.size(), 1);
    // A field's value inside the template's HTML is text, tags and all; a
    // field holding HTML is the document itself.
    // Title, then per row the department and the note.
    EXPECT_EQ(item(ObjectKind::RichText, 3)->plainText(), QStringLiteral("Склад <b>"));
    EXPECT_EQ(item(ObjectKind::RichText, 0)->plainText(), QStringLiteral("Отчёт за март 2024"));
    EXPECT_EQ(item(ObjectKind::RichText, 1)->text, QStringLiteral("<i>Охрана</i>"));
    EXPECT_EQ(item(ObjectKind::RichText, 2)->plainText(), QStringLiteral("важно"));

    const struct
    {
        int row;
        bool checked;
    } boxes[] = {{0, false}, {1, true}, {2, false}}; // 0, 3 and an empty value
    for (const auto &box : boxes)
        EXPECT_EQ(item(ObjectKind::CheckBox, box.row)->checked, box.checked) << box.row;

    const RenderedChart &bars = *named(QStringLiteral("Bars"))->chart;
    EXPECT_EQ(bars.categories, QStringList({QStringLiteral("Охрана"), QStringLiteral("Склад <b>"), QStringLiteral("Бухгалтерия")}));
    ASSERT_EQ(bars.values.size(), 2);
    EXPECT_EQ(bars.values[0], QList<double>({12, 30, 8}));
    EXPECT_EQ(bars.values[1].value(1), 3);
    EXPECT_TRUE(std::isnan(bars.values[1].value(2))) << "an empty value is no zero";
    // The pie gathered the data band's prints, the same three rows.
    EXPECT_EQ(named(QStringLiteral("Pie"))->chart->values.value(0), QList<double>({12, 30, 8}));
    EXPECT_EQ(named(QStringLiteral("Lines"))->chart->values.value(0).value(1), 6);
}

// The page as a picture: gradients run from their first colour to their
// last in their direction, a checked box holds a tick, an unchecked one is
// empty inside, and the picture a field's HTML names is never loaded.
TEST_F(ReportObjectKindsTest, PainterDrawsGradientsTicksAndNoPictureFromAFieldsHtml)
{
    constexpr int dpi = 200;
    const QImage page = ReportPageImage(rendered.pages.at(0), dpi);
    const QRectF bar = named(QStringLiteral("Bar"))->rect;
    const QColor left = pixelAt(page, bar.topLeft() + QPointF(0.3, 4), dpi);
    const QColor right = pixelAt(page, bar.topRight() + QPointF(-0.3, 4), dpi);
    EXPECT_GT(left.lightness(), 240);
    EXPECT_NEAR(right.blue(), 0x80, 12);
    EXPECT_NEAR(right.red(), 0x20, 12);
    const QRectF column = named(QStringLiteral("Column"))->rect;
    EXPECT_GT(pixelAt(page, column.topLeft() + QPointF(5, 0.3), dpi).red(), 230);
    EXPECT_GT(pixelAt(page, column.bottomLeft() + QPointF(5, -0.3), dpi).blue(), 230);

    const auto darkInside = [&](const RenderedItem &box) {
        int dark = 0;
        const QRectF inner = box.rect.adjusted(2, 2, -2, -2);
        for (double x = inner.left(); x < inner.right(); x += 0.1)
            for (double y = inner.top(); y < inner.bottom(); y += 0.1)
                dark += pixelAt(page, {x, y}, dpi).lightness() < 128;
        return dark;
    };
    EXPECT_EQ(darkInside(*item(ObjectKind::CheckBox, 0)), 0);
    EXPECT_GT(darkInside(*item(ObjectKind::CheckBox, 1)), 10);

    int red = 0;
    const QRectF note = item(ObjectKind::RichText, 4)->rect;
    for (double x = note.left(); x < note.right(); x += 0.2)
        for (double y = note.top(); y < note.bottom(); y += 0.2) {
            const QColor c = pixelAt(page, {x, y}, dpi);
            red += c.red() > 200 && c.green() < 80;
        }
    EXPECT_EQ(red, 0);
}

TEST_F(ReportObjectKindsTest, PdfShowsTheTextsTitlesLegendsAndAxes)
{
    const QString pdf = dir.filePath(QStringLiteral("kinds.pdf"));
    WriteReportPdf(rendered, pdf);
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    for (const char *expected : {"Отчёт за март 2024", "Склад <b>", "важно", "Проходы по отделам", "Доли проходов",
                                 "Отдел", "Число", "Отказы", "Бухгалтерия", "30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<i>")));
}

// The exports that write texts give a check box its state and rich text its
// words; charts and gradients have no text there.
TEST_F(ReportObjectKindsTest, TextExportsWriteTheStateOfCheckBoxesAndThePlainRichText)
{
    const QList<QStringList> rows = ReportTextRows(rendered);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].value(0), QStringLiteral("Отчёт за март 2024"));
    const struct
    {
        int row;
        const char *dept, *count, *denied, *note;
    } expected[] = {{1, "Охрана", "12", "Нет", "важно"}, {2, "Склад <b>", "30", "Да", ""}, {3, "Бухгалтерия", "8", "Нет", "обычно"}};
    for (const auto &row : expected)
        EXPECT_EQ(rows[row.row], QStringList({QString::fromUtf8(row.dept), QString::fromUtf8(row.count),
                                              QString::fromUtf8(row.denied), QString::fromUtf8(row.note)}))
            << row.row;

    const QString book = dir.filePath(QStringLiteral("kinds.xlsx"));
    ExportRenderedReport(rendered, book);
    const XlsxSheet sheet = readXlsx(book);
    // The workbook: the printed title, then the rows (no page header names
    // the columns); check boxes as true and false.
    const struct
    {
        const char *reference, *type, *value;
    } cells[] = {{"A1", "s", "Отчёт за март 2024"}, {"A2", "s", "Охрана"}, {"C2", "b", "0"}, {"A3", "s", "Склад <b>"},
                 {"C3", "b", "1"}, {"D4", "s", "обычно"}};
    for (const auto &cell : cells) {
        const XlsxCell *read = sheet.cell(QString::fromLatin1(cell.reference));
        ASSERT_NE(read, nullptr) << cell.reference;
        EXPECT_EQ(read->value, QString::fromUtf8(cell.value)) << cell.reference;
        EXPECT_EQ(read->type == QLatin1String("inlineStr") ? QStringLiteral("s") : read->type, QLatin1String(cell.type))
            << cell.reference;
    }

    const QString rtf = dir.filePath(QStringLiteral("kinds.rtf"));
    ExportRenderedReport(rendered, rtf);
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    // The check box, chart and gradient go as pictures; rich text too, so no tag shows.
    EXPECT_GE(body.count("\\pict\\pngblip"), 3);
    EXPECT_FALSE(body.contains("<i>"));
}

// The HTML page keeps the layout: each report page a block of its fixed
// size, each text at its place as text (rich text too, in its fonts), each
// picture-like object a PNG beside the page, an image repeated on every
// row written once.
TEST_F(ReportObjectKindsTest, HtmlPlacesTextsAtFixedSizesAndPicturesAsPngFilesBeside)
{
    RenderedReport twoPages = rendered;
    twoPages.pages.append(rendered.pages.at(0));
    const QString html = dir.filePath(QStringLiteral("Проходы.html"));
    ExportRenderedReport(twoPages, html);
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    EXPECT_EQ(page.count(QStringLiteral("class=\"page\" style=\"width:210.00mm;height:297.00mm\"")), 2);
    for (const char *count : {"<span>12</span>", "<span>30</span>", "<span>8</span>"})
        EXPECT_EQ(page.count(QString::fromUtf8(count)), 2) << count << ": texts as text";
    EXPECT_FALSE(page.contains(QStringLiteral("<b>важно</b>"))) << "rich text goes as text in its fonts, not as its HTML";
    EXPECT_TRUE(page.contains(QStringLiteral("font-weight:bold;color:#000000;\">важно</span>"))) << "the rich text's words, bold";
    EXPECT_FALSE(page.contains(redPicture)) << "a field's HTML never names a file to the page";
    const RenderedItem *bars = named(QStringLiteral("Bars"));
    ASSERT_NE(bars, nullptr);
    const QString barsPlace = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                  .arg(bars->rect.left(), 0, 'f', 2)
                                  .arg(bars->rect.top(), 0, 'f', 2)
                                  .arg(bars->rect.width(), 0, 'f', 2)
                                  .arg(bars->rect.height(), 0, 'f', 2);

    // Every picture the page names is a PNG beside it; the second page's
    // repeat the first page's files.
    static const QRegularExpression source(QStringLiteral("<img src=\"([^\"]+)\" alt=\"\" style=\"([^\"]+)\""));
    QStringList sources;
    QString barsPicture;
    for (const QRegularExpressionMatch &match : source.globalMatch(page)) {
        sources << QUrl::fromPercentEncoding(match.captured(1).toUtf8());
        if (match.captured(2) == barsPlace)
            barsPicture = sources.last();
    }
    qsizetype pictureLike = 0;
    for (const RenderedItem &item : rendered.pages.at(0).items)
        pictureLike += item.look.kind != ObjectKind::Text && item.look.kind != ObjectKind::RichText ? 1 : 0;
    ASSERT_GE(pictureLike, 5) << "gradients, charts, check boxes";
    EXPECT_EQ(sources.size(), 2 * pictureLike);
    const QStringList distinct(QSet<QString>(sources.begin(), sources.end()).values());
    EXPECT_LE(distinct.size(), pictureLike);
    const QDir folder(dir.filePath(QStringLiteral("Проходы_files")));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), distinct.size());
    for (const QString &name : distinct) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Проходы_files/"))) << name.toStdString();
        const QImage picture(dir.filePath(name));
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
    }
    // The chart's picture at 150 dots an inch.
    const QImage chart(dir.filePath(barsPicture));
    ASSERT_FALSE(chart.isNull()) << barsPicture.toStdString();
    EXPECT_NEAR(chart.width(), bars->rect.width() * 150 / 25.4, 1);
}

// Rich text goes to HTML and RTF as its words, which readers that are not
// ours find, with its fonts: a bold word stays bold; a field's markup
// stays the text it is.
TEST_F(ReportObjectKindsTest, RichTextIsSearchableTextInHtmlAndRtf)
{
    for (const char *extension : {"html", "rtf"}) {
        SCOPED_TRACE(extension);
        const QString file = dir.filePath(QStringLiteral("rich.") + QLatin1String(extension));
        ExportRenderedReport(rendered, file);
        const QString text = DocumentTextReadBack(file).simplified();
        for (const char *words : {"Отчёт за март 2024", "Охрана", "важно", "Склад <b>", "обычно"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
    }
    QFile rtf(dir.filePath(QStringLiteral("rich.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    static const QRegularExpression boldWord(QStringLiteral("\\{\\\\f[0-9]+\\\\fs[0-9]+\\\\b[^ ]* \\\\u1074\\?\\\\u1072\\?\\\\u1078\\?"));
    EXPECT_TRUE(boldWord.match(QString::fromLatin1(rtf.readAll())).hasMatch()) << "the bold word goes as a bold run";
}

// Every page-image format the file dialog offers writes each page, read
// back at the page's size (TIFF needs Qt's image format plugins).
TEST_F(ReportObjectKindsTest, EveryPageImageFormatWritesEveryPage)
{
    RenderedReport twoPages = rendered;
    twoPages.pages.append(rendered.pages.at(0));
    const QSize pageSize = ReportPageImage(rendered.pages.at(0), 150).size();
    for (const char *extension : {"png", "jpg", "bmp", "tif"}) {
        SCOPED_TRACE(extension);
        const QString first = dir.filePath(QStringLiteral("pages.") + QLatin1String(extension));
        ASSERT_NO_THROW(ExportRenderedReport(twoPages, first));
        EXPECT_EQ(QImage(first).size(), pageSize);
        EXPECT_EQ(QImage(dir.filePath(QStringLiteral("pages_2.") + QLatin1String(extension))).size(), pageSize);
    }
}

// GIF pages read back at the page's size in the picture's colours; a
// second page goes to a file of its own.
TEST_F(ReportObjectKindsTest, GifExportWritesEveryPageAsAPicture)
{
    RenderedReport twoPages = rendered;
    twoPages.pages.append(rendered.pages.at(0));
    const QString gif = dir.filePath(QStringLiteral("kinds.gif"));
    ExportRenderedReport(twoPages, gif);
    const QImage first(gif), second(dir.filePath(QStringLiteral("kinds_2.gif")));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const QImage expected = ReportPageImage(rendered.pages.at(0), 150);
    EXPECT_EQ(first.size(), expected.size());
    const QRectF column = named(QStringLiteral("Column"))->rect;
    EXPECT_GT(pixelAt(first, column.topLeft() + QPointF(5, 0.5), 150).red(), 200);
    EXPECT_GT(pixelAt(first, QPointF(5, 5), 150).lightness(), 240);
    EXPECT_EQ(ReportFileFormatOf(gif), ReportFileFormat::Gif);
    EXPECT_TRUE(ReportFileFilter().contains(QStringLiteral("*.gif")));
}

} // namespace
