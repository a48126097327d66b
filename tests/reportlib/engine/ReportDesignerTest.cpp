#include "ReportDesigner.h"
#include "ReportTemplate.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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

// What a user does with the keyboard: undo with Ctrl+Z, redo with Ctrl+Y,
// the drawing in focus (a text field keeps its own undo).
void press(ReportDesigner &designer, Qt::Key key)
{
    designer.findChild<QGraphicsView *>()->setFocus();
    QTest::keyClick(designer.findChild<QGraphicsView *>(), key, Qt::ControlModifier);
}

QString objectTexts(const ReportTemplate &report)
{
    QStringList texts;
    for (const ReportPage &page : report.pages)
        for (const ReportBand &band : page.bands)
            for (const ReportObject &object : band.objects)
                texts << object.text;
    return texts.join(QLatin1Char('|'));
}

// A second page is added, given its own paper and bands, edited; undo steps
// back through every change (the typing into one field is one step) to the
// first page alone, redo forward again, and the saved template holds both
// pages with their own paper.
TEST(ReportDesignerTest, EditsEveryPageAndUndoesAndRedoesTheChanges)
{
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath(QStringLiteral("pages.fr3")));
    designer.show();
    designer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    designer.addBand(BandType::MasterData);
    designer.addObject(ObjectKind::Text);

    designer.addPage();
    EXPECT_EQ(designer.currentPage(), 1);
    EXPECT_EQ(designer.findChild<QComboBox *>(QStringLiteral("PageChoice"))->count(), 2);
    auto *paperWidth = designer.findChild<QDoubleSpinBox *>(QStringLiteral("PaperWidth"));
    paperWidth->setValue(297);
    designer.addBand(BandType::ReportTitle);
    designer.addObject(ObjectKind::Text);
    auto *text = designer.findChild<QPlainTextEdit *>(QStringLiteral("ObjectText"));
    text->setPlainText(QStringLiteral("Итог"));
    text->setPlainText(QStringLiteral("Итоги за месяц"));
    EXPECT_EQ(objectTexts(designer.report()), QStringLiteral("Текст|Итоги за месяц"));

    press(designer, Qt::Key_Z);
    EXPECT_EQ(objectTexts(designer.report()), QStringLiteral("Текст|Текст")) << "one step for the typing";
    press(designer, Qt::Key_Z); // the object
    press(designer, Qt::Key_Z); // the band
    EXPECT_TRUE(designer.report().pages.value(1).bands.isEmpty());
    press(designer, Qt::Key_Z); // the paper
    EXPECT_DOUBLE_EQ(designer.report().pages.value(1).width, 210);
    press(designer, Qt::Key_Z); // the page
    EXPECT_EQ(designer.report().pages.size(), 1);
    EXPECT_EQ(designer.currentPage(), 0);
    EXPECT_EQ(objectTexts(designer.report()), QStringLiteral("Текст"));

    for (int step = 0; step < 5; ++step)
        press(designer, Qt::Key_Y);
    EXPECT_FALSE(designer.redo());
    EXPECT_EQ(designer.currentPage(), 1);
    EXPECT_EQ(objectTexts(designer.report()), QStringLiteral("Текст|Итоги за месяц"));

    // The first page again, with the paper it had.
    designer.showPage(0);
    EXPECT_DOUBLE_EQ(paperWidth->value(), 210);
    ASSERT_TRUE(designer.save(dir.filePath(QStringLiteral("pages.fr3"))));
    const ReportTemplate saved = LoadReportTemplate(dir.filePath(QStringLiteral("pages.fr3")));
    ASSERT_EQ(saved.pages.size(), 2);
    EXPECT_DOUBLE_EQ(saved.pages[0].width, 210);
    EXPECT_DOUBLE_EQ(saved.pages[1].width, 297);
    EXPECT_EQ(saved.pages[1].bands.value(0).type, BandType::ReportTitle);

    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (!folder.isEmpty()) {
        designer.showPage(1);
        designer.select(0, 0);
        designer.grab().save(QDir(folder).filePath(QStringLiteral("ReportDesignerSecondPage.png")));
    }

    // A template keeps one page at least.
    designer.removePage();
    designer.removePage();
    EXPECT_EQ(designer.report().pages.size(), 1);
}

// The newer kinds from the palette: placed, edited in the panel, undone,
// and saved with what they were given; the designer draws them as printed.
TEST(ReportDesignerTest, PlacesAndEditsRichTextCheckBoxesGradientsAndCharts)
{
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath(QStringLiteral("kinds.fr3")));
    designer.show();
    designer.addBand(BandType::ReportSummary);
    for (const char *action : {"AddRichText", "AddCheckBox", "AddGradient", "AddChart"}) {
        QAction *add = designer.findChild<QAction *>(QString::fromLatin1(action));
        ASSERT_NE(add, nullptr) << action;
        add->trigger();
    }
    // The chart is selected: its kind, data and series are typed in.
    designer.findChild<QComboBox *>(QStringLiteral("ChartType"))->setCurrentIndex(int(ChartType::Pie));
    auto *dataSet = designer.findChild<QLineEdit *>(QStringLiteral("ChartDataSet"));
    dataSet->setText(QStringLiteral("S"));
    emit dataSet->editingFinished();
    designer.findChild<QPlainTextEdit *>(QStringLiteral("ChartSeries"))->setPlainText(QStringLiteral("Проходы=S.CNT\nОтказы=S.DENIED"));
    designer.moveSelected(45, 0);
    // The gradient turns vertical and gets its colours.
    designer.select(0, 2);
    designer.moveSelected(0, 20);
    designer.findChild<QComboBox *>(QStringLiteral("GradientDirection"))->setCurrentIndex(1);
    auto *end = designer.findChild<QLineEdit *>(QStringLiteral("GradientEndColor"));
    end->setText(QStringLiteral("#ff0000"));
    emit end->editingFinished();
    // The check box reads a field; the rich text gets its HTML.
    designer.select(0, 1);
    designer.moveSelected(0, 12);
    auto *field = designer.findChild<QLineEdit *>(QStringLiteral("ObjectDataField"));
    field->setText(QStringLiteral("S.DENIED > 0"));
    emit field->editingFinished();
    designer.select(0, 0);
    designer.findChild<QPlainTextEdit *>(QStringLiteral("ObjectText"))->setPlainText(QStringLiteral("<i>Итог</i> [S.CNT]"));

    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (!folder.isEmpty())
        designer.grab().save(QDir(folder).filePath(QStringLiteral("ReportDesignerNewKinds.png")));

    const ReportTemplate drawn = designer.report();
    const ReportObject &chart = drawn.pages[0].bands[0].objects[3];
    EXPECT_EQ(chart.chart.type, ChartType::Pie);
    ASSERT_EQ(chart.chart.series.size(), 2);
    EXPECT_EQ(chart.chart.series[1].value, QStringLiteral("S.DENIED"));
    EXPECT_DOUBLE_EQ(chart.left, 45);
    ASSERT_TRUE(designer.undo()); // the rich text's typing
    EXPECT_EQ(designer.report().pages[0].bands[0].objects[0].text, QStringLiteral("<b>Текст</b>"));
    ASSERT_TRUE(designer.redo());

    ASSERT_TRUE(designer.save(dir.filePath(QStringLiteral("kinds.fr3"))));
    const ReportTemplate saved = LoadReportTemplate(dir.filePath(QStringLiteral("kinds.fr3")));
    const QList<ReportObject> objects = saved.pages.value(0).bands.value(0).objects;
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[0].kind, ObjectKind::RichText);
    EXPECT_EQ(objects[0].text, QStringLiteral("<i>Итог</i> [S.CNT]"));
    EXPECT_EQ(objects[1].dataField, QStringLiteral("S.DENIED > 0"));
    EXPECT_TRUE(objects[2].gradientVertical);
    EXPECT_EQ(objects[2].endColor, QColor(Qt::red));
    EXPECT_EQ(objects[3].chart.dataSet, QStringLiteral("S"));
    EXPECT_EQ(objects[3].chart.series[0].name, QStringLiteral("Проходы"));
}

// The program ends while the designer is shown with a property half typed:
// the window is taken down with the box still holding the focus, and the
// edit that the box finishes then must reach nothing of the designer that
// is already gone (the sanitizer build tells).
TEST(ReportDesignerTest, AnEditLeftTypedGoesWithTheShownWindow)
{
    QTemporaryDir dir;
    auto designer = std::make_unique<ReportDesigner>(ReportTemplate{}, dir.filePath(QStringLiteral("typed.fr3")));
    designer->show();
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    designer->addBand(BandType::ReportSummary);
    designer->findChild<QAction *>(QStringLiteral("AddChart"))->trigger();
    auto *title = designer->findChild<QLineEdit *>(QStringLiteral("ChartTitle"));
    designer->findChild<QTabWidget *>()->setCurrentIndex(0);
    title->setFocus();
    ASSERT_TRUE(title->hasFocus());
    QTest::keyClicks(title, QStringLiteral("Total"));
    EXPECT_NE(designer->report().pages[0].bands[0].objects[0].chart.title, QStringLiteral("Total")) << "typed, not taken";
    designer.reset();
}

} // namespace
