#include "ReportDesigner.h"
#include "ReportTemplate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportDesignerTest, PlacesEditsAndRemovesObjectsAndSavesTheTemplate)
{
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath(QStringLiteral("new.fr3")));
    designer.addBand(BandType::ReportTitle);
    designer.addBand(BandType::MasterData);
    for (ObjectKind kind : {ObjectKind::Text, ObjectKind::Barcode, ObjectKind::Line})
        designer.addObject(kind);
    designer.select(1, 0);
    designer.moveSelected(12.3, 1.2); // placed on the half-millimetre grid
    designer.select(1, 2);
    designer.removeSelected();
    designer.select(0, -1);
    designer.removeSelected(); // the title band with its objects

    ASSERT_TRUE(designer.save(dir.filePath(QStringLiteral("saved.fr3"))));
    const ReportTemplate saved = LoadReportTemplate(dir.filePath(QStringLiteral("saved.fr3")));
    ASSERT_EQ(saved.pages.size(), 1);
    ASSERT_EQ(saved.pages[0].bands.size(), 1);
    const ReportBand &band = saved.pages[0].bands[0];
    EXPECT_EQ(band.type, BandType::MasterData);
    ASSERT_EQ(band.objects.size(), 2);
    EXPECT_EQ(band.objects[0].kind, ObjectKind::Text);
    EXPECT_DOUBLE_EQ(band.objects[0].left, 12.5);
    EXPECT_DOUBLE_EQ(band.objects[0].top, 1.0);
    EXPECT_EQ(band.objects[1].kind, ObjectKind::Barcode);
    EXPECT_EQ(designer.fileName(), dir.filePath(QStringLiteral("saved.fr3")));
}

} // namespace
