/*
 * Builds report templates in memory, writes them with SerializeReportTemplate, reads them back
 * with ParseReportTemplate and compares the fields that escaping or a mixed-up order could damage.
 * Later tests go the other way and feed in input that has to end in a ReportError, from an empty
 * string to a file that is too large. Sizes are asserted before elements are indexed, so a lost
 * page or object fails the test instead of reading past the end of a list.
 */
#include "ReportError.h"
#include "ReportTemplate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportTemplateTest, SavedTemplateReadsBackWithEveryObjectKind)
{
    ReportTemplate report;
    report.name = QStringLiteral("Имя \"в кавычках\" & <скобках>");
    // An XML reader turns a literal line break inside an attribute into a space, so CR and LF only
    // survive if they are written as &#13; and &#10;.
    report.description = QStringLiteral("строка 1\r\nстрока 2");
    // The length is given in full: one byte 0x89 plus the eight characters of "PNG fake". That
    // first byte is not valid UTF-8 here, so the picture cannot pass through the file as plain
    // text.
    report.picture = QByteArray("\x89PNG fake", 9);
    report.pictureFormat = QStringLiteral("png");
    report.dataSets = {{QStringLiteral("Cards"), QStringLiteral("select ID, NAME1 from CARDS where ID > 0")}};
    ReportPage page;
    page.landscape = true;
    page.width = 297;
    page.height = 210;
    ReportBand band;
    band.type = BandType::GroupHeader;
    band.condition = QStringLiteral("[Cards.NAME1]");
    for (ObjectKind kind : {ObjectKind::Text, ObjectKind::Picture, ObjectKind::Line, ObjectKind::Barcode}) {
        ReportObject object;
        object.kind = kind;
        object.left = 1.5;
        // The text holds a line break and a tag of its own, and both must come back as characters,
        // not as markup of the file.
        object.text = kind == ObjectKind::Text ? QStringLiteral("[Cards.NAME1]\n<b>") : QString();
        object.imageData = kind == ObjectKind::Picture ? QByteArray("img") : QByteArray();
        object.barcodeType = 8;
        object.frame = FrameTop | FrameBottom;
        object.fontStyle = StyleBold | StyleItalic;
        object.align = Qt::AlignRight | Qt::AlignVCenter;
        band.objects << object;
    }
    page.bands = {band};
    report.pages = {page};

    // value(1) is the second line, as the first holds the XML declaration. If there were no second
    // line it would give an empty array, and the two checks below would fail without a crash.
    const QByteArray xml = SerializeReportTemplate(report);
    // Name and description stand on the root's line, in numeric references only.
    const QByteArray rootLine = xml.split('\n').value(1);
    EXPECT_TRUE(rootLine.contains("ReportOptions.Name=\"Имя &#34;в кавычках&#34; &#38; &#60;скобках&#62;\""));
    EXPECT_TRUE(rootLine.contains("ReportOptions.Description.Text=\"строка 1&#13;&#10;строка 2\""));

    const ReportTemplate back = ParseReportTemplate(xml);
    EXPECT_EQ(back.name, report.name);
    EXPECT_EQ(back.description, report.description);
    EXPECT_EQ(back.picture, report.picture);
    // value(0) gives a default data set when the list came back empty, so the loss shows as a
    // differing statement.
    EXPECT_EQ(back.dataSets.value(0).sql, report.dataSets[0].sql);
    ASSERT_EQ(back.pages.size(), 1);
    EXPECT_TRUE(back.pages[0].landscape);
    ASSERT_EQ(back.pages[0].bands.value(0).objects.size(), 4);
    const ReportObject &text = back.pages[0].bands[0].objects[0];
    EXPECT_EQ(text.text, report.pages[0].bands[0].objects[0].text);
    EXPECT_EQ(text.align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(text.fontStyle, StyleBold | StyleItalic);
    EXPECT_EQ(back.pages[0].bands[0].objects[1].imageData, QByteArray("img"));
    EXPECT_EQ(back.pages[0].bands[0].objects[3].barcodeType, 8);
    EXPECT_EQ(back.pages[0].bands[0].condition, band.condition);
}

// The newer kinds and a dialog page come back from the file as they went.
TEST(ReportTemplateTest, ChartsGradientsCheckBoxesRichTextAndDialogPagesReadBack)
{
    ReportTemplate report;
    ReportPage page;
    ReportBand band;
    ReportObject rich;
    rich.kind = ObjectKind::RichText;
    // The markup already contains &amp;, so reading must undo exactly one level of escaping: one
    // too many would leave a bare & here, one too few would leave &amp;amp;.
    rich.text = QStringLiteral("<p style=\"color:#ff0000\">[T.A] &amp; <b>b</b></p>");
    ReportObject box;
    box.kind = ObjectKind::CheckBox;
    box.dataField = QStringLiteral("T.A > 1 && T.B < 2");
    ReportObject gradient;
    gradient.kind = ObjectKind::Gradient;
    gradient.fill = QColor(0x10, 0x20, 0x30);
    gradient.endColor = QColor(0xf0, 0xe0, 0xd0);
    gradient.gradientVertical = true;
    ReportObject chart;
    chart.kind = ObjectKind::Chart;
    // The members are filled by position. After the series come the title, the x title, the y
    // title and the legend flag, so a member inserted in ReportChart shifts these values.
    chart.chart = ReportChart{ChartType::Line, QString(), QStringLiteral("Totals"), QStringLiteral("T.NAME"),
                              {{QStringLiteral("Первый \"ряд\""), QStringLiteral("SUM(T.A)")}, {QStringLiteral("Второй"), QStringLiteral("T.B")}},
                              QStringLiteral("Заголовок"), QStringLiteral("Ось X"), QStringLiteral("Ось Y"), false};
    band.objects = {rich, box, gradient, chart};
    page.bands = {band};
    report.pages = {page};
    ReportDialogPage dialog;
    dialog.caption = QStringLiteral("Период");
    // Also filled by position: the numbers are left, top, width and height, and the two closing
    // flags are checked and cancel. Only the check box sets the first and only the button the
    // second, so swapped flags would be noticed.
    dialog.controls = {{DialogControlKind::DateEdit, QStringLiteral("From"), 5, 6, 70, 20, QStringLiteral("01.02.2024"), {}, false, false},
                       {DialogControlKind::ComboBox, QStringLiteral("Dept"), 5, 30, 70, 20, QString(), {QStringLiteral("А"), QStringLiteral("Б")}, false, false},
                       {DialogControlKind::CheckBox, QStringLiteral("All"), 5, 60, 70, 20, QStringLiteral("Все"), {}, true, false},
                       {DialogControlKind::Button, QString(), 5, 90, 70, 20, QStringLiteral("Отмена"), {}, false, true}};
    report.dialogs = {dialog};

    const ReportTemplate back = ParseReportTemplate(SerializeReportTemplate(report));
    // value(0) returns temporaries, so the list is kept as a copy. A missing page or band gives an
    // empty list, which the size check stops.
    const QList<ReportObject> objects = back.pages.value(0).bands.value(0).objects;
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[0].kind, ObjectKind::RichText);
    EXPECT_EQ(objects[0].text, rich.text);
    EXPECT_EQ(objects[1].dataField, box.dataField);
    EXPECT_EQ(objects[2].fill, gradient.fill);
    EXPECT_EQ(objects[2].endColor, gradient.endColor);
    EXPECT_TRUE(objects[2].gradientVertical);
    const ReportChart &c = objects[3].chart;
    EXPECT_EQ(c.type, ChartType::Line);
    EXPECT_EQ(c.band, QStringLiteral("Totals"));
    EXPECT_EQ(c.category, QStringLiteral("T.NAME"));
    ASSERT_EQ(c.series.size(), 2);
    EXPECT_EQ(c.series[0].name, QStringLiteral("Первый \"ряд\""));
    EXPECT_EQ(c.series[0].value, QStringLiteral("SUM(T.A)"));
    // Joining the three titles in one fixed order checks them together; swapped axes would give
    // "Ось YОсь X" at the start.
    EXPECT_EQ(c.xTitle + c.yTitle + c.title, QStringLiteral("Ось XОсь YЗаголовок"));
    EXPECT_FALSE(c.legend);
    ASSERT_EQ(back.dialogs.size(), 1);
    const QList<ReportDialogControl> &controls = back.dialogs[0].controls;
    ASSERT_EQ(controls.size(), 4);
    EXPECT_EQ(back.dialogs[0].caption, QStringLiteral("Период"));
    EXPECT_EQ(controls[0].kind, DialogControlKind::DateEdit);
    EXPECT_EQ(controls[0].text, QStringLiteral("01.02.2024"));
    EXPECT_EQ(controls[1].items, (QStringList{QStringLiteral("А"), QStringLiteral("Б")}));
    EXPECT_TRUE(controls[2].checked);
    EXPECT_TRUE(controls[3].cancel);
    EXPECT_EQ(controls[3].top, 90);

    // An unknown chart or dialog element is refused with its name.
    for (const char *xml : {R"(<LodrinReport><Page><Band Type="MasterData"><Chart Type="Radar"/></Band></Page></LodrinReport>)",
                            R"(<LodrinReport><DialogPage><Slider/></DialogPage></LodrinReport>)"})
        EXPECT_THROW(ParseReportTemplate(xml), ReportError) << xml;
}

// Each input gets a step further than the one before: nothing at all, text that is no XML, XML
// with another root, and the right root around an unknown band type.
TEST(ReportTemplateTest, OtherFilesAreNoTemplates)
{
    for (const char *xml : {"", "plain text", "<?xml version=\"1.0\"?><TfrxReport/>",
                            "<LodrinReport><Page><Band Type=\"Nonsense\"/></Page></LodrinReport>"})
        EXPECT_THROW(ParseReportTemplate(xml), ReportError) << xml;
}

// A few bytes of entity declarations would expand into gigabytes; a file
// the size of no template is not even read.
TEST(ReportTemplateTest, EntityBombsAndOversizedFilesAreRefused)
{
    // Each entity repeats the one before it many times, so the length multiplies at every level.
    // The text itself is far below the size limit tested further down, so that limit cannot be
    // what refuses it.
    const char *const bomb = R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>
<LodrinReport ReportOptions.Name="&d;"><Page/></LodrinReport>
)";
    try {
        ParseReportTemplate(bomb);
        ADD_FAILURE() << "the entity bomb was read";
    } catch (const ReportError &error) {
        // The message is checked too, because an ordinary syntax error would also arrive as a
        // ReportError.
        EXPECT_TRUE(error.text().contains(QStringLiteral("DTD"))) << error.text().toStdString();
    }

    // Declared before the file, so it is destroyed after it and takes the large file along.
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.fr3")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<?xml version=\"1.0\"?><LodrinReport>");
    // 100 << 20 is 104857600 bytes, well over the 16777216 of 16 MB.
    big.resize(qint64(100) << 20); // sparse: the test writes no 100 MB
    big.close();
    try {
        LoadReportTemplate(big.fileName());
        ADD_FAILURE() << "the 100 MB file was read";
    } catch (const ReportError &error) {
        // The limit is part of the expected message, so changing it means changing this text as
        // well.
        EXPECT_TRUE(error.text().contains(QStringLiteral("больше 16 МБ"))) << error.text().toStdString();
    }
}

} // namespace
