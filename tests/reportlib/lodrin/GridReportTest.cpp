// The report tools of a client program and the real report library together:
// the report of a grid shows what the grid shows.
#include "AppState.h"
#include "FTable.h"
#include "PdfText.h"
#include "PrivateSettings.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TFRT.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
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
    QString reportText()
    {
        const QString pdf = out.filePath(QStringLiteral("grid.pdf"));
        bool saved = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("ReportPreview") && widget->isVisible()) {
                    QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, saved), Q_ARG(QString, pdf));
                    QMetaObject::invokeMethod(widget, "reject");
                    watcher.stop();
                }
        });
        watcher.start(20);
        TFRT tools(nullptr, libraries.path());
        EXPECT_TRUE(tools.ShowReport("Software\\Gardix\\Test\\FRT", &grid, QString::fromUtf8("Владельцы"), nullptr));
        return saved ? PdfText(pdf) : QString();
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

} // namespace
