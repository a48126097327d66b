// The time sheet and the statement end to end: the card file's work-time
// report over the demo site's database, handed by the client program's
// report tools to the real report library, saved from its preview as PDF
// and workbook, and read back against the report's own tables.
#include "AppState.h"
#include "CommonTime.h"
#include "DemoSite.h"
#include "PdfText.h"
#include "PrivateSettings.h"
#include "ReportPreviewWatch.h"
#include "SheetFiles.h"
#include "TFRT.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "WorkTimeReportAccounting.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

const QDate november(2026, 11, 1), lastOfNovember(2026, 11, 30);

// "h:mm" of milliseconds, seconds dropped, as the sheet writes hours.
QString hoursText(qint64 ms)
{
    const qint64 minutes = ms / 60000;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

class WorkTimeHostTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    WorkTimeHostTest()
    {
        // LODRIN_FORMS_KEEP keeps the files written, to look at them.
        out.setAutoRemove(qEnvironmentVariableIsEmpty("LODRIN_FORMS_KEEP"));
        FillDemoSite(db.db());
        QFile::link(QStringLiteral(LODRIN_LIBRARY), libraries.filePath(QFileInfo(LODRIN_LIBRARY).fileName()));
        ChangeProgramState({.busyWait = true}); // as the work-time page holds it during a report
    }
    ~WorkTimeHostTest() override { TFRT::SetWorkTimeAccounting(nullptr); }

    // Runs the report of the period and previews the sheet or the statement,
    // saving the preview as "<name>.pdf" and "<name>.xlsx".
    bool preview(bool sheet, const QDate &from, const QDate &to, const QString &name)
    {
        if (!accounting().RunReport(from, to))
            return false;
        TFRT::SetWorkTimeAccounting(&accounting());
        int saved = 0;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            if (QWidget *widget = CompleteReportPreview()) {
                if (!out.autoRemove())
                    widget->grab().save(out.filePath(name + QStringLiteral("-preview.png")));
                for (const char *extension : {".pdf", ".xlsx"}) {
                    bool ok = false;
                    QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, ok),
                                              Q_ARG(QString, out.filePath(name + QLatin1String(extension))));
                    saved += ok;
                }
                QMetaObject::invokeMethod(widget, "reject");
                watcher.stop();
            }
        });
        watcher.start(20);
        TFRT tools(nullptr, libraries.path());
        const QString key = QStringLiteral("Software\\Gardix\\Test\\WorkTime");
        const bool shown = sheet ? tools.PreviewWorkTab(key, QString::fromUtf8("Табель"), 0)
                                 : tools.PreviewWorkVed(key, QString::fromUtf8("Ведомость"), 0);
        return shown && saved == 2;
    }

    // Made at the first use, with the parameters the test has set by then.
    TWorkTimeReportAccounting &accounting()
    {
        if (!m_accounting)
            m_accounting = std::make_unique<TWorkTimeReportAccounting>(db.db(), params, false);
        return *m_accounting;
    }
    const WorkTimeReportTables &tables() const { return m_accounting->report().tables(); }

    // A person's time of a category in the period, and worked time by day,
    // from the tables.
    qint64 periodTotal(int pCard, int category) const
    {
        for (const WTReportRow &row : tables().report)
            if (tables().persons[size_t(row.person)].PCard == pCard && row.values[size_t(category)])
                return row.values[size_t(category)]->T;
        return 0;
    }
    qint64 periodWork(int pCard) const { return periodTotal(pCard, wtWorkTime); }
    std::map<QDate, qint64> dailyWork(int pCard) const
    {
        std::map<QDate, qint64> days;
        for (const WTRDayRow &row : tables().days)
            if (const WTRValue *work = row.find(wtWorkTime);
                work && row.D != 0 && tables().persons[size_t(row.person)].PCard == pCard)
                days[GetDateOfDay(row.D)] += work->T;
        return days;
    }

    // The workbook's rows as lists of cell texts, by row number.
    std::map<int, QStringList> workbookRows(const QString &name) const
    {
        std::map<int, QStringList> rows;
        static const QRegularExpression reference(QStringLiteral("^([A-Z]+)(\\d+)$"));
        for (const auto &[at, cell] : readXlsx(out.filePath(name + QStringLiteral(".xlsx"))).cells)
            rows[reference.match(at).captured(2).toInt()] << cell.value;
        return rows;
    }

    // The cells of the rows from the one that holds text to count rows on.
    QStringList blockOf(const std::map<int, QStringList> &rows, const QString &text, int count) const
    {
        QStringList cells;
        for (auto row = rows.begin(); row != rows.end(); ++row)
            if (row->second.contains(text)) {
                for (auto in = row; in != rows.end() && in->first < row->first + count; ++in)
                    cells << in->second;
                break;
            }
        return cells;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TWorkTimeParams params;
    std::unique_ptr<TWorkTimeReportAccounting> m_accounting;
    QTemporaryDir out, libraries;
};

TEST_F(WorkTimeHostTest, TheSheetOfAMonthShowsTheWorkTimeTables)
{
    params.DigitalHour = false; // hours as h:mm, to be read back exactly
    ASSERT_TRUE(preview(true, november, lastOfNovember, QStringLiteral("sheet")));
    const QString text = PdfText(out.filePath(QStringLiteral("sheet.pdf")));
    for (const char *expected : {"ТАБЕЛЬ", "ООО \"Вектор\"", "Бухгалтерия", "Служба охраны", "01.11.2026", "30.11.2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    const std::map<int, QStringList> rows = workbookRows(QStringLiteral("sheet"));
    const struct
    {
        int pCard;
        const char *name;
    } people[] = {{1, "Соколова Анна Петровна"}, {2, "Громов Илья Сергеевич"}};
    for (const auto &person : people) {
        const QStringList block = blockOf(rows, QString::fromUtf8(person.name), 4);
        ASSERT_FALSE(block.isEmpty()) << person.name;
        const std::map<QDate, qint64> days = dailyWork(person.pCard);
        ASSERT_FALSE(days.empty()) << person.name;
        qint64 sum = 0;
        for (const auto &[date, ms] : days) {
            sum += ms;
            EXPECT_TRUE(block.contains(hoursText(ms))) << person.name << " " << date.toString().toStdString();
        }
        // The month's total is the report's, and the days add up to it.
        EXPECT_EQ(sum, periodWork(person.pCard)) << person.name;
        EXPECT_TRUE(block.contains(hoursText(periodWork(person.pCard)))) << person.name << "\n"
                                                                         << block.join('|').toStdString();
        EXPECT_TRUE(block.contains(QString::number(days.size()))) << person.name;
        EXPECT_TRUE(text.contains(hoursText(periodWork(person.pCard)))) << person.name;
        // Evening and night time with their payment codes, when the tables have them.
        for (const auto &[category, code] : {std::pair{int(wtEvening), "120"}, std::pair{int(wtNight), "119"}}) {
            const qint64 time = periodTotal(person.pCard, category);
            EXPECT_EQ(block.contains(QLatin1String(code)), time > 0) << person.name << " " << code;
            if (time > 0) {
                EXPECT_TRUE(block.contains(hoursText(time))) << person.name << " " << code;
            }
        }
    }
    // Ilya's vacation on Friday 27 (7 planned hours) and Saturday 28 (none)
    // takes its code and a reason column; the days from Monday 23, when his
    // work graph begins, without a passage are truancy.
    const QStringList ilya = blockOf(rows, QString::fromUtf8("Громов Илья Сергеевич"), 4);
    EXPECT_EQ(ilya.count(QString::fromUtf8("ОТ")), 3) << ilya.join('|').toStdString();
    EXPECT_TRUE(ilya.contains(QStringLiteral("2(7:00)"))) << ilya.join('|').toStdString();
    EXPECT_TRUE(ilya.contains(QStringLiteral("3(24:00)"))) << ilya.join('|').toStdString();
}

TEST_F(WorkTimeHostTest, TheSheetWritesDecimalHoursWhenTheCardFileSaysSo)
{
    ASSERT_TRUE(preview(true, november, lastOfNovember, QStringLiteral("sheet")));
    // Ilya: 6 hours on Thursday 26, 8 on Monday 30.
    const QStringList ilya = blockOf(workbookRows(QStringLiteral("sheet")), QString::fromUtf8("Громов Илья Сергеевич"), 4);
    for (const char *expected : {"6", "8", "14", "2(7)"})
        EXPECT_TRUE(ilya.contains(QLatin1String(expected))) << expected << "\n" << ilya.join('|').toStdString();
}

TEST_F(WorkTimeHostTest, TheSheetRefusesAPeriodOfTwoMonths)
{
    QTimer answerer;
    QString shownText;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("LodrinMessage") && widget->isVisible()) {
                shownText = widget->property("text").toString();
                if (!out.autoRemove())
                    widget->grab().save(out.filePath(QStringLiteral("refusal.png")));
                QMetaObject::invokeMethod(widget, "reject");
                answerer.stop();
            }
    });
    answerer.start(20);
    ASSERT_TRUE(accounting().RunReport(QDate(2026, 11, 26), QDate(2026, 12, 2)));
    TFRT::SetWorkTimeAccounting(&accounting());
    TFRT tools(nullptr, libraries.path());
    EXPECT_FALSE(tools.PreviewWorkTab(QStringLiteral("Software\\Gardix\\Test\\WorkTime"), QString::fromUtf8("Табель"), 0));
    EXPECT_TRUE(shownText.contains(QStringLiteral("26.11.2026"))) << shownText.toStdString();
}

TEST_F(WorkTimeHostTest, TheStatementOfTheDemoWeekShowsEveryDay)
{
    // Thursday 26 November to Wednesday 2 December: over the month's end.
    ASSERT_TRUE(preview(false, QDate(2026, 11, 26), QDate(2026, 12, 2), QStringLiteral("statement")));
    const QString text = PdfText(out.filePath(QStringLiteral("statement.pdf")));
    for (const char *expected : {"Ведомость учета рабочего времени по дням", "26.11.2026", "02.12.2026", "Итого"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const std::map<int, QStringList> rows = workbookRows(QStringLiteral("statement"));
    for (const auto &[pCard, name] : {std::pair{1, "Соколова"}, std::pair{2, "Громов"}}) {
        const QStringList block = blockOf(rows, QString::fromUtf8(name), 3);
        ASSERT_FALSE(block.isEmpty()) << name;
        for (const auto &[date, ms] : dailyWork(pCard))
            EXPECT_TRUE(block.contains(hoursText(ms))) << name << " " << date.toString().toStdString();
        EXPECT_TRUE(block.contains(hoursText(periodWork(pCard)))) << name << "\n" << block.join('|').toStdString();
    }
    // Anna came in at 09:25 on Thursday.
    EXPECT_TRUE(blockOf(rows, QString::fromUtf8("Соколова"), 3).contains(QStringLiteral("9:25")));
}

} // namespace
