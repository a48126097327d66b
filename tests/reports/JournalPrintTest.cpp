// The report generator's journal printed as the operator prints it: Ctrl+P,
// the column dialog, the question about a grid wider than the page, and the
// preview of the printed pages.
#include "ReportsWindowFixture.h"

#include "PdfText.h"
#include "ReportPreviewWatch.h"
#include "Shots.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TFRT.h"
#include "TTT.h"
#include "TestPictures.h"
#include "ToolBarOverflow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QWidget *shownTopLevel(const char *objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

// Answers the windows of a print in turn as the operator does: OK in the
// column dialog, a button of the width question, and in the preview, once
// it holds the whole report, saves its pages as a PDF and as page images
// and closes it.
struct PrintOperator
{
    const char *widthAnswer;
    QString pdf, png;
    bool asked = false, saved = false;
    QTimer timer;

    PrintOperator(const char *answer, const QString &folder)
        : widthAnswer(answer), pdf(folder + QStringLiteral("/journal.pdf")), png(folder + QStringLiteral("/journal.png"))
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { step(); });
        timer.start(20);
    }

    void step()
    {
        if (QWidget *columns = shownTopLevel("FormTableCols")) {
            for (QPushButton *button : columns->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("&OK"))
                    button->click();
        } else if (QWidget *question = shownTopLevel("GridWidthQuestion")) {
            if (auto *button = question->findChild<QPushButton *>(QLatin1String(widthAnswer))) {
                asked = true;
                SaveShot(*question, QStringLiteral("JournalPrintQuestion"));
                button->click();
            }
        } else if (QWidget *preview = CompleteReportPreview()) {
            bool pdfSaved = false, pngSaved = false;
            QMetaObject::invokeMethod(preview, "exportTo", Q_RETURN_ARG(bool, pdfSaved), Q_ARG(QString, pdf));
            QMetaObject::invokeMethod(preview, "exportTo", Q_RETURN_ARG(bool, pngSaved), Q_ARG(QString, png));
            saved = pdfSaved && pngSaved;
            QMetaObject::invokeMethod(preview, "reject");
            timer.stop();
        }
    }
};

class JournalPrint : public ::testing::Test
{
protected:
    JournalPrint()
    {
        f.startSeeded();
        // Иванов's rows (hours 8 and 10) show his photograph.
        f.db.run({QStringLiteral("UPDATE CARDS SET PHOTO = x'%1', DPHOTO = '2026-03-01 10:00:00' WHERE ID = 101")
                      .arg(QString::fromLatin1(SolidJpeg({60, 80}, Qt::red).toHex()))});
        ShowAtWidth(*f.form);
        f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
        f.form->ActionRunExecute();
        focusJournal();
    }

    // The journal is the tools' current grid once it has the focus.
    void focusJournal()
    {
        f.form->activateWindow();
        f.form->DBGridEvents->setFocus();
        QApplication::processEvents();
    }

    // The captions of the journal's shown columns that the text lacks.
    QStringList missingCaptions(const QString &text) const
    {
        QStringList missing;
        for (const TColumnEh *column : f.form->DBGridEvents->columns())
            if (column->isVisible() && !text.contains(column->titleCaption()))
                missing << column->titleCaption();
        return missing;
    }

    // Ctrl+P in the journal, answered by the operator; the text of the printed pages.
    QString print(PrintOperator &op)
    {
        f.form->TT->ActionTablePrint->trigger();
        EXPECT_TRUE(op.saved) << "the preview was saved";
        return op.saved ? PdfText(op.pdf) : QString();
    }

    ReportsWindowFixture f;
    QTemporaryDir out;
};

TEST_F(JournalPrint, FittedToThePageTheJournalPrintsEveryShownColumnAndThePhotographsOnOnePage)
{
    TColumnEh *photo = f.form->DBGridEvents->columnByField(QStringLiteral("PHOTO"));
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->isVisible()) << "the photo column is shown";

    PrintOperator op("ButtonFitToPage", out.path());
    const QString text = print(op);
    EXPECT_TRUE(op.asked) << "the journal is wider than the page";
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << text.toStdString();
    EXPECT_EQ(missingCaptions(text), QStringList()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 1 из 1")));
    const QImage page(op.png);
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) {
        page.save(QDir(folder).filePath(QStringLiteral("JournalPrintFitted.png")));
        QFile::remove(QDir(folder).filePath(QStringLiteral("JournalPrintFitted.pdf")));
        QFile::copy(op.pdf, QDir(folder).filePath(QStringLiteral("JournalPrintFitted.pdf")));
    }
    // Two rows of Иванов, each with his photograph.
    EXPECT_GT(RedPixels(page), 2 * 400);
}

TEST_F(JournalPrint, SplitOverPagesTheColumnsThatDoNotFitFollowOnTheNextPage)
{
    PrintOperator op("ButtonSplitOverPages", out.path());
    const QString text = print(op);
    EXPECT_TRUE(op.asked);
    EXPECT_GE(text.count(QLatin1Char('\f')), 2) << text.toStdString();
    EXPECT_EQ(missingCaptions(text), QStringList()) << "every shown column on one page or another";
    EXPECT_FALSE(missingCaptions(text.section(QLatin1Char('\f'), 0, 0)).isEmpty()) << "the first page holds only some";
    const QImage second(out.filePath(QStringLiteral("journal_2.png")));
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) {
        QImage(op.png).save(QDir(folder).filePath(QStringLiteral("JournalPrintSplit1.png")));
        second.save(QDir(folder).filePath(QStringLiteral("JournalPrintSplit2.png")));
    }
    EXPECT_GT(RedPixels(QImage(op.png)) + RedPixels(second), 2 * 400) << "the photographs are on one of the pages";
}

TEST_F(JournalPrint, CancellingTheQuestionPrintsNothingAndTheJournalGoesOn)
{
    {
        PrintOperator op("ButtonCancel", out.path());
        f.form->TT->ActionTablePrint->trigger();
        EXPECT_TRUE(op.asked);
        EXPECT_FALSE(op.saved) << "no preview opened";
    }
    EXPECT_EQ(f.shownHours(), (QList<int>{32, 13, 12, 11, 10, 9, 8}));
    EXPECT_TRUE(f.form->TT->ActionShowReport->isEnabled()) << "no print is taken to be running";
    // Back in the journal (the offscreen platform gives the window no
    // activation back), the next print runs as the first would have.
    focusJournal();
    PrintOperator again("ButtonFitToPage", out.path());
    EXPECT_EQ(missingCaptions(print(again)), QStringList());
}

} // namespace
