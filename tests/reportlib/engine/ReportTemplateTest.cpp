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
    report.description = QStringLiteral("строка 1\r\nстрока 2");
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

    const QByteArray xml = SerializeReportTemplate(report);
    // Name and description stand on the root's line, in numeric references only.
    const QByteArray rootLine = xml.split('\n').value(1);
    EXPECT_TRUE(rootLine.contains("ReportOptions.Name=\"Имя &#34;в кавычках&#34; &#38; &#60;скобках&#62;\""));
    EXPECT_TRUE(rootLine.contains("ReportOptions.Description.Text=\"строка 1&#13;&#10;строка 2\""));

    const ReportTemplate back = ParseReportTemplate(xml);
    EXPECT_EQ(back.name, report.name);
    EXPECT_EQ(back.description, report.description);
    EXPECT_EQ(back.picture, report.picture);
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
        EXPECT_TRUE(error.text().contains(QStringLiteral("DTD"))) << error.text().toStdString();
    }

    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.fr3")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<?xml version=\"1.0\"?><LodrinReport>");
    big.resize(qint64(100) << 20); // sparse: the test writes no 100 MB
    big.close();
    try {
        LoadReportTemplate(big.fileName());
        ADD_FAILURE() << "the 100 MB file was read";
    } catch (const ReportError &error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("больше 16 МБ"))) << error.text().toStdString();
    }
}

} // namespace
