#include "ReportDesigner.h"
#include "ReportDialog.h"
#include "ReportTemplate.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The designer opens within the screen, however small, its title bar and
// its lowest property rows in reach: the panels scroll instead of making
// the window taller than the screen.
TEST(ReportDesignerTest, OpensWithinTheScreenItOpensOn)
{
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath(QStringLiteral("small.fr3")));
    designer.show();
    QApplication::processEvents();
    const QRect screen = designer.screen()->availableGeometry();
    ASSERT_LT(screen.height(), 1091) << "the case needs a screen lower than the panel's rows";
    EXPECT_TRUE(screen.contains(designer.frameGeometry()))
        << designer.frameGeometry().height() << " high on a screen of " << screen.height();
}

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

// What the designer's scene shows of the objects of the given size (mm),
// as images from left to right.
QList<QImage> drawnObjects(ReportDesigner &designer, QSizeF mm)
{
    QGraphicsScene *scene = designer.findChild<QGraphicsView *>()->scene();
    QList<QRectF> boxes;
    for (QGraphicsItem *item : scene->items()) {
        const QRectF box = item->sceneBoundingRect();
        if (std::abs(box.width() - mm.width() * 4) <= 2 && std::abs(box.height() - mm.height() * 4) <= 2)
            boxes << box;
    }
    std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    QList<QImage> images;
    for (const QRectF &box : boxes) {
        QImage image(box.size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene->render(&painter, QRectF(QPointF(0, 0), box.size()), box);
        images << image;
    }
    return images;
}

QImage drawnObject(ReportDesigner &designer, QSizeF mm)
{
    return drawnObjects(designer, mm).value(0);
}

int pixelsLike(const QImage &image, const std::function<bool(QColor)> &like, int inset)
{
    int count = 0;
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x)
            count += like(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// A filled, framed text shows its text over the fill and under the frame; a
// stored picture shows itself; the preview shows the template as it prints.
TEST(ReportDesignerTest, ShowsFilledFramedTextsAndPicturesAndPreviewsTheTemplate)
{
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ReportTemplate report;
    report.name = QStringLiteral("Заливка");
    ReportPage page;
    ReportBand header;
    header.type = BandType::ReportTitle;
    header.height = 30;
    ReportObject text;
    text.text = QStringLiteral("ЖЖЖЖЖЖ");
    text.width = 50;
    text.height = 12;
    text.fontSize = 14;
    text.fontStyle = StyleBold;
    text.fill = QColor(255, 255, 0);
    text.frame = FrameAll;
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.left = 60;
    picture.width = 17;
    picture.height = 23;
    picture.imageData = png;
    header.objects = {text, picture};
    page.bands = {header};
    report.pages = {page};
    QTemporaryDir dir;
    ReportDesigner designer(report, dir.filePath(QStringLiteral("fill.fr3")));
    designer.resize(1400, 900);
    designer.show();
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
        designer.grab().save(QDir(folder).filePath(QStringLiteral("ReportDesignerFilledFramed.png")));

    const QImage drawnText = drawnObject(designer, QSizeF(text.width, text.height));
    ASSERT_FALSE(drawnText.isNull());
    EXPECT_GT(pixelsLike(drawnText, [](QColor c) { return c.lightness() < 80; }, 4), 100) << "the text, inside the frame";
    EXPECT_GT(pixelsLike(drawnText, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }, 4), 400)
        << "the fill";
    const QImage drawnPicture = drawnObject(designer, QSizeF(picture.width, picture.height));
    ASSERT_FALSE(drawnPicture.isNull());
    EXPECT_GT(pixelsLike(drawnPicture, [](QColor c) { return c.red() > 200 && c.green() < 60; }, 3),
              drawnPicture.width() * drawnPicture.height() / 2)
        << "the picture itself, not its kind's name";

    // A chart is drawn of its own kind: a pie is no bar chart.
    ReportTemplate charts = report;
    ReportBand &band = charts.pages[0].bands[0];
    band.objects.clear();
    for (const ChartType type : {ChartType::Bar, ChartType::Pie, ChartType::Line}) {
        ReportObject chart;
        chart.kind = ObjectKind::Chart;
        chart.left = 45 * int(type);
        chart.width = 40;
        chart.height = 25;
        chart.chart.type = type;
        chart.chart.series = {ReportChartSeries{QStringLiteral("Проходы"), QStringLiteral("S.CNT")}};
        band.objects << chart;
    }
    ReportDesigner chartDesigner(charts, dir.filePath(QStringLiteral("charts.fr3")));
    chartDesigner.show();
    const QList<QImage> drawnCharts = drawnObjects(chartDesigner, QSizeF(40, 25));
    ASSERT_EQ(drawnCharts.size(), 3);
    EXPECT_NE(drawnCharts[0], drawnCharts[1]) << "bar and line";
    EXPECT_NE(drawnCharts[0], drawnCharts[2]) << "bar and pie";

    // The preview, from the tool bar, shows the page as it prints.
    QStringList previewed;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("ReportPreview") && widget->isVisible()) {
                auto *preview = static_cast<QDialog *>(widget);
                previewed << preview->windowTitle();
                preview->reject();
            }
    });
    watcher.start(20);
    QAction *previewAction = designer.findChild<QAction *>(QStringLiteral("Preview"));
    ASSERT_NE(previewAction, nullptr);
    EXPECT_EQ(previewAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    previewAction->trigger();
    EXPECT_EQ(previewed.size(), 1);
}

// What the property panel's fields take in, as typing does.
void typeLine(ReportDesigner &designer, const char *field, const QString &text)
{
    auto *edit = designer.findChild<QLineEdit *>(QString::fromLatin1(field));
    edit->setText(text);
    emit edit->editingFinished();
}

void typeText(ReportDesigner &designer, const char *field, const QString &text)
{
    designer.findChild<QPlainTextEdit *>(QString::fromLatin1(field))->setPlainText(text);
}

QAction *action(ReportDesigner &designer, const char *name)
{
    return designer.findChild<QAction *>(QString::fromLatin1(name));
}

// A dialog page from the tool bar, a control of every kind from its
// palette, each edited in the panel; the template saved, read back and
// asked as a person would be asked.
TEST(ReportDesignerTest, PlacesEveryDialogControlEditsItAndTheSavedPageIsAsked)
{
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath(QStringLiteral("asking.fr3")));
    designer.show();
    EXPECT_FALSE(action(designer, "AddDialogEdit")->isVisible()) << "a report page shows its own palette";
    action(designer, "AddDialogPage")->trigger();
    EXPECT_EQ(designer.currentDialogPage(), 0);
    EXPECT_EQ(designer.findChild<QComboBox *>(QStringLiteral("PageChoice"))->currentText(), QStringLiteral("Диалог 1: Dialog1"));
    EXPECT_FALSE(action(designer, "AddText")->isVisible());
    for (const char *name : {"AddDialogLabel", "AddDialogEdit", "AddDialogDateEdit", "AddDialogComboBox",
                             "AddDialogCheckBox", "AddDialogButton"}) {
        ASSERT_NE(action(designer, name), nullptr) << name;
        EXPECT_TRUE(action(designer, name)->isVisible()) << name;
        action(designer, name)->trigger();
    }
    const QList<ReportDialogControl> placed = designer.report().dialogs.value(0).controls;
    ASSERT_EQ(placed.size(), 6);
    for (int c = 1; c < placed.size(); ++c)
        EXPECT_GE(placed[c].top, placed[c - 1].top + placed[c - 1].height) << "control " << c << " is placed below the others";
    EXPECT_GE(designer.report().dialogs[0].height, placed.last().top + placed.last().height) << "the page grows to hold them";
    EXPECT_EQ(placed[1].name, QStringLiteral("Edit1"));
    EXPECT_EQ(placed[5].name, QString()) << "a button gives no value and needs no name";

    designer.select(-1, 0);
    typeText(designer, "ObjectText", QStringLiteral("Отдел"));
    designer.select(-1, 1);
    typeLine(designer, "ObjectName", QStringLiteral("Note"));
    typeText(designer, "ObjectText", QStringLiteral("без примечаний"));
    designer.moveSelected(120.4, 40.6); // whole pixels
    designer.findChild<QDoubleSpinBox *>(QStringLiteral("ObjectWidth"))->setValue(200);
    designer.select(-1, 2);
    typeText(designer, "ObjectText", QStringLiteral("01.03.2024"));
    designer.select(-1, 3);
    typeLine(designer, "ObjectName", QStringLiteral("Dept"));
    typeText(designer, "DialogItems", QStringLiteral("Охрана\n\nСклад\n"));
    typeText(designer, "ObjectText", QStringLiteral("Склад"));
    designer.select(-1, 4);
    designer.findChild<QCheckBox *>(QStringLiteral("DialogChecked"))->setChecked(true);
    typeLine(designer, "ObjectName", QStringLiteral("dept")); // taken, whatever its case
    EXPECT_EQ(designer.report().dialogs[0].controls[4].name, QStringLiteral("CheckBox1"));
    typeLine(designer, "ObjectName", QStringLiteral("Только отказы")); // no name for Dialog.NAME or :NAME
    EXPECT_EQ(designer.report().dialogs[0].controls[4].name, QStringLiteral("CheckBox1"));
    designer.select(-1, 5);
    designer.findChild<QCheckBox *>(QStringLiteral("DialogCancel"))->setChecked(true);
    typeText(designer, "ObjectText", QStringLiteral("Отмена"));
    // The page itself: its caption and size.
    designer.select(-1, -1);
    typeText(designer, "ObjectText", QStringLiteral("Отдел и период"));
    designer.findChild<QDoubleSpinBox *>(QStringLiteral("ObjectWidth"))->setValue(360);

    // What the tool bar shows once it is laid out again: the page's palette.
    auto *tools = designer.findChild<QToolBar *>(QStringLiteral("Palette"));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tools->widgetForAction(action(designer, "AddDialogEdit"))->isVisible(); }));
    EXPECT_FALSE(tools->widgetForAction(action(designer, "AddText"))->isVisible());

    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (!folder.isEmpty()) {
        designer.select(-1, 3);
        designer.grab().save(QDir(folder).filePath(QStringLiteral("ReportDesignerDialogPage.png")));
    }

    // Undo steps back over the page's width, redo forward again.
    ASSERT_TRUE(designer.undo());
    EXPECT_EQ(designer.report().dialogs[0].width, 320);
    ASSERT_TRUE(designer.redo());
    EXPECT_EQ(designer.report().dialogs[0].width, 360);

    ASSERT_TRUE(designer.save(dir.filePath(QStringLiteral("asking.fr3"))));
    const ReportTemplate saved = LoadReportTemplate(dir.filePath(QStringLiteral("asking.fr3")));
    ASSERT_EQ(saved.dialogs.size(), 1);
    const ReportDialogPage &page = saved.dialogs[0];
    EXPECT_EQ(page.caption, QStringLiteral("Отдел и период"));
    EXPECT_EQ(page.width, 360);
    ASSERT_EQ(page.controls.size(), 6);
    const DialogControlKind kinds[] = {DialogControlKind::Label,    DialogControlKind::Edit,     DialogControlKind::DateEdit,
                                       DialogControlKind::ComboBox, DialogControlKind::CheckBox, DialogControlKind::Button};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(page.controls[c].kind, kinds[c]) << c;
    EXPECT_EQ(page.controls[0].text, QStringLiteral("Отдел"));
    EXPECT_EQ(page.controls[1].name, QStringLiteral("Note"));
    EXPECT_EQ(QRect(page.controls[1].left, page.controls[1].top, page.controls[1].width, page.controls[1].height),
              QRect(120, 41, 200, 24));
    EXPECT_EQ(page.controls[3].items, (QStringList{QStringLiteral("Охрана"), QStringLiteral("Склад")}));
    EXPECT_TRUE(page.controls[4].checked);
    EXPECT_TRUE(page.controls[5].cancel);

    // The page asked before the report shows what was designed, and its
    // own Cancel ends the run.
    bool asked = false;
    const std::optional<QVariantMap> values = AskDialogPages(saved, {}, nullptr, [&](QDialog &window) {
        asked = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Отдел и период"));
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("Note"))->text(), QStringLiteral("без примечаний"));
        EXPECT_EQ(window.findChild<QDateEdit *>(QStringLiteral("DateEdit1"))->date(), QDate(2024, 3, 1));
        EXPECT_EQ(window.findChild<QComboBox *>(QStringLiteral("Dept"))->currentText(), QStringLiteral("Склад"));
        EXPECT_TRUE(window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked());
        const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
        EXPECT_EQ(buttons.size(), 1) << "the page's own button, none added";
        if (!buttons.isEmpty())
            buttons.first()->click();
        return window.result();
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(values);

    // Every step undone: the template as it was, on its report page.
    while (designer.undo()) {
    }
    EXPECT_TRUE(designer.report().dialogs.isEmpty());
    EXPECT_EQ(designer.currentDialogPage(), -1);
    EXPECT_TRUE(action(designer, "AddText")->isVisible());
}

// A template's dialog page among its pages: chosen in the list, a control
// dragged with the mouse, a control and the page removed, the report pages
// untouched.
TEST(ReportDesignerTest, DialogPagesOfATemplateAreChosenDraggedAndRemoved)
{
    ReportTemplate report;
    report.pages = {ReportPage(), ReportPage()};
    ReportDialogPage asking;
    asking.name = QStringLiteral("Period");
    asking.controls = {{DialogControlKind::Edit, QStringLiteral("Dept"), 10, 10, 100, 24, {}, {}, false, false},
                       {DialogControlKind::CheckBox, QStringLiteral("Denied"), 10, 50, 100, 24, QStringLiteral("Отказы"), {}, false, false}};
    report.dialogs = {asking};
    QTemporaryDir dir;
    ReportDesigner designer(report, dir.filePath(QStringLiteral("t.fr3")));
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    auto *choice = designer.findChild<QComboBox *>(QStringLiteral("PageChoice"));
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(2), QStringLiteral("Диалог 1: Period"));
    emit choice->activated(2);
    ASSERT_EQ(designer.currentDialogPage(), 0);

    // The edit box dragged 30 pixels right and 20 down, as the mouse goes.
    auto *view = designer.findChild<QGraphicsView *>();
    QGraphicsItem *edit = nullptr;
    for (QGraphicsItem *item : view->scene()->items())
        if (item->data(1).toInt() == 0 && item->flags() & QGraphicsItem::ItemIsMovable)
            edit = item;
    ASSERT_NE(edit, nullptr);
    const QPoint from = view->mapFromScene(edit->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(15, 10));
    QTest::mouseMove(view->viewport(), from + QPoint(30, 20));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(30, 20));
    const ReportDialogControl moved = designer.report().dialogs[0].controls[0];
    EXPECT_EQ(QPoint(moved.left, moved.top), QPoint(40, 30));
    EXPECT_EQ(designer.findChild<QDoubleSpinBox *>(QStringLiteral("ObjectLeft"))->value(), 40);

    designer.select(-1, 1);
    designer.removeSelected();
    ASSERT_EQ(designer.report().dialogs[0].controls.size(), 1);
    EXPECT_EQ(designer.report().dialogs[0].controls[0].name, QStringLiteral("Dept"));
    designer.removePage(); // the dialog page shown
    EXPECT_TRUE(designer.report().dialogs.isEmpty());
    EXPECT_EQ(designer.report().pages.size(), 2);
    EXPECT_EQ(choice->count(), 2);
    ASSERT_TRUE(designer.undo());
    EXPECT_EQ(designer.report().dialogs.size(), 1);
    EXPECT_EQ(designer.currentDialogPage(), 0);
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
