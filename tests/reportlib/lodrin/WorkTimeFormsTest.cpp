// The time sheet, the work-time statement and the card layout from a small
// fixture of the card file's work-time tables and layout objects.
#include "CommonPlaces.h"
#include "CommonTime.h"
#include "FormsTestHost.h"
#include "PdfText.h"
#include "ReportBarcode.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "SheetFiles.h"
#include "TFormRepMaket.h"
#include "TFormRepWorkTab.h"
#include "TFormRepWorkVed.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The default month is March 2026, the fixture's period, so day(2) is 2 March and day(30, 4) is 30
// April.
int day(int d, int month = 3)
{
    return GetDayNumber(QDate(2026, month, d));
}

// The tables hold times as fractions of a day: 9 hours are 9 / 24 = 0.375.
double hours(double h)
{
    return h / 24;
}

// Each row is a plain array matched to the fields by position alone, so its values must stand in
// exactly the order of the field list passed with it.
QByteArray packet(const QStringList &fields, const QList<QVariantList> &rows)
{
    QJsonArray defs, data;
    // The type follows from the name alone: an initial L, or ChCode, declares String and anything
    // else Float. A new text field needs such a name or a further case here.
    for (const QString &field : fields)
        defs.append(QJsonObject{{"name", field}, {"type", field.startsWith('L') || field == "ChCode" ? "String" : "Float"}});
    for (const QVariantList &row : rows)
        data.append(QJsonArray::fromVariantList(row));
    // As the card file hands it: ASCII, other characters escaped.
    QByteArray ascii;
    for (const QChar c : QString::fromUtf8(QJsonDocument(QJsonObject{{"fields", defs}, {"rows", data}}).toJson(QJsonDocument::Compact)))
        ascii += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode())) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    return ascii;
}

// person() fills these twelve columns by position; change the two together.
const QStringList personFields{"ID", "PCard", "PFirm", "PDepartment", "PWGraph", "LTabN", "LName1", "LName2", "LName3",
                               "LFirm", "LDepartment", "LPost"};
// dayRow() fills these fifteen columns by position. D is a day number, the times after it are
// fractions of a day, and LAbsentC is a count.
const QStringList dayFields{"ID", "PCard", "PFirm", "PDepartment", "D", "WorkTime", "WorkTimeIn", "WorkTimeOut", "UpWorkT",
                            "LInT", "EOutT", "LAbsentT", "LAbsentC", "Evening", "Night"};
// decline() fills these nine columns by position; DFrom and DTo are both inside the period, so 10
// to 11 March are two days.
const QStringList declineFields{"ID", "PCard", "PFirm", "PDepartment", "DFrom", "DTo", "ChCode", "OtrabotanoZa", "PoPrichinam"};

// The card number doubles as the row's ID, and both persons share firm, department and work graph
// 1, so tests tell them apart by card only.
QVariantList person(int card, const char *tabN, const char *n1, const char *n2, const char *n3, const char *post)
{
    return {card, card, 1, 1, 1, tabN, QString::fromUtf8(n1), QString::fromUtf8(n2), QString::fromUtf8(n3),
            QString::fromUtf8("ООО «Гардикс»"), QString::fromUtf8("Охрана"), QString::fromUtf8(post)};
}

// card, day, worked hours, in, out, overtime, late, early, truancy, night
QVariantList dayRow(int card, int d, double worked, double in, double out, double up = 0, double late = 0,
                    double early = 0, double truancy = 0, double night = 0)
{
    // The counter runs on through the whole test process, so IDs are unique but depend on which
    // tests ran before. No expectation may rest on them.
    static int id = 0;
    // The truancy count is derived: any truancy time makes it 1, none makes it 0. Evening time is
    // fixed at 0.
    return {++id, card, 1, 1, day(d), hours(worked), hours(in), hours(out), hours(up), hours(late), hours(early),
            hours(truancy), truancy ? 1 : 0, 0, hours(night)};
}

// Days run from the first to the last inclusive. countsAsWork goes to OtrabotanoZa and byReasons
// to PoPrichinam; byReasons is a kind (0, 1 or 2 in these tests), not a yes or no.
QVariantList decline(int card, int from, int to, const char *code, int countsAsWork, int byReasons)
{
    static int id = 0;
    return {++id, card, 1, 1, day(from), day(to), QString::fromUtf8(code), countsAsWork, byReasons};
}

// Shared ground of all tests here: the constructor prepares a March 2026 with two persons, a test
// changes the rows or the host's answers, and publish() then turns the rows into packets. A form
// is loaded only after that, so changes to the rows made later do not reach it.
class WorkTimeFormsTest : public ::testing::Test
{
protected:
    WorkTimeFormsTest()
    {
        // LODRIN_FORMS_KEEP keeps the files written, to look at them.
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("LODRIN_FORMS_KEEP"));
        // The two brackets are the first and last day of the report's period; tests of other
        // periods overwrite them before loading.
        host.answers['['] = day(1);
        host.answers[']'] = day(31);
        // Codes the sheet writes into day cells: "y" for a worked day, "v" for a day off, "p" for
        // truancy.
        host.texts['y'] = QString::fromUtf8("Я");
        host.texts['v'] = QString::fromUtf8("В");
        host.texts['x'] = QString::fromUtf8("Х");
        host.texts['p'] = QString::fromUtf8("ПР");
        // Card 2 stands before card 1 on purpose of lookup: tests ask for persons by number, which
        // is not their place in this list.
        persons << person(2, "102", "Петрова", "Анна", "Сергеевна", "Бухгалтер")
                << person(1, "101", "Иванов", "Иван", "Петрович", "Охранник");
        // Card 1 works 8 + 1 hours on the 2nd (two rows), 8.5 on the 3rd, 8 on the 16th and 9 on
        // the 20th: 34:30 in all, 17:30 of it in the first half. The 4th is 8 hours of truancy.
        // Card 2 works 7 + 8 = 15 hours. The totals expected below rest on these rows.
        days << dayRow(1, 2, 8, 9, 17) << dayRow(1, 3, 8.5, 9, 17.5) << dayRow(1, 4, 0, 0, 0, 0, 0, 0, 8)
             << dayRow(1, 16, 8, 14, 22, 0, 0, 0, 0, 2) << dayRow(1, 20, 9, 9, 18, 1) << dayRow(1, 2, 1, 18, 19)
             << dayRow(2, 2, 7, 10, 17, 0, 1) << dayRow(2, 5, 8, 9, 17);
        declines << decline(2, 5, 5, "К", 1, 0) << decline(2, 10, 11, "ОТ", 0, 1);
        // Card 2 has a plan of 8 h on 10 March only.
        host.planned = [](int d) { return intptr_t(d == day(10) ? 8 * 3600000 : 0); };
    }

    // Takes a snapshot of the three lists. A test that wants a damaged packet must replace it
    // after this call, or it would be overwritten.
    void publish()
    {
        host.packets["R"] = packet(personFields, persons);
        host.packets["r"] = packet(dayFields, days);
        host.packets["D"] = packet(declineFields, declines);
    }

    // Rows, answers and planned times have to be set before the call, because publishing and
    // loading both happen inside it.
    TFormRepWorkTab loadedSheet()
    {
        publish();
        TFormRepWorkTab sheet(QStringLiteral("Табель"), host.callBack());
        sheet.load();
        return sheet;
    }

    // Checks go through the written PDF rather than the report object, so they cover the text a
    // reader finds in the file. The file name is fixed: a second call in one test overwrites the
    // first PDF.
    QString pdfText(const RenderedReport &report)
    {
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        WriteReportPdf(report, pdf);
        return PdfText(pdf);
    }

    FormsTestHost host;
    // Rows in the column order of the field lists above; tests may add to them or replace them
    // until publish().
    QList<QVariantList> persons, days, declines;
    QTemporaryDir dir;
};

TEST_F(WorkTimeFormsTest, PersonSheetsMatchTheWorkTimeTables)
{
    const TFormRepWorkTab sheet = loadedSheet();
    // The arrays of a person's sheet are indexed by the day of the month, so code[2] is 2 March.
    const PersonSheet ivanov = sheet.BuildPersonSheet(1, 1);
    EXPECT_EQ(ivanov.code[2], QString::fromUtf8("Я"));
    EXPECT_DOUBLE_EQ(ivanov.hours[2], hours(9)); // two rows of one day add up
    EXPECT_EQ(ivanov.code[4], QString::fromUtf8("ПР"));
    EXPECT_EQ(ivanov.hours[4], 0);
    // No row, no decline and no plan for the 1st: a day off.
    EXPECT_EQ(ivanov.code[1], QString::fromUtf8("В"));
    EXPECT_EQ(ivanov.reasons.at(0).code, QString::fromUtf8("ПР"));
    EXPECT_EQ(ivanov.reasons.at(0).days, 1);
    // Only the 2nd and 3rd count, 9 + 8.5 = 17.5 hours; the truancy on the 4th adds no worked day.
    // The 16th and 20th make up the second half.
    EXPECT_EQ(ivanov.OHMD, 2);
    EXPECT_EQ(HourText(ivanov.OHMH, false), QStringLiteral("17:30"));
    EXPECT_EQ(ivanov.SHMD, 2);
    EXPECT_EQ(ivanov.MD, 4);
    EXPECT_EQ(HourText(ivanov.MH, false), QStringLiteral("34:30"));
    EXPECT_EQ(ivanov.NIGHTD, 1);
    EXPECT_EQ(HourText(ivanov.NIGHT, false), QStringLiteral("2:00"));

    const PersonSheet petrova = sheet.BuildPersonSheet(2, 1);
    // A trip counted as work keeps its hours; leave takes the planned time.
    EXPECT_EQ(petrova.code[5], QString::fromUtf8("К"));
    // The trip on the 5th changes the code but not the count: 7 hours on the 2nd and 8 on the 5th
    // give two days and 15:00.
    EXPECT_EQ(petrova.OHMD, 2);
    EXPECT_EQ(HourText(petrova.OHMH, false), QStringLiteral("15:00"));
    EXPECT_EQ(petrova.code[10], QString::fromUtf8("ОТ"));
    EXPECT_EQ(petrova.code[11], QString::fromUtf8("ОТ"));
    EXPECT_EQ(petrova.reasons.at(0).code, QString::fromUtf8("ОТ"));
    // Both days of leave are counted, but only the 10th has a plan, so the hours are 8 + 0 = 8:00.
    EXPECT_EQ(petrova.reasons.at(0).days, 2);
    EXPECT_EQ(HourText(petrova.reasons.at(0).hours, false), QStringLiteral("8:00"));
    // The sheet must have asked for the plan of the 11th too, although the answer is zero.
    EXPECT_TRUE(host.requests.contains(QStringLiteral("w:%1").arg(day(11))));
}

TEST_F(WorkTimeFormsTest, DeclinesThatDoNotCountAsWorkDropTheDaysHours)
{
    // These replace the fixture's declines, so card 2 has none here. The first falls on the 9
    // hours worked on the 2nd, the other on two days without rows.
    declines = {decline(1, 2, 2, "Г", 0, 0), decline(1, 7, 8, "ДО", 0, 2)};
    const PersonSheet ivanov = loadedSheet().BuildPersonSheet(1, 1);
    EXPECT_EQ(ivanov.code[2], QString::fromUtf8("Г"));
    EXPECT_EQ(ivanov.hours[2], 0);
    // With the 2nd dropped, only the 3rd is left as a worked day in the first half.
    EXPECT_EQ(ivanov.OHMD, 1);
    // Leave of kind 2 over days without a plan leaves them days off.
    EXPECT_EQ(ivanov.code[7], QString::fromUtf8("В"));
}

TEST_F(WorkTimeFormsTest, ADeclineWithoutACodeLeavesTheDaysAsTheyAre)
{
    // A shortened day of kind 0 over a worked day, and one of kind 1 over a
    // day off: neither blanks a code nor takes a reason column.
    declines = {decline(1, 2, 2, "", 0, 0), decline(1, 7, 7, "", 0, 1)};
    // With 8 hours planned for every day, the 7th would have time to put under a reason if a
    // decline without a code were counted.
    host.planned = [](int) { return intptr_t(8 * 3600000); };
    const PersonSheet ivanov = loadedSheet().BuildPersonSheet(1, 1);
    EXPECT_EQ(ivanov.code[2], QString::fromUtf8("Я"));
    EXPECT_EQ(HourText(ivanov.OHMH, false), QStringLiteral("17:30"));
    EXPECT_EQ(ivanov.code[7], QString::fromUtf8("В"));
    // The truancy of the 4th holds the first reason; the second must exist in the list but stay
    // unused.
    EXPECT_EQ(ivanov.reasons.at(1).days, 0);
}

TEST_F(WorkTimeFormsTest, ANinthAbsenceReasonGetsAColumnOfItsOwn)
{
    const char *codes[] = {"А1", "А2", "А3", "А4", "А5", "А6", "А7", "А8", "А9"};
    declines.clear();
    // One day for each code, from А1 on the 20th to А9 on the 28th, so no two codes share a day.
    for (int i = 0; i < 9; ++i)
        declines << decline(2, 20 + i, 20 + i, codes[i], 0, 1);
    host.planned = [](int) { return intptr_t(8 * 3600000); };
    const TFormRepWorkTab sheet = loadedSheet();
    const PersonSheet petrova = sheet.BuildPersonSheet(2, 1);
    // An assertion that ends the test, since at(8) below needs the ninth entry.
    ASSERT_EQ(petrova.reasons.size(), 9);
    EXPECT_EQ(petrova.reasons.at(0).code, QString::fromUtf8("А1"));
    EXPECT_EQ(petrova.reasons.at(0).days, 1);
    EXPECT_EQ(petrova.reasons.at(8).code, QString::fromUtf8("А9"));
    const RenderedReport report = sheet.layout();
    // 297 mm is the width of a landscape A4 page; the extra column makes the page wider than that.
    EXPECT_GT(report.pages.first().size.width(), 297);
    EXPECT_TRUE(pdfText(report).contains(QString::fromUtf8("А9")));
}

TEST_F(WorkTimeFormsTest, APeriodLongerThanAMonthIsRefusedWithTheReason)
{
    // 15 March to 20 April crosses a month's end, though it is only 37 days long.
    host.answers['['] = day(15);
    host.answers[']'] = day(20, 4);
    publish();
    TFormRepWorkTab sheet(QStringLiteral("Табель"), host.callBack());
    try {
        sheet.load();
        // Reached only when load() returns without throwing; FAIL ends the test and is no
        // exception, so the handler below does not see it.
        FAIL() << "a period of two months was taken";
    } catch (const ReportError &error) {
        EXPECT_TRUE(error.text().contains(QString::fromUtf8("один календарный месяц"))) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(QStringLiteral("15.03.2026")));
    }
}

TEST_F(WorkTimeFormsTest, APacketWithoutAFieldTheSheetNeedsIsRefused)
{
    publish();
    // Set after publish(), which would put the full packet back. It has no rows, so no row's value
    // can cause the refusal.
    host.packets["r"] = packet({"PCard", "D"}, {});
    TFormRepWorkTab sheet(QStringLiteral("Табель"), host.callBack());
    EXPECT_THROW(sheet.load(), ReportError);
}

TEST_F(WorkTimeFormsTest, TheHostsFilterKeepsItsPersons)
{
    // Both persons have firm 1, so the second condition matches nobody and only card 1 passes. The
    // missing space before the inner bracket is part of what the filter must read.
    host.texts['f'] = QStringLiteral("(PCard=1 or(PFirm is Null))");
    const RenderedReport report = loadedSheet().layout();
    const QString text = pdfText(report);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Иванов И. П."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("Петрова")));
}

TEST_F(WorkTimeFormsTest, TheSheetPrintsAndExportsTheMonth)
{
    const RenderedReport report = loadedSheet().layout();
    ASSERT_EQ(report.pages.size(), 1);
    const QString text = pdfText(report);
    // "2(8:00)" is card 2's leave, two days with 8 planned hours; "1(8:00)" is card 1's truancy on
    // the 4th.
    for (const char *expected : {"ТАБЕЛЬ", "Т-13", "ООО «Гардикс»", "01.03.2026", "31.03.2026", "Иванов И. П.",
                                 "Петрова А. С.", "34:30", "17:30", "15:00", "2(8:00)", "1(8:00)", "119", "Охранник"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // Written into a private file, the workbook stays private.
    const QString book = CreatePrivateTempFile(dir.path(), QStringLiteral("Табель"), QStringLiteral("xlsx"));
    // The export writes to a file that already exists with owner-only rights, and must not widen
    // them.
    ExportRenderedReport(report, book);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(book.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const XlsxSheet sheet = readXlsx(book);
    QStringList values;
    // Only the cells' values are compared, so a shift of the layout does not break the test.
    for (const auto &[reference, cell] : sheet.cells)
        values << cell.value;
    for (const char *expected : {"Иванов И. П.", "34:30", "2(8:00)", "К", "ПР", "101"})
        EXPECT_TRUE(values.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(WorkTimeFormsTest, StatementColoursDaysAndAddsRowsOfOneDay)
{
    publish();
    host.answers[']'] = day(31);
    TFormRepWorkVed statement(host.callBack());
    statement.load();
    // Unlike the sheet's arrays, these start at 0 with the first day of the period: index 1 is 2
    // March, 3 is the 4th and 19 the 20th.
    const PersonDays ivanov = statement.GatherPersonDays(1);
    ASSERT_EQ(ivanov.curWT.size(), 31);
    // The rows 9 to 17 and 18 to 19 join into the earliest entry and the latest exit, while the
    // worked time is their sum, 8 + 1 = 9:00, not the 10 hours between.
    EXPECT_EQ(HourText(ivanov.curIn[1], false), QStringLiteral("9:00"));
    EXPECT_EQ(HourText(ivanov.curOut[1], false), QStringLiteral("19:00"));
    EXPECT_EQ(HourText(ivanov.curWT[1], false), QStringLiteral("9:00"));
    EXPECT_EQ(ivanov.curWType[3], TWorkTime::wtLAbsent);
    EXPECT_EQ(ivanov.curWType[19], TWorkTime::wtUpWork);
    EXPECT_EQ(statement.GatherPersonDays(2).curWType[1], TWorkTime::wtLIn);
    // No person has card 7: the result still has an entry for the first day, with zero time.
    const PersonDays nobody = statement.GatherPersonDays(7);
    EXPECT_EQ(HourText(nobody.curWT[0], false), QStringLiteral("0:00"));
}

TEST_F(WorkTimeFormsTest, ALongStatementGoesOnOverPagesOfTheSameWidth)
{
    host.answers[']'] = day(30, 4); // two months: not cut, unlike the sheet
    publish();
    TFormRepWorkVed statement(host.callBack());
    statement.load();
    const RenderedReport paged = statement.layout(true);
    EXPECT_GE(paged.pages.size(), 4);
    // 61 days must not widen the paper, as a ninth reason does in the sheet; the days go on to
    // further pages instead.
    for (const RenderedPage &page : paged.pages)
        EXPECT_DOUBLE_EQ(page.size.width(), 297);
    const QString text = pdfText(paged);
    for (const char *expected : {"01.03.2026", "30.04.2026", "Итого", "34:30", "Вход", "Выход"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // A workbook has no paper: one row of every day.
    EXPECT_EQ(statement.layout(false).pages.size(), 1);
}

TEST_F(WorkTimeFormsTest, AShortStatementKeepsItsPage)
{
    // The last day of the period is included: 3 March is printed, 4 March is not.
    host.answers[']'] = day(3);
    publish();
    TFormRepWorkVed statement(host.callBack());
    statement.load();
    const RenderedReport report = statement.layout(true);
    ASSERT_EQ(report.pages.size(), 1);
    const QString text = pdfText(report);
    EXPECT_TRUE(text.contains(QStringLiteral("03.03.2026")));
    EXPECT_FALSE(text.contains(QStringLiteral("04.03.2026")));
}

// The card layout: a text, a data field in upper case, a photo, a barcode
// and an object of an unknown kind, on a 54 x 86 mm card.
class MaketTest : public WorkTimeFormsTest
{
protected:
    // The base class is built first, so the temporary directory is there for the photo.
    MaketTest()
    {
        photo = dir.filePath(QStringLiteral("photo.png"));
        QImage face(60, 80, QImage::Format_RGB32);
        face.fill(QColor(90, 120, 200));
        face.save(photo);
        host.answers['W'] = 54;
        host.answers['H'] = 86;
        const auto place = [](QHash<char, QVariant> object, double x, double y, double w, double h) {
            object['x'] = x;
            object['y'] = y;
            object['w'] = w;
            object['h'] = h;
            return object;
        };
        // The order matters to the tests: the unknown kind 6 follows the photo, where the request
        // log is searched for it, and the barcode is last, where its value is replaced through
        // last().
        host.objects = {
            place({{'T', 1}, {'a', 2}, {'f', 12}, {'s', 1}, {'r', 1}, {'C', QString::fromUtf8("ПРОПУСК")}}, 2, 2, 50, 8),
            place({{'T', 2}, {'a', -1}, {'f', 10}, {'r', 1}, {'u', 1}, {'v', QString::fromUtf8("Иванов")}}, 2, 12, 50, 6),
            place({{'T', 4}, {'a', -1}, {'p', photo}}, 15, 20, 24, 32),
            place({{'T', 6}}, 0, 0, 1, 1),
            place({{'T', 5}, {'a', 2}, {'r', 1}, {'v', QStringLiteral("k12345")}}, 4, 58, 46, 20),
        };
    }

    // Makes a new form at each call, so it reads the host's objects as they stand at that moment.
    // The form is gone afterwards; a test that needs its barcode problems must build its own.
    ReportTemplate build()
    {
        ReportPage page;
        return TFormRepMaket(QStringLiteral("Пропуск"), host.callBack()).build(page);
    }

    QString photo;
};

TEST_F(MaketTest, ObjectsArePlacedInMillimetresAndUnknownKindsAskNothing)
{
    const ReportTemplate layout = build();
    const QList<ReportObject> &objects = layout.pages.first().bands.first().objects;
    // Index 0 is the background. Kind 6 leaves no object behind, so the barcode, fifth in the
    // host's list, comes at index 4.
    ASSERT_EQ(objects.size(), 5); // the background and four objects
    EXPECT_DOUBLE_EQ(objects.at(0).width, 54);
    EXPECT_DOUBLE_EQ(objects.at(0).height, 86);
    EXPECT_EQ(objects.at(1).align, Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(objects.at(1).fontStyle, 1);
    EXPECT_EQ(objects.at(2).text, QString::fromUtf8("ИВАНОВ"));
    EXPECT_EQ(objects.at(2).align, Qt::AlignLeft | Qt::AlignTop);
    EXPECT_FALSE(objects.at(3).imageData.isEmpty());
    EXPECT_DOUBLE_EQ(objects.at(4).top, 58);
    // The object of kind 6: "E", "T", then straight to "N".
    const qsizetype kind6 = host.requests.indexOf(QStringLiteral("T"), host.requests.indexOf(QStringLiteral("p")) + 1);
    // The first "T" asked after the photo's "p" belongs to kind 6. An "N" right behind it means
    // that neither position nor size was asked for.
    EXPECT_EQ(host.requests.at(kind6 + 1), QStringLiteral("N"));
}

TEST_F(MaketTest, TheCardPrintsToPdfWithABarcodeThatReadsBack)
{
    const ReportTemplate layout = build();
    const QList<ReportTable> none;
    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    WriteReportPdf(ReportRenderer(layout, none).render(), pdf);
    EXPECT_TRUE(PdfText(pdf).contains(QString::fromUtf8("ПРОПУСК")));
    // Draws the page at 300 dpi for the barcode reader; pdftoppm adds the page number to the
    // prefix, which gives card-1.png.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                                   dir.filePath(QStringLiteral("card"))});
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(QStringLiteral("card-1.png"))});
    // Also fails when zbarimg cannot be started, so both command line tools must be installed for
    // this test.
    ASSERT_TRUE(zbar.waitForFinished(30000));
    // Code 39 has no lower case: the key's number is encoded in upper case.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QStringLiteral("CODE-39:K12345"));
}

// ALIGN as the host passes it ("a", -1 for none) decides the stretch and the
// see-through white of pictures and photos, and a barcode's placement.
TEST_F(MaketTest, PlacementFlagsOfPicturesPhotosAndBarcodes)
{
    struct Case
    {
        QHash<char, QVariant> object;
        // Whether the object reaches the layout at all, and whether its image is stretched. The
        // align below is compared for barcodes only.
        bool shown, stretched;
        Qt::Alignment align;
    };
    // A picture without a file is left out, while a photo without one keeps its place. In 0x21 the
    // low 1 means right, and the rest does not move the barcode from the top. The host's numbers
    // are not Qt's: there 1 is left.
    const Case cases[] = {
        {{{'T', 3}, {'a', -1}, {'i', photo}}, true, true, {}},
        {{{'T', 3}, {'a', 16}, {'i', photo}}, true, false, {}},
        {{{'T', 3}, {'a', 1}, {'i', QString()}}, false, true, {}},
        {{{'T', 4}, {'a', 0}, {'p', photo}}, true, true, {}},
        {{{'T', 4}, {'a', -1}, {'p', QString()}}, true, true, {}},
        {{{'T', 5}, {'a', 0x21}, {'r', 1}, {'v', QStringLiteral("7")}}, true, true, Qt::AlignRight | Qt::AlignTop},
    };
    for (const Case &c : cases) {
        QHash<char, QVariant> object = c.object;
        object['x'] = 1.0;
        object['y'] = 1.0;
        object['w'] = 20.0;
        object['h'] = 10.0;
        host.objects = {object};
        const QList<ReportObject> objects = build().pages.first().bands.first().objects;
        const QString what = QStringLiteral("kind %1, a %2").arg(c.object['T'].toInt()).arg(c.object['a'].toInt());
        // The background is always there, so a shown object makes two and an omitted one leaves
        // one. Stopping here also guards the at(1) below.
        ASSERT_EQ(objects.size(), c.shown ? 2 : 1) << what.toStdString();
        if (!c.shown)
            continue;
        if (c.object['T'].toInt() == 5)
            EXPECT_EQ(objects.at(1).align, c.align) << "a barcode takes no vertical placement";
        else
            EXPECT_EQ(objects.at(1).stretchImage, c.stretched) << what.toStdString();
    }
    // Transparent (a 16): the white of the picture is see-through.
    host.objects = {{{'T', 3}, {'a', 16}, {'i', photo}, {'x', 1.0}, {'y', 1.0}, {'w', 20.0}, {'h', 10.0}}};
    // Overwrites the photo file, so it must be saved before build() reads it. The format has no
    // alpha of its own: an alpha of 0 in the result can come only from the form.
    QImage white(4, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(photo);
    const ReportObject picture = build().pages.first().bands.first().objects.at(1);
    EXPECT_EQ(QImage::fromData(picture.imageData).pixelColor(0, 0).alpha(), 0);
}

TEST_F(MaketTest, Code39RefusesWhatItCannotHoldWithTheReason)
{
    EXPECT_EQ(ToCode39(QStringLiteral("ab-1")).code, QStringLiteral("AB-1"));
    EXPECT_TRUE(ToCode39(QStringLiteral("ab-1")).problem.isEmpty());
    // The message must name the character that Code 39 lacks, so the user can find it in the
    // value.
    const Code39Text cyrillic = ToCode39(QString::fromUtf8("Ж12"));
    EXPECT_TRUE(cyrillic.problem.contains(QString::fromUtf8("Ж"))) << cyrillic.problem.toStdString();
    host.objects.last()['v'] = QString::fromUtf8("Ж12");
    // Not built through build(), because the problems are read from the form after the layout is
    // made. A bad value does not throw; it is collected as one problem.
    TFormRepMaket maket(QStringLiteral("Пропуск"), host.callBack());
    maket.build(ReportPage());
    EXPECT_EQ(maket.barcodeProblems().size(), 1);
}

} // namespace
