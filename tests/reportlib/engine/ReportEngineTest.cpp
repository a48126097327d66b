/*
 * Takes report templates, given as XML or built in code, through the reporting engine and checks
 * what comes out. A template is parsed and rendered against a list of tables into pages of
 * positioned items. Tests then look at those items directly, or export the pages to PDF, RTF, CSV
 * or a workbook and read the file back. Several tests share one grouped template and the table
 * from passages(), so a change to either moves page breaks, counts and expected texts in many
 * places. The preview tests create widgets, which need a running QApplication. Setting
 * GARDIX_SHOTS additionally writes pictures for a look by eye.
 */
#include "PdfText.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportCrossTab.h"
#include "ReportRenderer.h"
#include "ReportScript.h"
#include "ReportTemplate.h"
#include "SheetFiles.h"
#include "IndependentReaders.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A list of passages grouped by department on small pages: two groups of
// four rows do not fit on one page.
const char *const groupedTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Проходы по отделам">
<Page Width="210" Height="100" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="ReportTitle" Height="10"><Text Left="0" Top="0" Width="190" Height="10" Size="14" Style="1">[Report.Name]</Text></Band>
  <Band Type="PageHeader" Height="8"><Text Left="0" Top="0" Width="90" Height="8" Frame="15">Фамилия</Text><Text Left="90" Top="0" Width="100" Height="8" Frame="15">Время</Text></Band>
  <Band Type="GroupHeader" Height="8" Condition="[Events.DEPT]"><Text Left="0" Top="0" Width="190" Height="8" Style="1">Отдел: [Events.DEPT]</Text></Band>
  <Band Type="MasterData" DataSet="Events" Height="6"><Text Left="0" Top="0" Width="90" Height="6">[Line#]. [Events.NAME]</Text><Text Left="90" Top="0" Width="100" Height="6">[Events.MOMENT]</Text></Band>
  <Band Type="GroupFooter" Height="8"><Text Left="0" Top="0" Width="190" Height="8">Итого по отделу [Events.DEPT]: [Count#], [Events.NAME.toUpperCase()]</Text></Band>
  <Band Type="PageFooter" Height="8"><Text Left="0" Top="0" Width="190" Height="8" Align="Right">Стр. [Page#] из [TotalPages#]</Text></Band>
</Page>
</LodrinReport>
)";

// Eight rows, four for each of two departments. Other tests lean on details of this table: the
// first row is Иванов of Охрана, both words have six letters, and Орлова closes each group.
ReportTable passages()
{
    // The braces give the table's name, its column names and its still empty rows. Each row
    // appended below has to list its values in the order of these columns.
    ReportTable table{QStringLiteral("Events"), {QStringLiteral("DEPT"), QStringLiteral("NAME"), QStringLiteral("MOMENT")}, {}};
    const QDateTime start(QDate(2024, 3, 15), QTime(8, 30));
    const QStringList names{QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Сидоров"),
                            QStringLiteral("Орлова")};
    // The department is the outer loop, so the rows of one department stand next to each other, as
    // the grouping by a changing condition expects. The minutes start again for the second
    // department: both groups run from 08:30 to 08:33.
    for (const QString &dept : {QStringLiteral("Охрана"), QStringLiteral("Бухгалтерия")})
        for (int i = 0; i < names.size(); ++i)
            table.rows.append({dept, names.at(i), start.addSecs(60 * i)});
    return table;
}

// GoogleTest builds a new fixture for each test, so each one gets its own temporary directory.
// Equal file names in two tests can't collide, and the directory is removed when the fixture is
// destroyed.
class ReportEngineTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

// For a look by eye: the pages as pictures in the GARDIX_SHOTS folder, and
// as RTF to open beside them.
void savePageShots(const RenderedReport &report, const QString &name)
{
    // With the variable unset or empty this does nothing, so an ordinary run leaves no files
    // outside the temporary directory.
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    // The folder has to exist before anything is saved into it, since saving an image does not
    // create directories.
    QDir().mkpath(folder);
    ExportRenderedReport(report, QDir(folder).filePath(name + QStringLiteral(".rtf")));
    // File names count pages from 1 while the list counts from 0: the first page of ReportGrouped
    // becomes ReportGrouped_1.png.
    for (int p = 0; p < report.pages.size(); ++p)
        ReportPageImage(report.pages.at(p), 96).save(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(name).arg(p + 1)));
}

// Keeps the order of the items and keeps empty texts too, such as those of pictures, so an index
// in the result is also the index of the item on the page.
QStringList textsOf(const RenderedPage &page)
{
    QStringList texts;
    for (const RenderedItem &item : page.items)
        texts << item.text;
    return texts;
}

// Compares whole texts, not parts, and returns the first match. The pointer leads into the page's
// own list, so it holds just as long as the page lives unchanged. Without a match it is null,
// which callers check before using it.
const RenderedItem *itemWithText(const RenderedPage &page, const QString &text)
{
    for (const RenderedItem &item : page.items)
        if (item.text == text)
            return &item;
    return nullptr;
}

// The heights are chosen to the millimetre. Of the page's 100 mm the margins leave 80. Title 10,
// column header 8, group header 8, four rows of 6 and group footer 8 make 58. The second group's
// header and first row bring it to 72, and the page footer's 8 fill the 80. Three rows of the
// second group are left for page 2, so a band even slightly higher changes the split.
TEST_F(ReportEngineTest, GroupedMasterBandPrintsGroupsCountsAndPageNumbersIntoPdf)
{
    const ReportTemplate report = ParseReportTemplate(groupedTemplate);
    const QList<ReportTable> tables{passages()};
    const RenderedReport rendered = ReportRenderer(report, tables).render();
    // Asserted rather than expected, because the pages and texts checked further down depend on
    // this split.
    ASSERT_EQ(rendered.pages.size(), 2);
    savePageShots(rendered, QStringLiteral("ReportGrouped"));

    const QString pdf = dir.filePath(QStringLiteral("passages.pdf"));
    WriteReportPdf(rendered, pdf);
    // The text is taken from the written file and not from the rendered items, so it also shows
    // that the Cyrillic letters in the PDF can be extracted again.
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read " << pdf.toStdString();
    // "8. Орлова" shows that Line# runs on across the groups, whereas Count# starts again and
    // gives 4 for each. "ОРЛОВА" in the footer shows that its fields see the last row of the group
    // just ended, although the renderer has to meet the next group to know that this one is over.
    for (const char *expected : {"Проходы по отделам", "Отдел: Охрана", "1. Иванов", "15.03.2024 08:30:00",
                                 "Итого по отделу Охрана: 4, ОРЛОВА", "Отдел: Бухгалтерия", "8. Орлова",
                                 "Итого по отделу Бухгалтерия: 4", "Стр. 1 из 2", "Стр. 2 из 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The column header repeats on the second page; the title does not.
    const QStringList pages = text.split(QLatin1Char('\f'));
    // A form feed separates the pages in the extracted text, so index 1 is the second page.
    // value() gives an empty string for a missing page, which fails this check instead of stopping
    // the program.
    EXPECT_TRUE(pages.value(1).contains(QStringLiteral("Фамилия")));
    EXPECT_FALSE(pages.value(1).contains(QStringLiteral("Проходы по отделам")));
}

// Builds the template from objects instead of XML. The parts are copied as they are put together,
// so each has to be complete before it goes into the next: cells into the band, the band into the
// page, the page into the report.
TEST_F(ReportEngineTest, StretchingBandGrowsWithItsWrappedTextAndTheFramesFollow)
{
    ReportTemplate report;
    ReportPage page;
    ReportBand band;
    band.type = BandType::MasterData;
    band.dataSet = QStringLiteral("T");
    band.height = 6;
    band.stretch = true;
    ReportObject cell;
    cell.width = 30;
    cell.height = 6;
    cell.text = QStringLiteral("[T.A]");
    // The band takes a copy of the cell, so the same variable can be changed below into the
    // neighbour, which starts at 30 mm, where the first cell ends.
    band.objects = {cell};
    cell.left = 30;
    cell.text = QStringLiteral("короткий");
    band.objects.append(cell);
    page.bands = {band};
    report.pages = {page};
    // The text is 20 characters repeated six times. 120 characters can't stand on one line of a
    // cell 30 mm wide, so it has to wrap.
    const QList<ReportTable> tables{{QStringLiteral("T"), {QStringLiteral("A")},
                                     {{QString(QStringLiteral("очень длинный текст ")).repeated(6)}}}};

    const RenderedReport rendered = ReportRenderer(report, tables).render();
    // value(0) turns a missing page into an empty one, so the assertion reports it before the
    // indexing below could go out of range.
    ASSERT_EQ(rendered.pages.value(0).items.size(), 2);
    const QRectF wrapped = rendered.pages[0].items[0].rect, neighbour = rendered.pages[0].items[1].rect;
    // The band was given 6 mm, so anything above 12 means that it grew to more than twice its
    // height and not just by a rounding.
    EXPECT_GT(wrapped.height(), 12);
    // The neighbour's one short word needs no extra room. Its equal height therefore comes from
    // the band, which keeps frames in one row level at the bottom.
    EXPECT_DOUBLE_EQ(neighbour.height(), wrapped.height());
}

// Each owner is followed by his own keys only, in their order, directly
// under him; an owner without keys stands alone.
TEST_F(ReportEngineTest, DetailBandPrintsTheRowsOfEachMasterRowUnderIt)
{
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Ключи владельцев">
<Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="MasterData" DataSet="Cards" Height="8"><Text Left="0" Top="0" Width="100" Height="8" Style="1">[Cards.NAME]</Text></Band>
  <Band Type="DetailData" DataSet="Keys" MasterField="ID" DetailField="PCARD" Height="6"><Text Left="10" Top="0" Width="90" Height="6" Size="9">ключ [Keys.K] ([Cards.NAME])</Text></Band>
  <Band Type="ReportSummary" Height="6"><Text Left="0" Top="0" Width="100" Height="6">Владельцев: [Count#]</Text></Band>
</Page>
</LodrinReport>
)";
    const ReportTemplate report = ParseReportTemplate(xml);
    ASSERT_EQ(report.pages[0].bands[1].type, BandType::DetailData);
    // Writes the template out and parses it again, so that the link between detail and master
    // survives saving. A field left out by the serializer would give an empty name here.
    EXPECT_EQ(ParseReportTemplate(SerializeReportTemplate(report)).pages[0].bands[1].detailField, QStringLiteral("PCARD"));

    const ReportTable cards{QStringLiteral("Cards"), {QStringLiteral("ID"), QStringLiteral("NAME")},
                            {{1, QStringLiteral("Иванов")}, {2, QStringLiteral("Петров")}, {3, QStringLiteral("Сидоров")}}};
    // The keys are deliberately out of order: those of owners 3 and 1 alternate, owner 2 has none,
    // and 401 belongs to an owner 4 who is not among the cards. Matching has to go by the fields'
    // values and can't rely on neighbouring rows.
    const ReportTable keys{QStringLiteral("Keys"), {QStringLiteral("PCARD"), QStringLiteral("K")},
                           {{3, 301}, {1, 101}, {3, 302}, {1, 102}, {4, 401}}};
    const QList<ReportTable> tables{cards, keys};
    const RenderedReport rendered = ReportRenderer(report, tables).render();
    ASSERT_EQ(rendered.pages.size(), 1);
    savePageShots(rendered, QStringLiteral("ReportMasterDetail"));
    const RenderedPage &page = rendered.pages[0];
    // Within an owner the keys keep the order of their table, 301 before 302. Key 401 is not
    // printed, having no master row. The summary's Count# gives 3, the master rows, although four
    // detail rows were printed as well.
    EXPECT_EQ(textsOf(page), (QStringList{QStringLiteral("Иванов"), QStringLiteral("ключ 101 (Иванов)"),
                                          QStringLiteral("ключ 102 (Иванов)"), QStringLiteral("Петров"),
                                          QStringLiteral("Сидоров"), QStringLiteral("ключ 301 (Сидоров)"),
                                          QStringLiteral("ключ 302 (Сидоров)"), QStringLiteral("Владельцев: 3")}));
    // The top margin of 10, then 8 mm after each owner and 6 mm after each key: 10 + 8 = 18, + 6 =
    // 24, + 6 = 30 for Петров, + 8 = 38 for Сидоров, whose keys follow at 46 and 52, with the
    // summary at 58. Петров without keys leaves no gap.
    const double tops[] = {10, 18, 24, 30, 38, 46, 52, 58};
    for (int i = 0; i < page.items.size(); ++i)
        EXPECT_DOUBLE_EQ(page.items[i].rect.top(), tops[i]) << page.items[i].text.toStdString();
    // The left margin of 10 plus the text's own Left of 10: places in a template count from the
    // margin, places on a rendered page from the paper's edge.
    EXPECT_DOUBLE_EQ(page.items[1].rect.left(), 20);
}

// The grid's shape: rows keyed by number, columns by caption, each value
// unchanged in its cell. Columns too wide for one page go on the next page
// (across) before the rows that do not fit go down.
TEST_F(ReportEngineTest, CrossTabSpreadsRowsIntoColumnsAcrossThenDownThePages)
{
    // The margins leave 60 by 50 mm of the page. The cross-tab's own Width of 80 is wider than
    // that, and yet its columns have to be divided by what fits on the page.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Сетка">
<Page Width="80" Height="70" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="ReportTitle" Height="8"><Text Left="0" Top="0" Width="60" Height="8">[Report.Name]</Text></Band>
  <Band Type="MasterData" Height="10">
    <CrossTab Left="0" Top="0" Width="80" Height="6" Size="9" Frame="15" FrameColor="#d8d8d8" DataSet="Cross" RowField="R" ColumnField="C" CellField="V" CellColorField="COLOR" MaxColumnWidth="30" HeaderSize="9" HeaderColor="#ffffff" HeaderFill="#7f5f6a" HeaderFrameColor="#ffffff"/>
  </Band>
  <Band Type="PageFooter" Height="6"><Text Left="0" Top="0" Width="80" Height="6">[Page#]</Text></Band>
</Page>
</LodrinReport>
)";
    const ReportTemplate report = ParseReportTemplate(xml);
    ASSERT_EQ(report.pages[0].bands[1].objects[0].kind, ObjectKind::CrossTab);
    // The cross-tab's settings have to survive saving and loading like those of plain texts. One
    // field stands for them here.
    EXPECT_EQ(ParseReportTemplate(SerializeReportTemplate(report)).pages[0].bands[1].objects[0].cross.cellField,
              QStringLiteral("V"));

    // Five rows of three columns, each wider than a third of the page; two
    // columns captioned alike stay apart by a trailing character of code 0.
    ReportTable cross{QStringLiteral("Cross"), {QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("COLOR")}, {}};
    // The two captions differ just by the trailing character. QString compares the length too, so
    // they are different column keys although they print alike.
    const QString same = QStringLiteral("Фамилия");
    // The table holds one row per cell, fifteen in all for five rows and three columns. The
    // cross-tab has to gather the three values with the same R into one printed line.
    for (int r = 1; r <= 5; ++r)
        for (const QString &column : {QStringLiteral("№"), same, same + QChar(0)})
            cross.rows.append({r, column, QStringLiteral("%1 %2").arg(column == QStringLiteral("№") ? QStringLiteral("стр.") : QStringLiteral("Ивановская-Петрова")).arg(r),
                               r == 2 ? 0x00CCFF : 0});
    const QList<ReportTable> tables{cross};
    const RenderedReport rendered = ReportRenderer(report, tables).render();
    savePageShots(rendered, QStringLiteral("ReportCrossTab"));
    // Two parts across times two parts down. The order is upper rows with the first columns, the
    // same rows with the last column, lower rows with the first columns, lower rows with the last
    // column.
    ASSERT_EQ(rendered.pages.size(), 4);

    // Page 1: title, header and the first rows of the first columns; page 2
    // the same rows of the remaining column; then the other rows.
    const RenderedPage &first = rendered.pages[0], &second = rendered.pages[1], &third = rendered.pages[2];
    EXPECT_TRUE(textsOf(first).contains(QStringLiteral("Сетка")));
    // One of the two equal captions is on each of the first two pages. Finding it by exact
    // comparison on both also shows that the trailing character of code 0 is not printed.
    EXPECT_EQ(textsOf(first).count(same), 1) << textsOf(first).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(textsOf(second).count(same), 1);
    // The first column is not repeated on the page that continues the columns.
    EXPECT_FALSE(textsOf(second).contains(QStringLiteral("№")));
    EXPECT_TRUE(textsOf(second).contains(QStringLiteral("Ивановская-Петрова 1")));
    EXPECT_TRUE(textsOf(third).contains(QStringLiteral("№")));
    EXPECT_FALSE(textsOf(third).contains(QStringLiteral("стр. 1")));
    EXPECT_TRUE(textsOf(rendered.pages[3]).contains(QStringLiteral("Ивановская-Петрова 5")));
    // The number of rows that fit is counted instead of written down, because row heights follow
    // from fonts and wrapping, which can differ between machines. If two rows fit on page 1, page
    // 3 has to hold "стр. 3": no row is lost at the break.
    int rowsOnFirst = 0;
    for (int r = 1; r <= 5; ++r)
        rowsOnFirst += textsOf(first).contains(QStringLiteral("стр. %1").arg(r)) ? 1 : 0;
    EXPECT_TRUE(textsOf(third).contains(QStringLiteral("стр. %1").arg(rowsOnFirst + 1)));

    // Places: the header stands on the band, a row's cells side by side on
    // one line under it, the second column where the first ends.
    const RenderedItem *number = itemWithText(first, QStringLiteral("№"));
    const RenderedItem *row1 = itemWithText(first, QStringLiteral("стр. 1"));
    const RenderedItem *name1 = itemWithText(first, QStringLiteral("Ивановская-Петрова 1"));
    const RenderedItem *row2 = itemWithText(first, QStringLiteral("стр. 2"));
    // Each pointer is used below, so the test has to stop here when one of the texts is missing
    // from the page.
    ASSERT_TRUE(number && row1 && name1 && row2);
    // The top margin of 10 plus the title band's 8.
    EXPECT_DOUBLE_EQ(number->rect.top(), 18);
    EXPECT_DOUBLE_EQ(number->rect.left(), 10);
    EXPECT_DOUBLE_EQ(row1->rect.top(), number->rect.bottom());
    EXPECT_DOUBLE_EQ(name1->rect.top(), row1->rect.top());
    EXPECT_DOUBLE_EQ(name1->rect.left(), row1->rect.right());
    EXPECT_DOUBLE_EQ(row2->rect.top(), row1->rect.bottom());
    // The width follows from the contents but is held to the template's MaxColumnWidth of 30.
    EXPECT_LE(name1->rect.width(), 30);
    EXPECT_EQ(number->look.fill, QColor(0x7f, 0x5f, 0x6a));
    // The template gives the header no style, so bold comes from the cross-tab's defaults. The
    // mask lets other style bits be set without failing the check.
    EXPECT_EQ(number->look.fontStyle & StyleBold, StyleBold);
    // The expected colour is made by the engine's own conversion, so this checks that the value
    // reaches the right row and leaves the order of the colour's bytes to that function.
    EXPECT_EQ(row2->look.fill, ColorFromValue(0x00CCFF));
    // An invalid QColor stands for no fill.
    EXPECT_FALSE(row1->look.fill.isValid());
    // Second page: the header again, at the top, under no title.
    const RenderedItem *secondHeader = itemWithText(second, same);
    ASSERT_TRUE(secondHeader);
    // The title takes no room on the continuing page, so the header starts right at the margin, 10
    // instead of the 18 of the first page. The remaining column likewise moves to the left margin.
    EXPECT_DOUBLE_EQ(secondHeader->rect.top(), 10);
    EXPECT_DOUBLE_EQ(secondHeader->rect.left(), 10);
}

// A grid's print: columns as wide as the width field gives them, split
// over pages, or shrunk with their fonts into the page's width; a picture
// value is drawn in proportion and makes its row as high as it is at the
// column's width.
TEST_F(ReportEngineTest, CrossTabTakesGivenWidthsFitsThemToThePageWhenAskedAndDrawsPictures)
{
    // The page leaves 60 mm across, and 100 mm down, so that the picture's row fits whole on the
    // page and the number of pages depends on widths alone.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Сетка">
<Page Width="80" Height="120" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="MasterData" Height="10">
    <CrossTab Left="0" Top="0" Width="60" Height="6" Size="10" DataSet="Cross" RowField="R" ColumnField="C" CellField="V" ColumnWidthField="W" HeaderSize="10"/>
  </Band>
</Page>
</LodrinReport>
)";
    // Higher than wide in the proportion 4 to 3, from which the expected heights below are worked
    // out.
    QImage portrait(30, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    portrait.fill(Qt::red);
    // Three columns of 40 mm on a page 60 mm wide.
    ReportTable cross{QStringLiteral("Cross"), {QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("W")}, {}};
    // One printed row of three cells, each giving its column 40 mm. The picture is in the second
    // column, which decides on which page it is looked for below.
    for (const QString &column : {QStringLiteral("Фамилия"), QStringLiteral("Фото"), QStringLiteral("Отдел")})
        cross.rows.append({1, column, column == QStringLiteral("Фото") ? QVariant(portrait) : QVariant(QStringLiteral("Иванов")), 40.0});
    const QList<ReportTable> tables{cross};

    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fitted" : "split");
        // Parsed anew in each pass, because the next line changes the template.
        ReportTemplate report = ParseReportTemplate(xml);
        report.pages[0].bands[0].objects[0].cross.fitWidth = fit;
        // Checks both values of the flag after saving and loading. With false alone, a flag that
        // is never written would go unnoticed.
        const ReportCrossTab kept = ParseReportTemplate(SerializeReportTemplate(report)).pages[0].bands[0].objects[0].cross;
        EXPECT_EQ(kept.widthField, QStringLiteral("W"));
        EXPECT_EQ(kept.fitWidth, fit);

        const RenderedReport rendered = ReportRenderer(report, tables).render();
        // Two columns of 40 mm are 80 and don't fit into 60, so each column gets a page of its
        // own. When fitted, the 120 mm are brought down to 60 and one page is enough.
        ASSERT_EQ(rendered.pages.size(), fit ? 1 : 3);
        const RenderedItem *header = itemWithText(rendered.pages[0], QStringLiteral("Фамилия"));
        ASSERT_TRUE(header);
        // The factor is 60 / 120 = 0.5, so 40 mm become 20 and the font of 10 becomes 5. The
        // tolerance allows for the division.
        EXPECT_NEAR(header->rect.width(), fit ? 20 : 40, 0.001);
        EXPECT_NEAR(header->look.fontSize, fit ? 5 : 10, 0.001) << "the font shrinks with the column";
        const RenderedPage &photoPage = rendered.pages[fit ? 0 : 1];
        // Looked up by its image, since a picture item has an empty text and can't be found by
        // one.
        const auto picture = std::find_if(photoPage.items.cbegin(), photoPage.items.cend(),
                                          [](const RenderedItem &item) { return !item.image.isNull(); });
        ASSERT_NE(picture, photoPage.items.cend());
        EXPECT_EQ(picture->look.kind, ObjectKind::Picture);
        EXPECT_FALSE(picture->look.stretchImage);
        EXPECT_TRUE(picture->text.isEmpty());
        // Fitted, 20 mm wide and 26.7 mm high; split, 40 mm wide and held to 40 mm high.
        EXPECT_NEAR(picture->rect.height(), std::min(picture->rect.width() * 4 / 3, CrossTabMatrix::maxPictureHeight),
                    0.001)
            << "the row takes the picture's height";
    }
}

// Scripts come from templates, so the engine has to offer the bare language and no globals of a
// host program.
TEST_F(ReportEngineTest, ScriptsSeeTheLanguageButNoFilesProcessesOrNetwork)
{
    // No tables are needed: the expressions name no dataset.
    const QList<ReportTable> none;
    ReportScript script(none);
    // expand() takes a text with fields in brackets and gives the printed string, while evaluate()
    // below takes a bare expression and gives its value.
    EXPECT_EQ(script.expand(QStringLiteral("[1 + 2]")), QStringLiteral("3"));
    // typeof answers "undefined" for a name that was never declared, where using the name itself
    // would throw. That lets one expression test each name.
    for (const char *name : {"require", "XMLHttpRequest", "Qt", "console", "print", "setTimeout"})
        EXPECT_EQ(script.evaluate(QStringLiteral("typeof %1").arg(QLatin1String(name))).toString(),
                  QStringLiteral("undefined"))
            << name;
}

// An expression over an empty value, or one without a finite result,
// prints empty, as an empty value does.
TEST_F(ReportEngineTest, ExpressionsWithoutAFigurePrintEmpty)
{
    // The prices are a variant without a type, a real 2.5, and an empty variant that has the type
    // double. The last would convert to 0, so it shows that emptiness is tested before the value
    // is converted: 3 times nothing prints empty and not 0.
    ReportTable table{QStringLiteral("S"), {QStringLiteral("QTY"), QStringLiteral("PRICE")}, {{3, QVariant()}, {3, 2.5}, {3, QVariant(QMetaType::fromType<double>())}}};
    const QList<ReportTable> tables{table};
    ReportScript script(tables);
    // 3 * 2.5 prints as "7,5", with a decimal comma. Infinity of either sign and NaN print empty,
    // while the text around such a field stays, giving "==". A real zero, 3 * 0, still prints "0",
    // so empty can't be decided by a value merely being false in the script.
    const struct
    {
        int row;
        const char *text;
        const char *printed;
    } cases[] = {
        {0, "[S.QTY * S.PRICE]", ""},   {0, "[S.PRICE]", ""},    {1, "[S.QTY * S.PRICE]", "7,5"},
        {1, "[1/0]", ""},               {1, "[-1/0]", ""},       {1, "[0/0]", ""},
        {1, "=[S.QTY / 0]=", "=="},     {1, "[S.QTY * 0]", "0"},  {2, "[S.QTY * S.PRICE]", ""},
    };
    for (const auto &c : cases) {
        // Chooses the current row of the first table. It has to come before expand(), which reads
        // the columns from the row set last.
        script.setRow(0, c.row);
        EXPECT_EQ(script.expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.printed)) << c.text;
    }
}

// Aggregates run over the rows of the group just ended, or of the whole
// report in the summary; empty values are left out.
TEST_F(ReportEngineTest, GroupFootersAndTheSummaryAggregateTheirRows)
{
    // The last field of the footer is written in lower case and aggregates an expression, so
    // neither the case of the name nor a bare column may be taken for granted. The summary's last
    // field joins two aggregates, which is not supported within one field.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Суммы">
<Page>
  <Band Type="GroupHeader" Height="6" Condition="[T.DEPT]"><Text Left="0" Top="0" Width="100" Height="6">[T.DEPT]</Text></Band>
  <Band Type="MasterData" DataSet="T" Height="6"><Text Left="0" Top="0" Width="100" Height="6">[T.A]</Text></Band>
  <Band Type="GroupFooter" Height="6"><Text Left="0" Top="0" Width="190" Height="6">[SUM(T.A)] [MIN(T.A)] [MAX(T.A)] [AVG(T.A)] [sum(T.A * 2)]</Text></Band>
  <Band Type="ReportSummary" Height="6"><Text Left="0" Top="0" Width="190" Height="6">[SUM(T.A)] [MAX(T.A)] [Count#] [SUM(T.A) + SUM(T.A)]</Text></Band>
</Page>
</LodrinReport>
)";
    ReportTable table{QStringLiteral("T"), {QStringLiteral("DEPT"), QStringLiteral("A")}, {}};
    // Охрана has 10, 20 and an empty value, Склад a single 5.5. The empty one tells leaving out
    // from counting as zero: the average is 30 / 2 = 15 and not 30 / 3 = 10, and the minimum is 10
    // and not 0.
    table.rows = {{QStringLiteral("Охрана"), 10}, {QStringLiteral("Охрана"), 20}, {QStringLiteral("Охрана"), QVariant()},
                  {QStringLiteral("Склад"), 5.5}};
    const QList<ReportTable> tables{table};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(xml), tables).render();
    QStringList footers, summary;
    // The items are told apart by the band they came from, as texts of different bands can be
    // equal.
    for (const RenderedItem &item : rendered.pages.at(0).items) {
        if (item.band == BandType::GroupFooter)
            footers << item.text;
        else if (item.band == BandType::ReportSummary)
            summary << item.text;
    }
    // Each footer covers its own group: for Охрана the doubled values give 20 + 40 = 60, and Склад
    // starts anew with 5.5, whose double is 11.
    EXPECT_EQ(footers, (QStringList{QStringLiteral("30 10 20 15 60"), QStringLiteral("5,5 5,5 5,5 5,5 11")}));
    ASSERT_EQ(summary.size(), 1);
    // Two aggregates in one field are no aggregate: the script's error is told, not printed.
    EXPECT_EQ(summary.at(0), QStringLiteral("35,5 20 4 "));
    ASSERT_EQ(rendered.fieldErrors.size(), 1);
    // The text has no name, so it is described by its kind and band. Just the beginning is
    // compared, because what follows the dash is the script engine's own wording.
    EXPECT_TRUE(rendered.fieldErrors.at(0).startsWith(QStringLiteral("Text (полоса ReportSummary): [SUM(T.A) + SUM(T.A)] — ")))
        << rendered.fieldErrors.at(0).toStdString();
}

// A field naming a column its dataset lacks prints empty, and the report
// names it once however many rows printed it; the dataset's own columns,
// the variables and scripts over the rows are no such field.
TEST_F(ReportEngineTest, FieldsOfColumnsTheDataSetLacksAreNamedOnce)
{
    // Five fields tell the cases apart: an existing column, a misspelt one, a script over an
    // existing column, a variable, and a missing column written in quotes.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Поля">
<Page>
  <Band Type="MasterData" DataSet="Events" Height="6"><Text Left="0" Top="0" Width="190" Height="6">[Events.NAME]|[Events.NAMEE]|[Events.DEPT.length]|[Line#]|[Events."MISSING"]</Text></Band>
</Page>
</LodrinReport>
)";
    const QList<ReportTable> tables{passages()};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(xml), tables).render();
    ASSERT_FALSE(rendered.pages.isEmpty());
    // Both missing columns leave nothing between the bars. The 6 is the length of "Охрана":
    // DEPT.length starts with a known column and so counts as a script, not as an unknown column.
    EXPECT_EQ(rendered.pages.at(0).items.at(0).text, QStringLiteral("Иванов||6|1|"));
    // Eight rows printed these fields, yet each is listed once, in the order in which they were
    // met. The quoted name keeps its quotes, as it stands in the template.
    EXPECT_EQ(rendered.unknownFields, (QStringList{QStringLiteral("Events.NAMEE"), QStringLiteral("Events.\"MISSING\"")}));
}

// A field whose script fails prints empty, the text around it stays, and
// the report lists each failing field once with its object (its name, or
// its kind and band) and the script's error, however many rows printed it.
TEST_F(ReportEngineTest, FieldsThatFailPrintEmptyAndAreListedOnceWithTheirObject)
{
    // Fields fail in two places: the group's condition reads a property of undefined, and the text
    // named Сумма calls a function that does not exist. The second text of the band is correct and
    // has to print in spite of its neighbour.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Ошибки">
<Page>
  <Band Type="GroupHeader" Height="6" Condition="[Events.DEPT.nope.deeper]"><Text Left="0" Top="0" Width="190" Height="6">[Events.DEPT]</Text></Band>
  <Band Type="MasterData" DataSet="Events" Height="6">
    <Text Name="Сумма" Left="0" Top="0" Width="90" Height="6">[Events.NAME]:[Итог(Events.NAME)]</Text>
    <Text Left="90" Top="0" Width="90" Height="6">[Events.NAME.length]</Text>
  </Band>
</Page>
</LodrinReport>
)";
    const QList<ReportTable> tables{passages()};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(xml), tables).render();
    ASSERT_FALSE(rendered.pages.isEmpty());
    // The good field and the colon of the failing text are kept, and the bad field adds nothing.
    EXPECT_TRUE(textsOf(rendered.pages.at(0)).contains(QStringLiteral("Иванов:"))) << textsOf(rendered.pages.at(0)).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textsOf(rendered.pages.at(0)).contains(QStringLiteral("6")));
    // The condition belongs to no object, so the band itself is named, and it comes first because
    // the group is decided before the row is printed. A text with a name goes by that name. Both
    // messages are compared whole, including the script engine's English wording.
    EXPECT_EQ(rendered.fieldErrors,
              (QStringList{QStringLiteral("полоса GroupHeader: [Events.DEPT.nope.deeper] — TypeError: Cannot read property "
                                          "'deeper' of undefined"),
                           QStringLiteral("Сумма: [Итог(Events.NAME)] — ReferenceError: Итог is not defined")}));
}

// A runaway field ends the report with an error that names it, and a
// following report runs normally: the engine was not left interrupted.
TEST_F(ReportEngineTest, FieldsPastTheirLimitsEndTheReportWithAClearError)
{
    // Each of the three sets of limits lowers one limit far enough for its case to run into it
    // quickly.
    ReportLimits quick;
    quick.scriptBudget = std::chrono::milliseconds(300);
    ReportLimits lean;
    // A generous time budget, so that the memory limit of 64 MB is what ends the script, even on a
    // slow machine.
    lean.scriptBudget = std::chrono::minutes(2);
    lean.scriptMemoryBytes = qint64(64) << 20;
    ReportLimits fewPages;
    // The grouped template needs two pages with these tables, so one page is too few without any
    // misbehaving script.
    fewPages.maxPages = 1;
    const struct
    {
        const char *field;
        ReportLimits limits;
        const char *error;
    } cases[] = {
        {"[(function(){var i=0;while(true){i++;}})()]", quick, "«(function(){var i=0;while(true){i++;}})()» вычисляется дольше 300 мс"},
        {"[(function(){var a=new Array();while(true){a.push(new Array(1000).fill(a.length));}})()]", lean,
         "заняло больше 64 МБ памяти"},
        {"[Events.NAME]", fewPages, "Отчёт длиннее 1 страниц"},
    };
    const QList<ReportTable> tables{passages()};
    for (const auto &c : cases) {
        ReportTemplate report = ParseReportTemplate(groupedTemplate);
        // Band 3 is the master band, after the title, the page header and the group header. Its
        // first text is replaced, so the field runs while rows are printed. Moving a band in the
        // shared template changes this index.
        report.pages[0].bands[3].objects[0].text = QString::fromUtf8(c.field);
        ReportRenderer renderer(report, tables);
        // The limits have to be set before render(), which runs the scripts.
        renderer.setLimits(c.limits);
        try {
            renderer.render();
            // Reached when render() returns normally. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.field;
        } catch (const ReportError &error) {
            // The error's text is longer than the part compared. For the time limit that part
            // holds the field itself and the budget, so the user can find the culprit.
            EXPECT_TRUE(error.text().contains(QString::fromUtf8(c.error))) << error.text().toStdString();
        }
    }
    // One script object takes both calls: the endless loop has to throw once its 300 ms are over,
    // and the next expression has to work on the same engine. An interruption left in force would
    // make it fail too.
    ReportScript script(tables, nullptr, quick);
    EXPECT_THROW(script.evaluate(QStringLiteral("while(true){}")), ReportError);
    EXPECT_EQ(script.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
}

// The outline lists the groups where they start; finding goes from one
// match to the next over the pages (case ignored) and round to the first.
TEST_F(ReportEngineTest, PreviewFindsTextsAndOutlinesTheGroups)
{
    const QList<ReportTable> tables{passages()};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(groupedTemplate), tables).render();
    ReportPreview preview(rendered, PrinterChoice{});
    // The tests reach the preview's inner widgets by object name, so renaming ReportOutline,
    // ReportFind or PreviewMessage breaks them.
    const auto *outline = preview.findChild<QTreeWidget *>(QStringLiteral("ReportOutline"));
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->topLevelItemCount(), 2);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Отдел: Охрана"));
    EXPECT_EQ(outline->topLevelItem(1)->text(0), QStringLiteral("Отдел: Бухгалтерия"));
    // The entry keeps its page as an index from 0 under UserRole.
    EXPECT_EQ(outline->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 0); // its first row fits on page 1

    // Search for "орлова" finds the row and then the group footer, which prints the name in
    // capitals, on each of the two pages. The fifth entry repeats the first, which shows the
    // search going round after the last match.
    const struct
    {
        int page;
        const char *text;
    } expected[] = {{0, "4. Орлова"}, {0, "Итого по отделу Охрана: 4, ОРЛОВА"}, {1, "8. Орлова"},
                  {1, "Итого по отделу Бухгалтерия: 4, ОРЛОВА"}, {0, "4. Орлова"}};
    // The search begins after the given place. Item -1 puts the start before the first item of the
    // first page, so that this item is not passed over.
    ReportPlace at{0, -1};
    for (const auto &e : expected) {
        const std::optional<ReportPlace> found = FindInReport(rendered, QStringLiteral("орлова"), at);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->page, e.page);
        EXPECT_EQ(rendered.pages[found->page].items[found->item].text, QString::fromUtf8(e.text));
        at = *found;
        // The preview keeps its own place. Called once for each step of FindInReport, it has to
        // arrive at the same page each time.
        ASSERT_TRUE(preview.findNext(QStringLiteral("орлова")));
        EXPECT_EQ(preview.currentPage(), e.page);
    }
    // Going round must also come to an end when nothing matches, and report it.
    EXPECT_FALSE(preview.findNext(QStringLiteral("Смирнов")));

    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    // This preview is separate from the one above, whose search has already moved on.
    if (!folder.isEmpty()) { // a look by eye: the grouped first page with a found name marked
        ReportPreview shown(rendered, PrinterChoice{});
        shown.findChild<QLineEdit *>(QStringLiteral("ReportFind"))->setText(QStringLiteral("Сидоров"));
        shown.findNext(QStringLiteral("Сидоров"));
        shown.resize(1100, 800);
        shown.show();
        // Lets the window lay itself out and paint before its picture is taken.
        QApplication::processEvents();
        shown.grab().save(QDir(folder).filePath(QStringLiteral("ReportPreviewFindOutline.png")));
    }
}

// The preview opens within the screen, however tall a page wants it, and a
// long message (every failed field of a template) wraps and stays in sight.
TEST_F(ReportEngineTest, PreviewOpensWithinTheScreenWithItsMessageInSight)
{
    const QList<ReportTable> tables{passages()};
    RenderedReport rendered = ReportRenderer(ParseReportTemplate(groupedTemplate), tables).render();
    // Twenty lines make a message high enough to press on the window's size. arg() replaces both
    // places of %1, so the lines differ: Text0 with X0, Text1 with X1.
    for (int i = 0; i < 20; ++i)
        rendered.fieldErrors << QStringLiteral("Text%1 (полоса MasterData): [X%1 +] — SyntaxError").arg(i);
    ReportPreview preview(rendered, PrinterChoice{});
    QStringList problems;
    // Called by name through Qt's meta-object system. If the call could not be made, the list
    // would stay empty and the comparison below would fail.
    QMetaObject::invokeMethod(&preview, "fieldProblems", Q_RETURN_ARG(QStringList, problems));
    EXPECT_EQ(problems, rendered.fieldErrors);
    preview.showMessage(rendered.fieldErrors.join(QLatin1Char('\n')));
    preview.show();
    // Places and sizes are final after the pending layout and show events have been handled, so
    // the geometry is read after this.
    QApplication::processEvents();
    const QRect screen = preview.screen()->availableGeometry();
    // Compares the window with its frame against the part of the screen that is free for windows.
    // Without the frame, a title bar outside the screen would go unnoticed.
    EXPECT_TRUE(screen.contains(preview.frameGeometry())) << preview.frameGeometry().height() << " on " << screen.height();
    auto *message = preview.findChild<QLabel *>(QStringLiteral("PreviewMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->wordWrap());
    // The label's parent is measured and not the label, which may be larger than the part in view.
    // Its corner is mapped into the preview's coordinates, the same ones that preview.rect() uses.
    const QRect shown(message->parentWidget()->mapTo(&preview, QPoint(0, 0)), message->parentWidget()->size());
    EXPECT_TRUE(preview.rect().contains(shown)) << "the message line is inside the window";
    // More than one line's height has to be visible, otherwise the wrapped message would be
    // squeezed into a strip.
    EXPECT_GT(shown.height(), message->fontMetrics().lineSpacing());
}

// Checks the step before the file, ReportTextRows, and then the CSV written from the same report.
TEST_F(ReportEngineTest, TextExportsLayTheTextsOutInRowsAndColumns)
{
    const ReportTemplate report = ParseReportTemplate(groupedTemplate);
    const QList<ReportTable> tables{passages()};
    const QList<QStringList> rows = ReportTextRows(ReportRenderer(report, tables).render());
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.at(0).value(0), QStringLiteral("Проходы по отделам"));
    // Compares the first two cells, as the row may have further ones.
    EXPECT_EQ(rows.at(1).mid(0, 2), (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Время")}));
    // The page header is not repeated inside the rows.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QStringList &row) { return row.contains(QStringLiteral("Фамилия")); }), 1);

    const QString csv = dir.filePath(QStringLiteral("passages.csv"));
    ExportRenderedReport(ReportRenderer(report, tables).render(), csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The two texts of one band become neighbouring fields with a semicolon between them, the date
    // as it prints on the page.
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("1. Иванов;15.03.2024 08:30:00")));
}

// Goods with their quantities, prices, dates and codes: the values a
// spreadsheet should be able to sum and sort.
ReportTable goods()
{
    // The columns cover the kinds a sheet treats differently: text, whole and decimal numbers, a
    // date, a moment, a long code, an old date and a time of day.
    ReportTable table{QStringLiteral("S"),
                      {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE"), QStringLiteral("DAY"),
                       QStringLiteral("MOMENT"), QStringLiteral("CODE"), QStringLiteral("OLD"), QStringLiteral("AT")},
                      {}};
    const QDateTime moment(QDate(2024, 3, 15), QTime(8, 30));
    // The code has 19 digits, more than a double can hold exactly, and the year 1850 lies before
    // the day numbers of a spreadsheet begin. Both would be damaged or impossible as numbers, so
    // they have to go out as text.
    table.rows.append({QStringLiteral("Болт"), 3, 12.5, QDate(2024, 3, 15), moment, qint64(1234567890123456789LL),
                       QDate(1850, 1, 1), QTime(6, 0)});
    // The counterpart to the first row: a short code that may be a number, a moment at midnight,
    // and empty values that must not turn into zeros or dates.
    table.rows.append({QStringLiteral("Гайка"), 2, QVariant(), QDate(2024, 3, 16), QDateTime(QDate(2024, 3, 16), QTime(0, 0)),
                       qint64(42), QVariant(), QVariant()});
    return table;
}

const char *const goodsTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Товары">
<Page>
  <Band Type="PageHeader" Height="6"><Text Left="0" Top="0" Width="20" Height="6">Товар</Text><Text Left="20" Top="0" Width="20" Height="6">Кол.</Text><Text Left="40" Top="0" Width="20" Height="6">Цена</Text><Text Left="60" Top="0" Width="20" Height="6">Сумма</Text></Band>
  <Band Type="MasterData" DataSet="S" Height="6">
    <Text Left="0" Top="0" Width="20" Height="6">[S.NAME]</Text>
    <Text Left="20" Top="0" Width="20" Height="6">[S.QTY]</Text>
    <Text Left="40" Top="0" Width="20" Height="6">[S.PRICE]</Text>
    <Text Left="60" Top="0" Width="20" Height="6">[S.QTY * S.PRICE]</Text>
    <Text Left="80" Top="0" Width="20" Height="6">[S.DAY]</Text>
    <Text Left="100" Top="0" Width="20" Height="6">[S.MOMENT]</Text>
    <Text Left="120" Top="0" Width="20" Height="6">[S.CODE]</Text>
    <Text Left="140" Top="0" Width="20" Height="6">[S.OLD]</Text>
    <Text Left="160" Top="0" Width="20" Height="6">шт. [S.QTY]</Text>
    <Text Left="180" Top="0" Width="20" Height="6">[S.AT]</Text>
  </Band>
</Page>
</LodrinReport>
)";

// A text that is one field keeps its value's kind in the workbook and in
// CSV: numbers as numbers, dates and times as day numbers in the format the
// page prints them with. Text around a field, an integer past a
// spreadsheet's 15 digits, a date before its calendar and an empty product
// stay as the page shows them.
TEST_F(ReportEngineTest, SpreadsheetExportsKeepNumbersAndDatesOfSingleFields)
{
    const QList<ReportTable> tables{goods()};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(goodsTemplate), tables).render();
    const QString book = dir.filePath(QStringLiteral("goods.xlsx"));
    ExportRenderedReport(rendered, book);
    const XlsxSheet sheet = readXlsx(book);
    // What prints: the captions of the page header, then the rows from row 2.
    const struct
    {
        const char *reference, *type, *value, *format;
    } cells[] = {
        {"A1", "s", "Товар", ""},
        {"A2", "s", "Болт", ""},
        {"B2", "", "3", ""},
        {"C2", "", "12.5", ""},
        {"D2", "", "37.5", ""},
        {"E2", "", "45366", "dd.mm.yyyy"},
        {"F2", "", "45366.354166666664", "dd.mm.yyyy hh:mm:ss"},
        {"G2", "s", "1234567890123456789", ""},
        {"H2", "s", "01.01.1850", ""},
        {"I2", "s", "шт. 3", ""},
        {"J2", "", "0.25", "hh:mm:ss"},
        {"F3", "", "45367", "dd.mm.yyyy"},
        {"G3", "", "42", ""},
    };
    for (const auto &expected : cells) {
        const XlsxCell *cell = sheet.cell(QString::fromLatin1(expected.reference));
        ASSERT_NE(cell, nullptr) << expected.reference;
        // A workbook may keep a text in the cell or in the shared table. Both count as text here,
        // so the test does not depend on the writer's choice.
        EXPECT_EQ(cell->type == QLatin1String("inlineStr") ? QStringLiteral("s") : cell->type,
                  QString::fromLatin1(expected.type))
            << expected.reference;
        // Numbers are compared by value, since the same number can be written with more or fewer
        // digits.
        if (cell->type.isEmpty())
            EXPECT_DOUBLE_EQ(cell->value.toDouble(), QByteArray(expected.value).toDouble()) << expected.reference;
        else
            EXPECT_EQ(cell->value, QString::fromUtf8(expected.value)) << expected.reference;
        EXPECT_EQ(cell->format, QString::fromLatin1(expected.format)) << expected.reference;
    }
    // Empty values make no cell at all, including D3, the product with an empty price. The message
    // reads through the pointer, but GoogleTest evaluates it just when the check fails, which is
    // when the pointer is not null.
    for (const char *empty : {"C3", "D3", "H3", "J3"})
        EXPECT_EQ(sheet.cell(QString::fromLatin1(empty)), nullptr) << empty << " holds " << sheet.cell(QString::fromLatin1(empty))->value.toStdString();

    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    ExportRenderedReport(rendered, csv);
    const std::vector<QStringList> lines = readCsv(csv);
    // One line of captions and two rows of goods.
    ASSERT_EQ(lines.size(), 3u);
    // CSV has no cell formats, so it carries the texts as printed: decimal commas, and the full
    // long code.
    EXPECT_EQ(lines.at(1), (QStringList{QStringLiteral("Болт"), QStringLiteral("3"), QStringLiteral("12,5"),
                                        QStringLiteral("37,5"), QStringLiteral("15.03.2024"),
                                        QStringLiteral("15.03.2024 08:30:00"), QStringLiteral("1234567890123456789"),
                                        QStringLiteral("01.01.1850"), QStringLiteral("шт. 3"), QStringLiteral("06:00:00")}));
    // Price and sum stay as empty fields, which keeps the dates after them in their columns.
    EXPECT_EQ(lines.at(2).mid(0, 6), (QStringList{QStringLiteral("Гайка"), QStringLiteral("2"), QString(), QString(),
                                                  QStringLiteral("16.03.2024"), QStringLiteral("16.03.2024")}));

    // A cross-tab's cells keep the kind of their field too.
    const char *const crossXml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Проходы">
<Page><Band Type="MasterData" Height="10"><CrossTab Left="0" Top="0" Width="80" Height="6" DataSet="Cross" RowField="R" ColumnField="C" CellField="V"/></Band></Page>
</LodrinReport>
)";
    // март comes before апрель in the table, and the columns keep that order instead of sorting by
    // name. The row field is not a column of its own, so the first value is in A2 under its
    // caption in row 1.
    const QList<ReportTable> counts{{QStringLiteral("Cross"), {QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("V")},
                                     {{QStringLiteral("Охрана"), QStringLiteral("март"), 12}, {QStringLiteral("Охрана"), QStringLiteral("апрель"), 7.5}}}};
    const QString crossBook = dir.filePath(QStringLiteral("cross.xlsx"));
    ExportRenderedReport(ReportRenderer(ParseReportTemplate(crossXml), counts).render(), crossBook);
    const XlsxSheet crossSheet = readXlsx(crossBook);
    for (const auto &[reference, value] : {std::pair{"A2", 12.0}, std::pair{"B2", 7.5}}) {
        const XlsxCell *cell = crossSheet.cell(QString::fromLatin1(reference));
        ASSERT_NE(cell, nullptr) << reference;
        EXPECT_EQ(cell->type, QString()) << reference;
        EXPECT_DOUBLE_EQ(cell->value.toDouble(), value) << reference;
    }
}

// What prints goes to the sheets: a check box a millimetre lower than its
// row's texts is on their row, as true or false; a product of one-decimal
// figures is the number printed, not its binary fraction; a text empty on
// every row makes no column; CSV carries the printed texts.
TEST_F(ReportEngineTest, SheetsHoldWhatPrintsRowByRow)
{
    // The empty text stands at 60 mm, between the sum and the check box, so a column kept for it
    // would push the check boxes from C to D. The check box lies 1 mm lower than the texts of its
    // band, but belongs to the same row.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Суммы">
<Page>
  <Band Type="PageHeader" Height="6"><Text Left="0" Top="0" Width="30" Height="6">Отдел</Text><Text Left="30" Top="0" Width="30" Height="6">Сумма</Text><Text Left="70" Top="0" Width="10" Height="6">Есть</Text></Band>
  <Band Type="MasterData" DataSet="S" Height="6">
    <Text Left="0" Top="0" Width="30" Height="6">[S.NAME]</Text>
    <Text Left="30" Top="0" Width="30" Height="6">[S.N * 0.1]</Text>
    <Text Left="60" Top="0" Width="10" Height="6">[S.NOTE]</Text>
    <CheckBox Left="70" Top="1" Width="5" Height="4" DataField="S.ON"/>
  </Band>
</Page>
</LodrinReport>
)";
    // 0.1 has no exact binary form, so multiplying a large N by it can leave stray digits far
    // behind the point. 48428571 has to come out as 4842857.1 all the same.
    const QList<ReportTable> tables{{QStringLiteral("S"), {QStringLiteral("NAME"), QStringLiteral("N"), QStringLiteral("NOTE"), QStringLiteral("ON")},
                                     {{QStringLiteral("Охрана"), 48428571, QVariant(), 1}, {QStringLiteral("Склад"), 855, QVariant(), 0}}}};
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(xml), tables).render();
    const QString book = dir.filePath(QStringLiteral("sums.xlsx"));
    ExportRenderedReport(rendered, book);
    const XlsxSheet sheet = readXlsx(book);
    const struct
    {
        const char *reference, *type, *value;
    } cells[] = {{"A1", "s", "Отдел"}, {"C1", "s", "Есть"}, {"A2", "s", "Охрана"}, {"B2", "", "4842857.1"},
                 {"C2", "b", "1"},     {"A3", "s", "Склад"}, {"B3", "", "85.5"},     {"C3", "b", "0"}};
    for (const auto &expected : cells) {
        const XlsxCell *cell = sheet.cell(QString::fromLatin1(expected.reference));
        ASSERT_NE(cell, nullptr) << expected.reference;
        EXPECT_EQ(cell->type == QLatin1String("inlineStr") ? QStringLiteral("s") : cell->type, QString::fromLatin1(expected.type))
            << expected.reference;
        // Compared as text, unlike in the test above: a comparison by value would let through a
        // number stored with stray digits.
        EXPECT_EQ(cell->value, QString::fromUtf8(expected.value)) << expected.reference;
    }
    // No fourth column, so the empty text left none, and no row after the two of the table.
    for (const char *none : {"D1", "D2", "A4"})
        EXPECT_EQ(sheet.cell(QString::fromLatin1(none)), nullptr) << none;

    const QString csv = dir.filePath(QStringLiteral("sums.csv"));
    ExportRenderedReport(rendered, csv);
    const std::vector<QStringList> lines = readCsv(csv);
    ASSERT_EQ(lines.size(), 3u);
    // A check box goes to CSV as the word Да or Нет, where the workbook holds 1 or 0 of the kind
    // "b".
    EXPECT_EQ(lines.at(1), (QStringList{QStringLiteral("Охрана"), QStringLiteral("4842857,1"), QStringLiteral("Да")}));
    EXPECT_EQ(lines.at(2), (QStringList{QStringLiteral("Склад"), QStringLiteral("85,5"), QStringLiteral("Нет")}));
    EXPECT_TRUE(textsOf(rendered.pages.at(0)).contains(QStringLiteral("85,5"))) << "the page prints it so";
}

// RTF keeps the layout: each page a section of its size, each item a frame
// at its place (twips: 1 mm = 56.7) with the text's font, style, alignment,
// frame and fill, other kinds as PNG pictures. RTF is 7-bit: Cyrillic goes
// as Unicode escapes, and RTF's own characters are escaped so that a text
// cannot break the document's groups.
TEST_F(ReportEngineTest, RtfExportKeepsPagesPlacesAndLooksOfTheItems)
{
    // The pages are put together by hand, without a template or the renderer, so each place and
    // look in the file can be worked out from the values here.
    RenderedReport report;
    report.pages.append(RenderedPage{QSizeF(210, 297), {}});
    RenderedItem text;
    text.rect = QRectF(10, 20, 40, 6);
    // Holds each kind of character that needs care: two Cyrillic letters, both braces, a backslash
    // and a line break.
    text.text = QStringLiteral("Ёж {a}\\b\n2");
    text.look.fontName = QStringLiteral("DejaVu Serif");
    text.look.fontSize = 12;
    text.look.fontStyle = StyleBold | StyleItalic;
    text.look.align = Qt::AlignHCenter | Qt::AlignTop;
    text.look.frame = FrameAll;
    text.look.fill = QColor(0xff, 0xee, 0xcc);
    report.pages[0].items.append(text);
    // The second page lies on its side, so a section that took over the first page's size would be
    // noticed.
    report.pages.append(RenderedPage{QSizeF(297, 210), {}});
    RenderedItem line;
    line.look.kind = ObjectKind::Line;
    // A horizontal line has no height, so the picture made of it can't simply take its size from
    // this rectangle.
    line.rect = QRectF(10, 100, 277, 0);
    report.pages[1].items.append(line);

    const QString rtf = dir.filePath(QStringLiteral("report.rtf"));
    ExportRenderedReport(report, rtf);
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    EXPECT_TRUE(body.startsWith("{\\rtf1")) << body.left(200).toStdString();
    // The section break divides the file into the two pages. If it is missing, indexOf() gives -1
    // and the test stops before cutting the text at that place.
    const qsizetype second = body.indexOf("\\sect\n");
    ASSERT_GT(second, 0);
    const QByteArray first = body.left(second), next = body.mid(second);
    // 210 mm are 11906 twips, 10 mm are 567, 20 mm 1134, 40 mm 2268 and 6 mm 340. The minus sign
    // makes that an exact height in RTF. Font sizes count in half points, so 12 becomes 24. Ё and
    // ж are the codes 1025 and 1078, each followed by a question mark for readers without Unicode.
    for (const char *expected : {"\\pgwsxn11906\\pghsxn16838", "\\posx567\\posy1134\\absw2268\\absh-340",
                                 "\\brdrt\\brdrs", "\\brdrr\\brdrs", "\\cbpat", "\\qc", "\\b\\i",
                                 "\\fs24", "\\u1025?\\u1078? \\{a\\}\\\\b\\line 2}\\par"})
        EXPECT_TRUE(first.contains(expected)) << expected;
    EXPECT_TRUE(body.contains("DejaVu Serif;")) << "the font table names the text's font";
    // Width and height have changed places, the page is marked as landscape, and the line is
    // stored as a PNG picture.
    for (const char *expected : {"\\pgwsxn16838\\pghsxn11906\\marglsxn0", "\\lndscpsxn", "\\pict\\pngblip", "\\posy5661"})
        EXPECT_TRUE(next.contains(expected)) << expected;
    int depth = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // A backslash takes the next character with it, so the escaped braces of the text are not
        // counted as groups, and a double backslash is passed over as a pair.
        if (body.at(i) == '\\')
            ++i;
        else if (body.at(i) == '{')
            ++depth;
        else if (body.at(i) == '}')
            --depth;
        EXPECT_GE(depth, 0) << "at " << i;
        // One closing brace too many is enough to fail. Going on would report the same fault for
        // each byte that follows.
        if (depth < 0)
            break;
    }
    EXPECT_EQ(depth, 0);
}

// A journal over two pages: its title and period above the page header,
// negative sums, and a cross-tab of the month in the summary on the second
// page, under captions of its own.
const char *const periodTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Журнал проходов">
<Page Width="210" Height="100" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="ReportTitle" Height="16">
    <Text Left="0" Top="0" Width="190" Height="8" Size="14" Style="1">[Report.Name]</Text>
    <Text Left="0" Top="8" Width="190" Height="8">Период: 01.03.2024 — 31.03.2024</Text>
  </Band>
  <Band Type="PageHeader" Height="8"><Text Left="0" Top="0" Width="90" Height="8">Фамилия</Text><Text Left="90" Top="0" Width="40" Height="8">Сумма</Text></Band>
  <Band Type="MasterData" DataSet="S" Height="6"><Text Left="0" Top="0" Width="90" Height="6">[S.NAME]</Text><Text Left="90" Top="0" Width="40" Height="6">[S.SUM]</Text></Band>
  <Band Type="ReportSummary" Height="10"><CrossTab Left="0" Top="0" Width="80" Height="6" DataSet="M" RowField="R" ColumnField="C" CellField="V"/></Band>
  <Band Type="PageFooter" Height="8"><Text Left="0" Top="0" Width="190" Height="8" Align="Right">Стр. [Page#] из [TotalPages#]</Text></Band>
</Page>
</LodrinReport>
)";

// Twelve rows are enough to reach page 2: of 80 mm, the title 16, the header 8 and the footer 8
// leave 48, which is eight rows of 6. The last four, with both negative sums, print on the second
// page above the cross-tab.
QList<ReportTable> periodTables()
{
    ReportTable sums{QStringLiteral("S"), {QStringLiteral("NAME"), QStringLiteral("SUM")}, {}};
    for (int i = 0; i < 10; ++i)
        sums.rows.append({QStringLiteral("Сотрудник %1").arg(i + 1), 100 + i});
    sums.rows.append({QStringLiteral("Орлов"), -1234.56});
    sums.rows.append({QStringLiteral("Сидоров"), -7});
    ReportTable month{QStringLiteral("M"), {QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("V")}, {}};
    // Each person gives two cells of one cross-tab row. The name is stored as a value as well,
    // because the row field itself is not printed.
    for (const auto &[name, hours] : {std::pair{"Иванов", 160}, std::pair{"Петров", 152}}) {
        month.rows.append({QString::fromUtf8(name), QStringLiteral("Сотрудник"), QString::fromUtf8(name)});
        month.rows.append({QString::fromUtf8(name), QStringLiteral("Январь"), hours});
    }
    return {sums, month};
}

// The row's texts without its empty cells: the cross-tab's columns stand
// between those of the page header.
QStringList textsOf(const QVariantList &row)
{
    // A cell holding false or 0 is kept, as its text is "false" or "0". Positions in the result no
    // longer correspond to columns of the sheet.
    QStringList texts;
    for (const QVariant &cell : row)
        if (!cell.toString().isEmpty())
            texts << cell.toString();
    return texts;
}

// Every text the pages print goes to the workbook and CSV once, in its
// order: the title and period above the page header, the page header once,
// the cross-tab's captions on the later page; no page footer. A negative
// sum is a number in both, read back by readers that are not ours.
TEST_F(ReportEngineTest, SheetFilesHoldEveryPrintedRowOnceAndNegativeNumbersAsNumbers)
{
    const QList<ReportTable> tables = periodTables();
    const RenderedReport rendered = ReportRenderer(ParseReportTemplate(periodTemplate), tables).render();
    ASSERT_EQ(rendered.pages.size(), 2) << "the summary's cross-tab prints on the second page";
    const QString pdf = dir.filePath(QStringLiteral("period.pdf"));
    ExportRenderedReport(rendered, pdf);
    // section() from 1 on drops the first page, so both texts are known to be printed on the
    // second. This is what makes the checks of the sheets meaningful for rows after a page break.
    const QString printed = PdfText(pdf).section(QLatin1Char('\f'), 1);
    ASSERT_TRUE(printed.contains(QStringLiteral("Январь")) && printed.contains(QStringLiteral("-1234,56")))
        << printed.toStdString();

    // The same expectations hold for both files, read back into rows of cells. They differ in the
    // negative sums alone, which are handled at the end.
    for (const char *extension : {"csv", "xlsx"}) {
        SCOPED_TRACE(extension);
        const QString file = dir.filePath(QStringLiteral("period.") + QLatin1String(extension));
        ExportRenderedReport(rendered, file);
        const QList<QVariantList> rows = SheetReadBack(file);
        ASSERT_GE(rows.size(), 3);
        EXPECT_EQ(textsOf(rows.at(0)), QStringList{QStringLiteral("Журнал проходов")});
        EXPECT_EQ(textsOf(rows.at(1)), QStringList{QStringLiteral("Период: 01.03.2024 — 31.03.2024")});
        EXPECT_EQ(textsOf(rows.at(2)), (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Сумма")}));
        QStringList all;
        // Each row becomes one string, so a whole row can be counted or looked for at once:
        // "Петров|152" means that both values stand in the same row.
        for (const QVariantList &row : rows)
            all << textsOf(row).join(QLatin1Char('|'));
        // The page header is printed on both pages but has to be in the sheet once.
        EXPECT_EQ(all.count(QStringLiteral("Фамилия|Сумма")), 1) << all.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Сотрудник|Январь"))) << all.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Петров|152"))) << all.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(all.join(QLatin1Char('\n')).contains(QStringLiteral("Стр.")));

        const bool workbook = QLatin1String(extension) == QLatin1String("xlsx");
        for (const auto &[name, sum, text] : {std::tuple{"Орлов", -1234.56, "-1234,56"}, std::tuple{"Сидоров", -7.0, "-7"}}) {
            const auto row = std::find_if(rows.cbegin(), rows.cend(), [name](const QVariantList &cells) {
                return cells.value(0).toString() == QString::fromUtf8(name);
            });
            ASSERT_NE(row, rows.cend()) << name;
            // The sum is the last cell of its row. Its column number is not fixed here, since the
            // cross-tab's columns may stand between the name and the sum.
            const QVariant value = row->value(int(row->size()) - 1);
            if (workbook) {
                // The type is checked first, because a text "-7" would also convert to the right
                // number.
                EXPECT_NE(value.typeId(), QMetaType::QString) << name << ": a number, not a text";
                EXPECT_DOUBLE_EQ(value.toDouble(), sum) << name;
            } else {
                // The field has to be the printed text exactly, with no sign put before the minus
                // to stop a spreadsheet from reading it as a formula.
                EXPECT_EQ(value.toString(), QString::fromUtf8(text)) << name << ": the number, not a guarded text";
            }
        }
    }
}

// A check box centred under its caption is in the caption's column of the
// workbook, not in a column of its own without one; a report without rows
// keeps its title a title and its captions the captions.
TEST_F(ReportEngineTest, CheckBoxesShareTheirCaptionsColumnAndAnEmptyReportKeepsItsTitle)
{
    // The check box runs from 67 to 73 mm, inside its caption's 60 to 80, but shares neither edge
    // with it. Columns made from left edges alone would separate the two.
    const char *const xml = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Проходы">
<Page>
  <Band Type="ReportTitle" Height="8"><Text Left="0" Top="0" Width="190" Height="8">[Report.Name]</Text></Band>
  <Band Type="PageHeader" Height="6"><Text Left="0" Top="0" Width="60" Height="6">Сотрудник</Text><Text Left="60" Top="0" Width="20" Height="6">Вход</Text></Band>
  <Band Type="MasterData" DataSet="S" Height="6"><Text Left="0" Top="0" Width="60" Height="6">[S.NAME]</Text><CheckBox Left="67" Top="0" Width="6" Height="6" DataField="S.IN"/></Band>
</Page>
</LodrinReport>
)";
    const ReportTemplate layout = ParseReportTemplate(xml);
    const QList<ReportTable> filled{{QStringLiteral("S"), {QStringLiteral("NAME"), QStringLiteral("IN")},
                                     {{QStringLiteral("Орлова"), 1}, {QStringLiteral("Ким"), 0}}}};
    const QString book = dir.filePath(QStringLiteral("in.xlsx"));
    ExportRenderedReport(ReportRenderer(layout, filled).render(), book);
    const QList<QVariantList> rows = SheetReadBack(book);
    // Title, captions and two rows of the table.
    ASSERT_EQ(rows.size(), 4);
    // Whole rows are compared here, empty cells included, so an extra column would fail the test.
    // The check boxes come back as true and false.
    EXPECT_EQ(rows.at(1), (QVariantList{QStringLiteral("Сотрудник"), QStringLiteral("Вход")}));
    EXPECT_EQ(rows.at(2), (QVariantList{QStringLiteral("Орлова"), true}));
    EXPECT_EQ(rows.at(3), (QVariantList{QStringLiteral("Ким"), false}));

    // The columns are there but no rows, so nothing is printed under the captions that could tell
    // the exporter which texts are captions.
    const QList<ReportTable> empty{{QStringLiteral("S"), {QStringLiteral("NAME"), QStringLiteral("IN")}, {}}};
    const QString csv = dir.filePath(QStringLiteral("empty.csv"));
    ExportRenderedReport(ReportRenderer(layout, empty).render(), csv);
    const QList<QVariantList> lines = SheetReadBack(csv);
    // The title and the captions stay two separate lines in their order, with no empty line
    // standing in for the missing rows.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(textsOf(lines.at(0)), QStringList{QStringLiteral("Проходы")});
    EXPECT_EQ(textsOf(lines.at(1)), (QStringList{QStringLiteral("Сотрудник"), QStringLiteral("Вход")}));
}

} // namespace

