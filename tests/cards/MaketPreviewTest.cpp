// The layout designer's preview through the real report library: the
// current layout, as designed, saved from the preview as a PDF.
#include "CardsWindowFixture.h"
#include "FormCardKeys.h"
#include "RecordedQuestions.h"

#include "DMTables.h"
#include "DataRec.h"
#include "FBStatement.h"
#include "MaketDesigner.h"
#include "PdfText.h"
#include "ReportPreviewWatch.h"
#include "TFRT.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The preview takes over inside trigger(), so the test cannot act on it from the next line. A
// timer started beforehand finds the finished preview, saves it and closes it, and the checks run
// once trigger() has come back.
TEST(MaketPreview, TheDesignersPreviewShowsTheLayoutAndSavesItAsPdf)
{
    // LODRIN_LIBRARY names a file, and path() leaves its folder. The setting outlives this test's
    // locals, so it is put back to empty by hand below.
    TFRT::SetInstanceFolder(QFileInfo(QStringLiteral(LODRIN_LIBRARY)).path());
    CardsWindowFixture f;
    RecordedQuestions questions;
    f.db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (1, 'Пропуск', 86, 54)"});
    f.addLayoutObject(1, 1, QStringLiteral("ПОСТОЯННЫЙ ПРОПУСК"), 76, 10);
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_MAKETS", "RIGHT_MAKETS_EDIT"}));
    f.form->ActionPagesExecute(f.form->ActionMakets);
    TMaketDesigner *designer = f.form->MaketDesigner;
    designer->show();
    // The table must stand on layout 1 before the canvas is rebuilt, because the preview is of the
    // current layout.
    ASSERT_TRUE(f.form->Tables().TableMakets->locate(QStringLiteral("ID"), 1));
    designer->RebuildCanvas();

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("layout.pdf"));
    bool saved = false;
    QString title;
    QTimer watcher;
    // Fires every 20 ms and does nothing until CompleteReportPreview() returns a widget. The
    // lambda holds the test's locals by reference, which is sound because the watcher dies before
    // them.
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        if (QWidget *widget = CompleteReportPreview()) {
            title = widget->windowTitle();
            // The methods are called by name through a plain QWidget. If exportTo were renamed or
            // changed its signature, the call would fail at run time and saved would stay false,
            // which the ASSERT below catches.
            QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, saved), Q_ARG(QString, pdf));
            QMetaObject::invokeMethod(widget, "reject");
            watcher.stop();
        }
    });
    watcher.start(20);
    designer->ActionPreview->trigger();
    // Reset before the checks, since a failed ASSERT leaves the test at once and would skip it.
    TFRT::SetInstanceFolder(QString());

    ASSERT_TRUE(saved) << "the preview was shown and saved";
    EXPECT_TRUE(title.contains(QStringLiteral("Просмотр макета"))) << title.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("ПОСТОЯННЫЙ ПРОПУСК"))) << text.toStdString();
    EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
}

// The key editor's preview of the issued key's layout through the real
// report library: the preview shows the layout filled with the owner.
TEST(MaketPreview, TheKeyEditorPreviewsTheIssuedKeysLayoutWithItsOwner)
{
    TFRT::SetInstanceFolder(QFileInfo(QStringLiteral(LODRIN_LIBRARY)).path());
    CardsWindowFixture f;
    RecordedQuestions questions;
    f.seedSite();
    f.db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (1, 'Пропуск', 86, 54)", "UPDATE CKEYS SET PMAKET=1 WHERE PKEY=201"});
    // The text here is a column name, so the PDF must show the owner's own name in its place,
    // where the test above expects its text back word for word.
    f.addLayoutObject(1, 2, QStringLiteral("NAME1"), 76, 10);
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS_OWNERS", "RIGHT_CARDKEYS", "RIGHT_MAKETS"}));
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("ID"), 101));
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCardKeys, QStringLiteral("PKEY"), 201));
    TFormCardKeys keys(*f.form, TFormCardKeys::kmChange);
    keys.show();

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("key.pdf"));
    bool saved = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        if (QWidget *widget = CompleteReportPreview()) {
            // Stopped first, because SaveShot runs the event loop when pictures are wanted, and
            // another tick there would enter this handler again and export twice.
            watcher.stop();
            widget->resize(900, 600);
            SaveShot(keys, QStringLiteral("KeyEditorWithPreviewOpen"));
            SaveShot(*widget, QStringLiteral("KeyEditorLayoutPreview"));
            QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, saved), Q_ARG(QString, pdf));
            QMetaObject::invokeMethod(widget, "reject");
        }
    });
    watcher.start(20);
    keys.ActionPreviewMaket->trigger();
    TFRT::SetInstanceFolder(QString());

    ASSERT_TRUE(saved) << "the preview was shown";
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Иванов"))) << PdfText(pdf).toStdString();
    EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
}

} // namespace
