// The report tools of a client program and the real report library together:
// the report of a grid shows what the grid shows.
#include "AppState.h"
#include "ColumnDisplay.h"
#include "FTable.h"
#include "OwnerPhotoDelegate.h"
#include "PdfText.h"
#include "PrivateSettings.h"
#include "SheetFiles.h"
#include "ReportPreviewWatch.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TFRT.h"
#include "TemplateDatabase.h"
#include "TestPictures.h"
#include "TestProgramState.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class GridReportTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    GridReportTest()
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                QString::fromUtf8("insert into CARDS (ID, N, NAME1, NAME2) values (1, 501, 'Иванов', 'Иван')"),
                QString::fromUtf8("insert into CARDS (ID, N, NAME1, NAME2) values (2, 502, 'Петров', 'Пётр')")});
        cards.setDatabase(&db.db());
        cards.setTransaction(&read);
        cards.setTableName("CARDS");
        cards.setIndexFieldNames("ID");
        cards.setFilter("ID > 0");
        cards.setFiltered(true);
        cards.open();
        grid.setDataSource(&cards);
        for (const char *field : {"N", "NAME1", "NAME2"})
            grid.addColumn(field);
        grid.columnByField("N")->setTitleCaption(QString::fromUtf8("Табельный номер"));
        grid.columnByField("NAME1")->setTitleCaption(QString::fromUtf8("Фамилия"));
        grid.columnByField("NAME2")->setTitleCaption(QString::fromUtf8("Имя"));
        QFile::link(QStringLiteral(LODRIN_LIBRARY), libraries.filePath(QFileInfo(LODRIN_LIBRARY).fileName()));
        ChangeProgramState({.busyWait = true}); // as the table tools hold it during a report
    }
    // Previews the grid's report and returns the text of the PDF that the
    // preview saved.
    QString reportText(int gridWidth = gridWidthAsk)
    {
        const QString pdf = out.filePath(QStringLiteral("grid.pdf"));
        return previewInto(pdf, gridWidth) ? PdfText(pdf) : QString();
    }
    // Previews the grid's report and saves what the preview shows into the
    // file (a PDF, or page images "name.png", "name_2.png", ...).
    bool previewInto(const QString &file, int gridWidth = gridWidthAsk)
    {
        bool saved = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            if (QWidget *widget = CompleteReportPreview()) {
                QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, saved), Q_ARG(QString, file));
                QMetaObject::invokeMethod(widget, "reject");
                watcher.stop();
            }
        });
        watcher.start(20);
        TFRT tools(nullptr, libraries.path());
        tools.GridWidth = gridWidth;
        EXPECT_TRUE(tools.ShowReport("Software\\Gardix\\Test\\FRT", &grid, QString::fromUtf8("Владельцы"), nullptr));
        return saved;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable cards;
    TDBGridEh grid;
    QTemporaryDir out, libraries;
};

TEST_F(GridReportTest, ReportListsTheGridsVisibleColumnsAndItsRows)
{
    grid.columnByField("N")->setVisible(false);
    const QString text = reportText();
    for (const char *expected : {"Владельцы", "Фамилия", "Имя", "Иванов", "Иван", "Петров", "Пётр", "Стр. 1 из 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("Табельный номер")));
    EXPECT_FALSE(text.contains(QStringLiteral("501")));
}

// The card file's grid of owners, wider than the page, with the photo
// column between its texts: the first owner has a red photograph, taller
// than wide, the second has none.
class WideGridReportTest : public GridReportTest
{
protected:
    static constexpr int columnWidth = 150; // pixels: eight of them are about 320 mm

    WideGridReportTest()
    {
        db.run({QStringLiteral("update CARDS set NAME3 = '%1', PHOTO = x'%2', DPHOTO = '2026-03-01 10:00:00' where ID = 1")
                    .arg(QString::fromUtf8("Иванович"), QString::fromLatin1(SolidJpeg({60, 80}, Qt::red).toHex()))});
        // As the card file shows them: the blobs without a text of their own.
        BindColumnDisplay(&cards);
        cards.close();
        cards.open();
        for (const char *field : {"NAME3", "PHOTO", "DCREATE", "DMODIFY", "DPHOTO"})
            grid.addColumn(field);
        for (const auto &[field, caption] : captions)
            grid.columnByField(QString::fromLatin1(field))->setTitleCaption(QString::fromUtf8(caption));
        for (TColumnEh *column : grid.columns())
            column->setWidth(columnWidth);
        grid.setItemDelegate(new TOwnerPhotoDelegate(&grid, QStringLiteral("ID")));
    }

    // Every caption of the grid, and the photo's among them.
    static constexpr std::pair<const char *, const char *> captions[] = {
        {"N", "Табельный номер"}, {"NAME1", "Фамилия"},      {"NAME2", "Имя"},          {"NAME3", "Отчество"},
        {"PHOTO", "Фото"},         {"DCREATE", "Создан"},     {"DMODIFY", "Изменён"},   {"DPHOTO", "Дата фото"}};

    static QStringList missingCaptions(const QString &text)
    {
        QStringList missing;
        for (const auto &[field, caption] : captions)
            if (!text.contains(QString::fromUtf8(caption)))
                missing << QString::fromUtf8(caption);
        return missing;
    }
};

TEST_F(WideGridReportTest, FittedToThePageEveryColumnAndThePhotographPrintOnOnePage)
{
    const QString text = reportText(gridWidthFitToPage);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << text.toStdString();
    EXPECT_EQ(missingCaptions(text.section(QLatin1Char('\f'), 0, 0)), QStringList()) << text.toStdString();
    for (const char *value : {"Иванов", "Иванович", "Петров", "501", "Стр. 1 из 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value;

    const QString png = out.filePath(QStringLiteral("fitted.png"));
    ASSERT_TRUE(previewInto(png, gridWidthFitToPage));
    const QImage page(png);
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
        page.save(QDir(folder).filePath(QStringLiteral("GridReportFitted.png")));
    const QRect photo = RedBox(page);
    ASSERT_FALSE(photo.isEmpty()) << "the photograph is drawn";
    // In proportion (60 x 80), not stretched over its cell, and one photo only.
    EXPECT_NEAR(double(photo.width()) / photo.height(), 0.75, 0.08) << photo.width() << "x" << photo.height();
    EXPECT_LT(photo.bottom(), page.height() / 3) << "on the first owner's row";
}

TEST_F(WideGridReportTest, SplitOverPagesTheColumnsThatDoNotFitGoOnTheNextPage)
{
    const QString text = reportText(gridWidthSplitOverPages);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2) << text.toStdString();
    EXPECT_EQ(missingCaptions(text), QStringList()) << "every column on one page or the other";
    EXPECT_FALSE(missingCaptions(text.section(QLatin1Char('\f'), 0, 0)).isEmpty()) << "the first page holds only some";
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из 2")));

    ASSERT_TRUE(previewInto(out.filePath(QStringLiteral("split.png")), gridWidthSplitOverPages));
    const QImage first(out.filePath(QStringLiteral("split.png"))), second(out.filePath(QStringLiteral("split_2.png")));
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) {
        first.save(QDir(folder).filePath(QStringLiteral("GridReportSplit1.png")));
        second.save(QDir(folder).filePath(QStringLiteral("GridReportSplit2.png")));
    }
    // The photo column, the fifth of the grid's, is past the first page's width.
    EXPECT_TRUE(RedBox(first).isEmpty());
    const QRect photo = RedBox(second);
    ASSERT_FALSE(photo.isEmpty()) << "the photograph is drawn on the second page";
    EXPECT_NEAR(double(photo.width()) / photo.height(), 0.75, 0.08) << photo.width() << "x" << photo.height();
}

// A long grid, every owner with the same photo, saved from its preview:
// the workbook has one row of captions, the photo's moment typed as a date
// and time, and no column without a text; the PDF carries the photo once.
TEST_F(WideGridReportTest, ALongGridsWorkbookHasOneHeaderTypedMomentsAndItsPdfThePhotoOnce)
{
    QStringList rows;
    for (int id = 3; id <= 70; ++id)
        rows << QStringLiteral("insert into CARDS (ID, N, NAME1, NAME2) values (%1, %2, 'Сидоров', 'Сидор')").arg(id).arg(500 + id);
    rows << QStringLiteral("update CARDS set PHOTO = (select PHOTO from CARDS where ID = 1), DPHOTO = '2026-03-01 10:00:00'");
    db.run(rows);
    cards.close();
    cards.open();
    grid.columnByField("DCREATE")->setVisible(false);
    grid.columnByField("DMODIFY")->setVisible(false);

    const QString pdf = out.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(previewInto(pdf, gridWidthFitToPage));
    EXPECT_GE(PdfText(pdf).count(QLatin1Char('\f')), 2) << "more than one page";
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("/Subtype /Image"), 1) << "one photo, embedded once";

    const QString book = out.filePath(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(previewInto(book, gridWidthFitToPage));
    const XlsxSheet sheet = readXlsx(book);
    // The printed title, the captions in row 2, then one row an owner.
    int captionRows = 0, lastRow = 0, typedMoments = 0;
    QSet<QString> usedColumns;
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (const auto &[reference, cell] : sheet.cells) {
        const qsizetype split = reference.indexOf(digit);
        const int row = reference.mid(split).toInt();
        lastRow = std::max(lastRow, row);
        captionRows += cell.value == QStringLiteral("Фамилия") ? 1 : 0;
        typedMoments += row > 2 && cell.type.isEmpty() && cell.format == QStringLiteral("dd.mm.yyyy hh:mm:ss") ? 1 : 0;
        if (row >= 2)
            usedColumns << reference.left(split);
    }
    EXPECT_EQ(captionRows, 1);
    EXPECT_EQ(lastRow, 2 + 70);
    EXPECT_EQ(typedMoments, 70);
    // The row number, the grid's number, surname, name, patronymic, the
    // photo (its caption) and the photo's date: no column of page footers.
    EXPECT_EQ(usedColumns.size(), 7) << QStringList(usedColumns.values()).join(QLatin1Char(' ')).toStdString();
}

TEST_F(WideGridReportTest, TheExportLeavesThePhotoColumnOut)
{
    const QString csv = out.filePath(QStringLiteral("grid.csv"));
    QFile::link(QStringLiteral(ZENTOR_LIBRARY), libraries.filePath(QFileInfo(ZENTOR_LIBRARY).fileName()));
    TFRT tools(nullptr, libraries.path());
    ASSERT_TRUE(tools.ExportReport("Software\\Gardix\\Test\\FRT", &grid, QString::fromUtf8("Владельцы"), nullptr,
                                   nullptr, csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromUtf8(file.readLine());
    EXPECT_TRUE(header.contains(QString::fromUtf8("Отчество"))) << header.toStdString();
    EXPECT_FALSE(header.contains(QString::fromUtf8("Фото;"))) << header.toStdString();
}

} // namespace
