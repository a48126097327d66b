#include "TFRT.h"

#include "AppState.h"
#include "FTable.h"
#include "SheetFiles.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "Win1251.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two card owners; the grid shows ID, surname and creation date, current on the second.
class TFRTTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    // The order counts: filter and index are set before the table opens, and the columns exist
    // before titles are given and the chosen ones are picked.
    TFRTTest()
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                QString::fromUtf8("insert into CARDS (ID, NAME1, DCREATE) values (1, 'Иванов', '2024-03-15 00:00')"),
                QString::fromUtf8("insert into CARDS (ID, NAME1, DCREATE) values (2, 'Петров', '2023-11-02 00:00')")});
        cards.setDatabase(&db.db());
        cards.setTransaction(&read);
        cards.setTableName("CARDS");
        cards.setIndexFieldNames("ID");
        cards.setFilter("ID > 0"); // the schema's empty row 0 stays out
        cards.setFiltered(true);
        cards.open();
        // The grid's own text of the date differs from the date the files get.
        cards.fieldByName("DCREATE")->setDisplayFormat("yyyy-MM-dd");
        grid.setDataSource(&cards);
        for (const char *field : {"ID", "NAME1", "DCREATE"})
            grid.addColumn(field);
        grid.columnByField("NAME1")->setTitleCaption(QString::fromUtf8("Фамилия"));
        grid.columnByField("DCREATE")->setTitleCaption(QString::fromUtf8("Создан"));
        // Pointers to the grid's own columns, with ID left out on purpose so that the tests can
        // see an unlisted column dropped.
        chosen = {grid.columnByField("NAME1"), grid.columnByField("DCREATE")};
        // Stands on ID 2, so a walk that forgets to go back to the user's row is noticed.
        cards.last();
        ChangeProgramState({.busyWait = true}); // as the table tools hold it during a report
    }
    // A folder holding only the named libraries (links to the built ones).
    QString folderWith(const QStringList &libraries)
    {
        // Links keep the libraries' file names, which is what the tools look for. Links from an
        // earlier call stay in the folder, so this only ever adds.
        for (const QString &library : libraries)
            QFile::link(library, libraries_.filePath(QFileInfo(library).fileName()));
        return libraries_.path();
    }

    // Members are destroyed from the bottom up: the grid goes before its table, and the table
    // before the transaction and database it reads through.
    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable cards;
    TDBGridEh grid;
    QList<TColumnEh *> chosen;
    QTemporaryDir out;
    QTemporaryDir libraries_;
};

// Returns an empty text when the function cannot be found. Otherwise it is the whole log decoded
// from Windows-1251, not just the latest report's part.
QString probeLog()
{
    QLibrary probe(QStringLiteral(LODRIN_PROBE));
    using Log = const char *(*)();
    const auto log = reinterpret_cast<Log>(probe.resolve("ProbeLog"));
    return log ? fromWin1251(QByteArray(log())) : QString();
}

TEST_F(TFRTTest, ExportToCsvHoldsTheChosenColumnsWithDatesAsDates)
{
    TFRT tools(nullptr, folderWith({ZENTOR_LIBRARY}));
    ASSERT_TRUE(tools.hasExport()) << tools.exportProblem().toStdString();
    const QString file = out.filePath("owners.csv");
    // No argument names the format; next to the title, only the file name's extension differs from
    // the XLSX call.
    ASSERT_TRUE(tools.ExportReport("key", &grid, QString::fromUtf8("Владельцы"), nullptr, &chosen, file));
    const std::vector<QStringList> rows = readCsv(file);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], QStringList({QString::fromUtf8("Фамилия"), QString::fromUtf8("Создан")}));
    // The grid itself shows 2024-03-15, so this proves that the file's date is not taken from the
    // grid's display text.
    EXPECT_EQ(rows[1], QStringList({QString::fromUtf8("Иванов"), "15.03.2024"}));
    EXPECT_EQ(rows[2], QStringList({QString::fromUtf8("Петров"), "02.11.2023"}));
    EXPECT_EQ(cards.fieldValue("ID").toInt(), 2) << "the grid's row is kept";
}

TEST_F(TFRTTest, ExportToXlsxWritesDatesAsDateCells)
{
    TFRT tools(nullptr, folderWith({ZENTOR_LIBRARY}));
    const QString file = out.filePath("owners.xlsx");
    ASSERT_TRUE(tools.ExportReport("key", &grid, "Owners", nullptr, &chosen, file));
    const XlsxSheet sheet = readXlsx(file);
    QStringList captions;
    // Text may be stored as shared or as inline strings; both are accepted.
    for (const auto &[reference, cell] : sheet.cells)
        if (cell.type == "s" || cell.type == "inlineStr")
            captions << cell.value;
    EXPECT_FALSE(captions.contains("ID")) << "a column outside the list is left out";
    bool foundDate = false;
    // A date cell is a plain number without a type, made a date by its format alone. The type
    // check keeps out a text cell that happens to read 45366.
    for (const auto &[reference, cell] : sheet.cells)
        if (cell.type.isEmpty() && cell.value == "45366") {
            foundDate = true;
            EXPECT_TRUE(cell.format.contains("yy")) << cell.format.toStdString();
        }
    // Without the flag the loop would pass silently when no cell matched.
    EXPECT_TRUE(foundDate) << "15.03.2024 is day 45366 of the spreadsheet";
}

TEST_F(TFRTTest, EscDuringAnExportStopsItAndWritesNoFile)
{
    TFRT tools(nullptr, folderWith({ZENTOR_LIBRARY}));
    // Has to come after the fixture, whose constructor switched the flag on.
    ChangeProgramState({.busyWait = false}); // the operator pressed Esc
    const QString file = out.filePath("owners.csv");
    EXPECT_FALSE(tools.ExportReport("key", &grid, "Owners", nullptr, &chosen, file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TFRTTest, MissingLibrariesDisableTheirFeaturesAndSayWhy)
{
    TFRT tools(nullptr, folderWith({}));
    EXPECT_FALSE(tools.hasReports());
    EXPECT_FALSE(tools.hasExport());
    // The message has to name the missing file, so the operator can tell which one to supply.
    EXPECT_TRUE(tools.reportProblem().contains(TFRT::LodrinFile)) << tools.reportProblem().toStdString();
    EXPECT_TRUE(tools.exportProblem().contains(TFRT::ZentorFile)) << tools.exportProblem().toStdString();
    EXPECT_FALSE(tools.ShowReport("key", &grid, "Owners", nullptr, &chosen));
    EXPECT_FALSE(tools.ShowLodrin("key", "Owners", "/x/owners.fr3", nullptr));
    EXPECT_FALSE(tools.ExportReport("key", &grid, "Owners", nullptr, &chosen, out.filePath("o.csv")));
    // Without the library both the name and the hint fall back to the title that was passed in.
    EXPECT_EQ(tools.GetLodrinName("key", QString::fromUtf8("Отчёт"), "/x/a.fr3"), QString::fromUtf8("Отчёт"));
    EXPECT_EQ(tools.GetLodrinHint("key", "Title", "/x/a.fr3"), "Title");
}

TEST_F(TFRTTest, ReportLibraryWalksTheGridAndGetsTheAnswers)
{
    TFRT tools(nullptr, folderWith({LODRIN_PROBE}));
    ASSERT_TRUE(tools.hasReports()) << tools.reportProblem().toStdString();
    EXPECT_FALSE(tools.hasExport()) << "the report library alone does not export";
    EXPECT_FALSE(tools.ExportReport("key", &grid, "Owners", nullptr, &chosen, out.filePath("o.csv")));
    ASSERT_TRUE(tools.ShowReport("key", &grid, QString::fromUtf8("Владельцы"), nullptr, &chosen));
    const QStringList log = probeLog().split('\n');
    // Compares whole lines, so "M 0" is not satisfied by a longer line that starts the same.
    auto has = [&](const QString &line) { return log.contains(line); };
    EXPECT_TRUE(has(QString::fromUtf8("show Владельцы file (none)")));
    EXPECT_TRUE(has("- 0")) << "the busy flag is on: go on";
    EXPECT_TRUE(has("D " + db.path()));
    EXPECT_TRUE(has("M 0")) << "no master";
    EXPECT_TRUE(has("R 2"));
    // 0 marks a column to skip, while -1 for C3 marks the end of the columns.
    EXPECT_TRUE(has("C0 0")) << "ID is not among the chosen columns";
    EXPECT_TRUE(has(QString::fromUtf8("C1 Фамилия")));
    EXPECT_TRUE(has(QString::fromUtf8("C2 Создан")));
    EXPECT_TRUE(has("C3 -1"));
    // A column outside the list gives no value either.
    EXPECT_TRUE(has("V0 0"));
    EXPECT_TRUE(has(QString::fromUtf8("V1 text Иванов")));
    EXPECT_TRUE(has("V2 date 45366.000000"));
    EXPECT_EQ(log.filter("row c 0 s 0").size(), 2) << "a grid without the cell-params event gives no looks";
    EXPECT_TRUE(has("x 0")) << "an unknown letter answers 0 while the program runs";
    const QString parameters = log.filter(QRegularExpression("^P ")).value(0);
    EXPECT_TRUE(parameters.contains("user_name=")) << parameters.toStdString();
    EXPECT_FALSE(parameters.contains("password", Qt::CaseInsensitive)) << "the password is never handed out";
    // Every text contains an empty one, so with an empty password the check would always fail; a
    // character not expected in the parameters takes its place.
    EXPECT_FALSE(parameters.contains(db.params().password.isEmpty() ? "\x01" : db.params().password));
    // The parameters span several log lines, and this one must begin with a handle other than 0.
    EXPECT_EQ(log.filter(QRegularExpression("^attachment=[1-9]")).size(), 1) << "the host lends its open attachment";
    EXPECT_EQ(cards.fieldValue("ID").toInt(), 2) << "the grid's row is kept";
    EXPECT_EQ(tools.GetLodrinName("key", QString::fromUtf8("Табель"), "/x/t.fr3"), QString::fromUtf8("Name of Табель"));
}

// Row looks come from the grid's cell-params event for each row in turn;
// a background in the font's colour counts as none.
TEST_F(TFRTTest, RowColourAndStyleComeFromTheCellParamsEvent)
{
    grid.setFontColor(Qt::black);
    grid.onGetCellParams = [](TDBGridEh &, TCellParams &row) {
        // Goes by the row passed in, so the looks come out right only if the event runs anew for
        // each row.
        if (row.value("ID").toInt() == 1) {
            row.background = Qt::black;
            row.font.setUnderline(true);
        } else {
            row.background = QColor(0x10, 0x20, 0x30);
            row.font.setBold(true);
            row.font.setItalic(true);
            row.font.setStrikeOut(true);
        }
    };
    TFRT tools(nullptr, folderWith({LODRIN_PROBE}));
    ASSERT_TRUE(tools.ShowReport("key", &grid, "Owners", nullptr));
    const QStringList rows = probeLog().split('\n').filter(QRegularExpression("^row "));
    // The first row's background equals the black font, so it counts as none and leaves only
    // underline, 4. In the second, bold, italic and strike-out make 1 + 2 + 8 = 11, and the colour
    // has blue in the high byte: 0x302010, or 3153936.
    EXPECT_EQ(rows, QStringList({"row c 0 s 4", QStringLiteral("row c %1 s 11").arg(0x302010)}));
}

TEST_F(TFRTTest, MasterTextComesFromTheGridOfTheMaster)
{
    // The key belongs to card 2, the row the master table stands on.
    db.run({"insert into KEYS (ID, K, NAME) values (11, 1001, 'A')", "insert into CKEYS (PKEY, PCARD) values (11, 2)"});
    TFTable keys;
    keys.setDatabase(&db.db());
    keys.setTransaction(&read);
    keys.setTableName("CKEYS");
    keys.setIndexFieldNames("PCARD");
    // PCARD of the keys follows ID of the cards, which makes the card table the master the report
    // has to describe.
    keys.setMasterFields("ID");
    keys.setMasterSource(&cards);
    keys.open();
    // Both grids sit on one form, where the master's grid can be found from the detail's. The form
    // is declared before keyGrid, so that child is gone before its parent is destroyed.
    QWidget form;
    grid.setParent(&form);
    TDBGridEh keyGrid(&form);
    keyGrid.setDataSource(&keys);
    keyGrid.addColumn("PKEY");
    TFRT tools(nullptr, folderWith({LODRIN_PROBE}));
    ASSERT_TRUE(tools.ShowReport("key", &keyGrid, "Keys", nullptr));
    const QString log = probeLog();
    // The grid is a member of the fixture; left as a child, it would be deleted by the form and
    // then destroyed a second time.
    grid.setParent(nullptr);
    // Lines are named by field, NAME1 and not the title Фамилия, while the date follows the
    // display format. The last line break is the log's own.
    EXPECT_TRUE(log.contains(QString::fromUtf8("M ID: 2\r\nNAME1: Петров\r\nDCREATE: 2023-11-02\n")))
        << log.toStdString();
}

} // namespace
