// ExportReport end to end: the library is loaded by file name, a fake host
// answers from an in-memory table, and the written files are read back.
#include "SheetFiles.h"
#include "ZentorHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// A staff list as a card file's grid shows it; column 5 is a photo blob,
// which the host never hands over.
FakeHost staffHost()
{
    // Each row needs one value per column, seven here, because the host picks a value by its
    // column index. The second row has no note and the third no birth date, so a null is met both
    // at the end and in the middle of a line.
    FakeHost host;
    host.columns = {{"ФИО", 30}, {"Таб. №", 6},       {"Оклад", 10},     {"Дата рождения", 10},
                    {"Пришёл", 19}, {"Фото", 10, true}, {"Примечание", 20}};
    // The photo column holds a null in every row. It keeps the indexes aligned, so the note stays
    // at index 6.
    const FakeValue none = FakeValue::null();
    host.rows = {
        {FakeValue::string("Иванов Пётр Сергеевич"), FakeValue::integer(17), FakeValue::number(45000.5),
         FakeValue::date(oleDate(1985, 3, 5)), FakeValue::date(oleDate(2018, 3, 5, 9, 7, 3)), none,
         FakeValue::string("Охрана; пост №1")},
        {FakeValue::string("Сидорова Анна"), FakeValue::integer(2), FakeValue::number(38000),
         FakeValue::date(oleDate(1990, 12, 31)), FakeValue::date(oleDate(2018, 3, 5, 18, 0, 0)), none, none},
        {FakeValue::string("Ёлкин \"Старший\""), FakeValue::integer(305), FakeValue::number(0.25), none,
         FakeValue::date(oleDate(2018, 3, 6, 8, 0, 0)), none, FakeValue::string("первая строка\r\nвторая")},
    };
    return host;
}

// A missing cell leaves ok false, so the check fails and 0 comes back instead of a null pointer
// being followed. A cell whose text does not parse as a number fails the same way.
double numberOf(const XlsxCell *cell)
{
    bool ok = false;
    const double value = cell ? cell->value.toDouble(&ok) : 0;
    EXPECT_TRUE(ok) << "not a number cell";
    return value;
}

// Googletest builds a new fixture for each test, so each one starts with an empty folder of its
// own.
class ExportReportTest : public ::testing::Test
{
protected:
    // An empty name gives the folder itself, which the failure test uses to remove and recreate
    // it.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Hidden files are listed too, so a leftover whose name starts with a dot is noticed. Folders
    // are not listed.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // What a well-behaved export asks: never the database path or the
    // connection parameters with their password.
    static void expectNoDatabaseRequests(const FakeHost &host)
    {
        // The host appends each letter it is asked to this string, so one search covers the whole
        // run.
        EXPECT_EQ(host.asked.find_first_of("DPdp"), std::string::npos) << host.asked;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ExportReportTest, WorkbookHoldsTitleMasterBoldHeaderAndTypedCells)
{
    FakeHost host = staffHost();
    // The two master lines take rows 2 and 3 under the title, and the header is expected in row 5.
    host.master = "Отдел: Охрана\r\nЗона: Вход";
    const QString file = path("staff.xlsx");

    ASSERT_NE(runExport(host, "Сотрудники", file), 0);

    const XlsxSheet sheet = readXlsx(file);
    EXPECT_EQ(sheet.sheetName, "Сотрудники");
    EXPECT_EQ(sheet.title, "Сотрудники");
    ASSERT_TRUE(sheet.cell("A1"));
    EXPECT_EQ(sheet.cell("A1")->value, "Сотрудники");
    EXPECT_TRUE(sheet.cell("A1")->bold);
    EXPECT_EQ(sheet.cell("A2")->value, "Отдел: Охрана");
    EXPECT_EQ(sheet.cell("A3")->value, "Зона: Вход");

    // With the photo left out the later columns close up, so the note, grid column 6, lands in F
    // and G stays empty.
    const QStringList header = {"ФИО", "Таб. №", "Оклад", "Дата рождения", "Пришёл", "Примечание"};
    for (int c = 0; c < header.size(); ++c) {
        const XlsxCell *cell = sheet.cell(QChar(u'A' + c) + QStringLiteral("5"));
        ASSERT_TRUE(cell) << c;
        EXPECT_EQ(cell->value, header[c]);
        EXPECT_TRUE(cell->bold);
    }
    EXPECT_FALSE(sheet.cell("G5")) << "the blob column is left out";

    EXPECT_EQ(sheet.cell("A6")->value, "Иванов Пётр Сергеевич");
    EXPECT_FALSE(sheet.cell("A6")->bold);
    // A number cell carries no t attribute, which the reader gives as an empty type.
    EXPECT_EQ(sheet.cell("B6")->type, "");
    EXPECT_EQ(numberOf(sheet.cell("B6")), 17);
    EXPECT_EQ(numberOf(sheet.cell("C6")), 45000.5);
    EXPECT_EQ(numberOf(sheet.cell("D6")), oleDate(1985, 3, 5));
    EXPECT_EQ(sheet.cell("D6")->format, "dd.mm.yyyy");
    // The tolerance is in days, so 1e-9 is about 0.09 ms. The time 09:07:03 is 32823 / 86400 of a
    // day, which has no exact binary form, while the whole-day birth date above is compared
    // exactly.
    EXPECT_NEAR(numberOf(sheet.cell("E6")), oleDate(2018, 3, 5, 9, 7, 3), 1e-9);
    EXPECT_EQ(sheet.cell("E6")->format, "dd.mm.yyyy hh:mm:ss");
    EXPECT_EQ(sheet.cell("F6")->value, "Охрана; пост №1");
    EXPECT_FALSE(sheet.cell("F7")) << "a null stays an empty cell";
    EXPECT_FALSE(sheet.cell("D8"));
    EXPECT_EQ(sheet.cell("A8")->value, "Ёлкин \"Старший\"");
    // Just the text on both sides of the break is compared, so a kept CR LF passes as well as a
    // bare LF.
    EXPECT_TRUE(sheet.cell("F8")->value.startsWith("первая строка"));
    EXPECT_TRUE(sheet.cell("F8")->value.endsWith("\nвторая"));
    EXPECT_FALSE(sheet.cell("A9"));

    expectNoDatabaseRequests(host);
    // The set holds each column whose value was asked for. Index 5 is absent, so the photo was
    // never requested, not merely dropped after reading.
    EXPECT_EQ(host.valueColumns, (std::set<uint32_t>{0, 1, 2, 3, 4, 6}));
    ASSERT_FALSE(host.statusTexts.isEmpty());
    EXPECT_TRUE(host.statusTexts.back().contains(file));
    EXPECT_EQ(files(), QStringList{"staff.xlsx"}) << "no temporary file stays behind";
}

TEST_F(ExportReportTest, ColumnListKeepsOnlyItsColumnsInGridOrder)
{
    FakeHost xlsxHost = staffHost();
    // The set sorts itself to 0, 3, whatever order it is written in here. The host answers 0 for
    // the caption and width of the other columns.
    xlsxHost.columnList = std::set<uint32_t>{3, 0};
    ASSERT_NE(runExport(xlsxHost, "", path("list.xlsx")), 0);
    const XlsxSheet sheet = readXlsx(path("list.xlsx"));
    // An empty title still needs a sheet name, and this is the one the export falls back to.
    EXPECT_EQ(sheet.sheetName, "Лист1");
    EXPECT_EQ(sheet.cell("A1")->value, "ФИО") << "no title, no master: the header comes first";
    EXPECT_EQ(sheet.cell("B1")->value, "Дата рождения");
    EXPECT_FALSE(sheet.cell("C1"));
    EXPECT_EQ(sheet.cell("A2")->value, "Иванов Пётр Сергеевич");
    EXPECT_EQ(numberOf(sheet.cell("B2")), oleDate(1985, 3, 5));
    EXPECT_FALSE(sheet.cell("C2"));
    // The export must filter by column before it reads: values outside the list are not even
    // requested.
    EXPECT_EQ(xlsxHost.valueColumns, (std::set<uint32_t>{0, 3}));

    FakeHost csvHost = staffHost();
    csvHost.columnList = std::set<uint32_t>{3, 0};
    ASSERT_NE(runExport(csvHost, "Список", path("list.csv")), 0);
    const std::vector<QStringList> lines = readCsv(path("list.csv"));
    // The header and three rows make four lines, so the title passed above does not get into the
    // CSV file.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (QStringList{"ФИО", "Дата рождения"}));
    EXPECT_EQ(lines[1], (QStringList{"Иванов Пётр Сергеевич", "05.03.1985"}));
    EXPECT_EQ(lines[3], (QStringList{"Ёлкин \"Старший\"", ""}));
}

TEST_F(ExportReportTest, CsvIsUtf8WithBomSemicolonsAndRfc4180Quoting)
{
    FakeHost host = staffHost();
    host.master = "Отдел: Охрана";
    // The upper-case extension checks that the format is chosen without regard to case.
    const QString file = path("staff.CSV");

    ASSERT_NE(runExport(host, "Сотрудники", file), 0);

    bool bom = false;
    const std::vector<QStringList> lines = readCsv(file, &bom);
    EXPECT_TRUE(bom);
    ASSERT_EQ(lines.size(), 4u) << "header and rows only: no title or master lines";
    EXPECT_EQ(lines[0], (QStringList{"ФИО", "Таб. №", "Оклад", "Дата рождения", "Пришёл", "Примечание"}));
    // The decimal mark is a comma, which needs no quoting because the fields are split by
    // semicolons.
    EXPECT_EQ(lines[1], (QStringList{"Иванов Пётр Сергеевич", "17", "45000,5", "05.03.1985", "05.03.2018 09:07:03",
                                     "Охрана; пост №1"}));
    EXPECT_EQ(lines[2], (QStringList{"Сидорова Анна", "2", "38000", "31.12.1990", "05.03.2018 18:00:00", ""}));
    EXPECT_EQ(lines[3], (QStringList{"Ёлкин \"Старший\"", "305", "0,25", "", "06.03.2018 08:00:00",
                                     "первая строка\r\nвторая"}));

    // The parsed fields no longer show which of them were quoted, so the quoting itself is checked
    // on the raw text.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(raw.readAll());
    EXPECT_TRUE(text.contains("\"Ёлкин \"\"Старший\"\"\";305;")) << "quotes are doubled inside quotes";
    EXPECT_TRUE(text.contains(";\"Охрана; пост №1\"\r\n"));
    EXPECT_TRUE(text.contains("Сидорова Анна;2;38000;")) << "plain fields stay unquoted";
    expectNoDatabaseRequests(host);
}

// One value of each kind, as the workbook and the CSV file hold it.
struct ValueCase
{
    // Serves as the column's caption in the grid and as the trace text when a check fails.
    const char *name;
    FakeValue value;
    QString xlsxType;   // "n" for a number cell, "-" for no cell, else the cell's t attribute
    QString xlsxValue;  // text, or the number (compared as a number)
    QString xlsxFormat; // number format of the cell
    QString csvField;
};

// The order of the cases sets their columns: the first goes to A, the second to B. The test builds
// a reference from a single letter, so the list must stay within 26 entries.
std::vector<ValueCase> valueCases()
{
    const double morning = oleDate(2018, 3, 5, 9, 7, 3);
    // Excel keeps 15 significant digits, so the 18-digit integers are expected as text and
    // 999999999999999 as a number. Currency counts ten-thousandths: 12345678 is 1234.5678. The
    // duration 1.5 days plus 5 minutes is 36:05:00, with hours running past 24. 1899-01-01 lies
    // 363 days before day zero, and that negative date, like the negative duration, becomes text.
    // In CSV a text starting with =, + or - gets an apostrophe in front, unless it reads as a
    // number, as +7 does, or is a lone dash. Workbook texts stay unchanged.
    return {
        {"integer", FakeValue::integer(-42), "n", "-42", "", "-42"},
        {"int64 beyond 15 digits", FakeValue::int64(123456789012345678), "inlineStr", "123456789012345678", "",
         "123456789012345678"},
        {"negative int64 beyond 15 digits", FakeValue::int64(-123456789012345678), "inlineStr",
         "-123456789012345678", "", "-123456789012345678"},
        {"int64 within 15 digits", FakeValue::int64(999999999999999), "n", "999999999999999", "", "999999999999999"},
        {"double", FakeValue::number(3.75), "n", "3.75", "", "3,75"},
        {"currency", FakeValue::currency(12345678), "n", "1234.5678", "", "1234,5678"},
        {"boolean", FakeValue::boolean(true), "b", "1", "", "ИСТИНА"},
        {"date", FakeValue::date(oleDate(2000, 1, 1)), "n", QString::number(oleDate(2000, 1, 1)), "dd.mm.yyyy",
         "01.01.2000"},
        {"date and time", FakeValue::date(morning), "n", QString::number(morning, 'g', 17), "dd.mm.yyyy hh:mm:ss",
         "05.03.2018 09:07:03"},
        {"time of day", FakeValue::date((9 * 3600 + 30 * 60 + 15) / 86400.0), "n",
         QString::number((9 * 3600 + 30 * 60 + 15) / 86400.0, 'g', 17), "hh:mm:ss", "09:30:15"},
        {"date before 1900", FakeValue::date(oleDate(1899, 1, 1)), "inlineStr", "01.01.1899", "", "01.01.1899"},
        {"duration", FakeValue::duration(1.5 + 5 / 1440.0), "n", QString::number(1.5 + 5 / 1440.0, 'g', 17),
         "[h]:mm:ss", "36:05:00"},
        {"negative duration", FakeValue::duration(-0.5), "inlineStr", "-12:00:00", "", "-12:00:00"},
        {"not a number", FakeValue::number(std::nan("")), "inlineStr", "nan", "", "nan"},
        {"null", FakeValue::null(), "-", "", "", ""},
        {"empty", FakeValue::ofType(varEmpty), "-", "", "", ""},
        {"formula-like text", FakeValue::string("=HYPERLINK(\"http://x\")"), "inlineStr", "=HYPERLINK(\"http://x\")",
         "", "'=HYPERLINK(\"http://x\")"},
        {"phone number text", FakeValue::string("+7 900 123-45-67"), "inlineStr", "+7 900 123-45-67", "",
         "'+7 900 123-45-67"},
        {"lone dash", FakeValue::string("-"), "inlineStr", "-", "", "-"},
        {"negative number as text", FakeValue::string("-1234,56"), "inlineStr", "-1234,56", "", "-1234,56"},
        {"signed integer as text", FakeValue::string("+7"), "inlineStr", "+7", "", "+7"},
        {"formula behind a sign", FakeValue::string("-2+3+cmd|' /C calc'!A0"), "inlineStr", "-2+3+cmd|' /C calc'!A0",
         "", "'-2+3+cmd|' /C calc'!A0"},
        {"number behind a blank", FakeValue::string("- 7"), "inlineStr", "- 7", "", "'- 7"},
    };
}

TEST_F(ExportReportTest, ValuesKeepTheirTypesInBothFormats)
{
    const std::vector<ValueCase> cases = valueCases();
    FakeHost host;
    // One row holds all the cases side by side. The loop adds a column and its value together, so
    // the two lists keep the same length.
    host.rows.emplace_back();
    for (const ValueCase &c : cases) {
        host.columns.push_back({c.name, 10});
        host.rows[0].push_back(c.value);
    }
    ASSERT_NE(runExport(host, "", path("values.xlsx")), 0);
    // The copy also carries what the first run left in the host, including its row counter, which
    // the host sets back to 0 when asked 'F'.
    FakeHost csvHost = host;
    ASSERT_NE(runExport(csvHost, "", path("values.csv")), 0);

    const XlsxSheet sheet = readXlsx(path("values.xlsx"));
    const std::vector<QStringList> lines = readCsv(path("values.csv"));
    ASSERT_EQ(lines.size(), 2u);
    // This must stop the test on a mismatch, as the loop indexes the fields by case number.
    ASSERT_EQ(lines[1].size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const ValueCase &c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines[1][i], c.csvField);
        // Without a title or master the header is in row 1, so the values are in row 2.
        const XlsxCell *cell = sheet.cell(QChar(u'A' + int(i)) + QStringLiteral("2"));
        if (c.xlsxType == "-") {
            EXPECT_FALSE(cell);
            continue;
        }
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->format, c.xlsxFormat);
        if (c.xlsxType == "n") {
            EXPECT_EQ(cell->type, "");
            // Both sides are compared as numbers, so the way the digits are written in the file
            // does not matter.
            EXPECT_NEAR(numberOf(cell), c.xlsxValue.toDouble(), 1e-9);
        } else {
            EXPECT_EQ(cell->type, c.xlsxType);
            EXPECT_EQ(cell->value, c.xlsxValue);
        }
    }
}

TEST_F(ExportReportTest, EmptyGridGivesTheHeaderAlone)
{
    FakeHost host = staffHost();
    host.rows.clear();
    ASSERT_NE(runExport(host, "", path("empty.xlsx")), 0);
    const XlsxSheet sheet = readXlsx(path("empty.xlsx"));
    EXPECT_EQ(sheet.cell("A1")->value, "ФИО");
    EXPECT_FALSE(sheet.cell("A2"));
    // With no rows the host reports the end at once, and the export must not ask for a value
    // before checking that.
    EXPECT_TRUE(host.valueColumns.empty());
}

TEST_F(ExportReportTest, ProgressGoesToTheHostsStatusLine)
{
    FakeHost host;
    host.columns = {{"№", 5}};
    // 250 is not a multiple of the reporting step of 100, so the last 50 rows bring no progress
    // line of their own.
    for (int i = 0; i < 250; ++i)
        host.rows.push_back({FakeValue::integer(i)});

    ASSERT_NE(runExport(host, "Журнал", path("journal.csv")), 0);

    EXPECT_EQ(readCsv(path("journal.csv")).size(), 251u);
    // Two progress lines come at 100 and 200, then one closing line, whose text is not compared
    // here.
    ASSERT_EQ(host.statusTexts.size(), 3);
    EXPECT_EQ(host.statusTexts[0], "Экспорт: 100 из 250");
    EXPECT_EQ(host.statusTexts[1], "Экспорт: 200 из 250");
}

// A failed or cancelled export answers 0 and leaves the folder as it was:
// no half-written file, no temporary file, an older file of that name intact.
struct FailureCase
{
    const char *name;
    // Relative to the test's folder; it may name a subfolder that does not exist.
    QString file;
    // Changes the staff host before the run. It does nothing where the file name itself is the
    // reason to fail.
    std::function<void(FakeHost &)> fault;
};

TEST_F(ExportReportTest, FailuresAnswerZeroAndLeaveNoFileBehind)
{
    // Rows count from 0, so a fault at row 1 or 2 strikes after at least one full row was read. An
    // empty column list differs from no list: it hides all columns, while no list shows all but
    // blobs.
    const std::vector<FailureCase> cases = {
        {"host raises mid-way (workbook)", "grid.xlsx", [](FakeHost &h) { h.throwAtRow = 1; }},
        {"host raises mid-way (CSV)", "grid.csv", [](FakeHost &h) { h.throwAtRow = 2; }},
        {"program ending while moving", "grid.csv", [](FakeHost &h) { h.endingAtRow = 2; }},
        {"Esc pressed", "grid.xlsx", [](FakeHost &h) { h.escapeAtRow = 1; }},
        {"value of an unknown type", "grid.xlsx", [](FakeHost &h) { h.rows[1][2] = FakeValue::ofType(8); }},
        {"no columns to export", "grid.xlsx", [](FakeHost &h) { h.columnList = std::set<uint32_t>{}; }},
        {"unknown file type", "grid.doc", [](FakeHost &) {}},
        {"missing folder", "missing/grid.xlsx", [](FakeHost &) {}},
    };
    for (const FailureCase &c : cases) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (older ? ", over an older file" : ""));
            // The cases share one fixture, so the folder is emptied before each round and nothing
            // carries over to the next listing.
            QDir(path({})).removeRecursively();
            QDir().mkpath(path({}));
            // The case with a subfolder gets no older file, since creating one would need the very
            // folder that has to be missing.
            if (older && !c.file.contains('/')) {
                QFile previous(path(c.file));
                ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
                previous.write("older export");
            }
            // The listing is empty, or holds just the older file, and must be the same after the
            // failed run.
            const QStringList before = files();
            FakeHost host = staffHost();
            c.fault(host);

            EXPECT_EQ(runExport(host, "Сотрудники", path(c.file)), 0);

            EXPECT_EQ(files(), before);
            QFile previous(path(c.file));
            // Equal listings prove that the older file is still there; reading it proves that its
            // content was not replaced.
            if (older && previous.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(previous.readAll(), "older export");
            }
            EXPECT_FALSE(QDir(path("missing")).exists());
        }
    }
}

TEST_F(ExportReportTest, OwnFailuresAreExplainedInTheStatusLine)
{
    FakeHost host = staffHost();
    // The bad value sits in the first row, before any progress line is due, so the explanation is
    // the single status text.
    host.rows[0][1] = FakeValue::ofType(8);
    EXPECT_EQ(runExport(host, "", path("grid.xlsx")), 0);
    ASSERT_EQ(host.statusTexts.size(), 1);
    EXPECT_TRUE(host.statusTexts[0].contains("неизвестного типа 8")) << host.statusTexts[0].toStdString();

    FakeHost wrongType = staffHost();
    EXPECT_EQ(runExport(wrongType, "", path("grid.pdf")), 0);
    ASSERT_EQ(wrongType.statusTexts.size(), 1);
    EXPECT_TRUE(wrongType.statusTexts[0].contains(".xlsx"));
}

// Without a file name the workbook goes to the documents folder under a name
// made from the title, and never replaces a file that is there.
TEST_F(ExportReportTest, WithoutFileNameWritesIntoDocumentsUnderTheTitle)
{
    // On Linux Qt finds the documents folder through these two variables. Pointing both into the
    // test's folder keeps the export out of the real one, and with no user settings there the
    // folder is Documents under HOME.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(path("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("home/.config")));
    const QString documents = path("home/Documents");

    FakeHost first = staffHost();
    // The empty braces make a null file name, which the harness passes on as a null pointer. The
    // same title is exported twice, so the second run meets the first one's file and must take the
    // name ending in (2).
    const int32_t firstResult = runExport(first, "Карты: выданные/сданные?", {});
    FakeHost second = staffHost();
    const int32_t secondResult = runExport(second, "Карты: выданные/сданные?", {});
    FakeHost escaping = staffHost();
    // Slashes become underscores and the leading dots go, so the title gives _.._секрет.xlsx
    // inside the documents folder and does not climb out of it.
    const int32_t escapingResult = runExport(escaping, "../../секрет", {});
    FakeHost untitled = staffHost();
    // Nothing usable is left of this title once blanks and dots are gone, so the default name is
    // expected.
    const int32_t untitledResult = runExport(untitled, " .. ", {});

    qputenv("HOME", home);
    // A null value means the variable was not set, so it is removed again instead of being left
    // empty.
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);

    EXPECT_NE(firstResult, 0);
    EXPECT_NE(secondResult, 0);
    EXPECT_NE(escapingResult, 0);
    EXPECT_NE(untitledResult, 0);
    QStringList written = QDir(documents).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, (QStringList{"_.._секрет.xlsx", "Карты_ выданные_сданные_ (2).xlsx",
                                    "Карты_ выданные_сданные_.xlsx", "Экспорт.xlsx"}));
    EXPECT_TRUE(first.statusTexts.back().contains(documents + "/Карты_ выданные_сданные_.xlsx"));
    // The replaced characters concern the file name alone: the title cell keeps the colon, slash
    // and question mark.
    EXPECT_EQ(readXlsx(documents + "/Карты_ выданные_сданные_ (2).xlsx").cell("A1")->value,
              "Карты: выданные/сданные?");
}

} // namespace
