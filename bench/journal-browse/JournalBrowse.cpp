// Usage: bench_journal_browse [ROWS]   (default: 2000000)
//
// A journal of ROWS rows in a fresh embedded database of the real schema,
// read as the report generator reads it: the journal query of a period (the
// data module's QueryEvents with the statement and plans the report
// generator gives it) opened in either order with its first page read, then
// moved to its last page; and the count of a filtered selection. Each is
// timed against the plain queries it stands for ("SELECT FIRST n" over the
// view with the same plan, in the order asked and reversed; the count
// statement itself), in one run. The first page is timed also with the
// record count the grid's status bar asks for. Prints the times and their ratios (goal:
// at most 1.5). Then the shipped journal report over one day and over the
// whole journal (up to 100,000 rows): its dataset read through the report
// library's connection on the data module's attachment, under the host's
// period, and laid out; against the grid's first page of the same period,
// with the process's growth (the report's memory must not follow the
// journal's size, only the period's).
#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBTransaction.h"
#include "JournalFill.h"
#include "JournalFilter.h"
#include "HostConnection.h"
#include "LendingHost.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "ScriptWatchdog.h"
#include "TestDatabase.h"

#include <QGuiApplication>
#include <cstdlib>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int ReportsAppIndex = 6;
constexpr int repeats = 3;

double ms(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The plain query: the first n rows of the statement in its order, with the plan.
void readFirst(FBDatabase &db, const QString &where, bool descending, const QString &plan, int n)
{
    int read = 0;
    RunOneOff(&db,
              QStringLiteral("SELECT FIRST %1 * FROM VEvents E%2 %3 ORDER BY %4")
                  .arg(n)
                  .arg(where, plan, descending ? QStringLiteral("D DESC,T DESC") : QStringLiteral("D,T")),
              {}, [&read](FBStatement &) { ++read; });
    if (read != n)
        throw EFBError(QStringLiteral("the plain query read %1 rows").arg(read));
}

void report(const char *what, double ours, double raw)
{
    std::printf("  %-34s ours %9.2f ms   plain %9.2f ms   ratio %.2f\n", what, ours, raw, raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

// The report's first page is there once the first window of rows is read
// and laid out; the layout then goes on to the last.
// Without `whole`, the layout is stopped at its first page.
void reportOverPeriod(TDM &dm, TFDataSet &grid, const char *what, int firstDay, int lastDay, bool whole)
{
    const QString where = QStringLiteral(" WHERE ")
                          + PeriodCondition(GetDateTime(firstDay, 0), GetDateTime(lastDay, 86399999));
    const TJournalQuery query = JournalQuery(where, 1);
    const int n = qMax(100, grid.bufferChunks());
    const double gridMs = ms([&] {
        grid.close();
        grid.setSelectSQL(query.sql);
        grid.setPlanForAsc(query.planForAsc);
        grid.setPlanForDesc(query.planForDesc);
        grid.open();
        for (int i = 1; i < n && !grid.eof(); ++i)
            grid.next();
    });
    grid.close();

    const ReportTemplate journal = LoadReportTemplate(QStringLiteral(SHIPPED_TEMPLATES "/Журнал событий.fr3"));
    LendingHost lender{&dm.Database, {}};
    HostConnection connection(HostCallback(LendingHost::callBack, lender.info()));
    struct Run
    {
        double firstPageMs = -1, allMs = 0, grownMb = 0;
        qint64 fetchedAtFirstPage = 0, rows = 0, pages = 0;
    };
    const auto layOut = [&] {
        Run run;
        const qint64 before = ScriptWatchdog::residentBytes();
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<DataSetCursor> cursor =
            connection.open(journal.dataSets.first(), HostSelection{firstDay, lastDay, {}, {}}, 10000000);
        QList<ReportTable> tables{cursor->header()};
        ReportLimits limits;
        limits.maxPages = 1000000;
        ReportRenderer renderer(journal, tables);
        renderer.setLimits(limits);
        ReportStop stop;
        renderer.setStop(&stop);
        renderer.setMoreRows([&](int table) { return cursor->readWindow(tables[table]); });
        renderer.setPageDone([&](const RenderedPage &) {
            if (run.firstPageMs >= 0)
                return;
            run.firstPageMs = timer.nsecsElapsed() / 1e6;
            run.fetchedAtFirstPage = cursor->fetched();
            if (!whole)
                stop.request();
        });
        try {
            run.pages = renderer.render().pages.size();
        } catch (const ReportCancelled &) {
        }
        run.allMs = timer.nsecsElapsed() / 1e6;
        run.grownMb = (ScriptWatchdog::residentBytes() - before) / 1048576.0;
        run.rows = tables.first().rows.size();
        return run;
    };
    // The median of three runs by their first page, as the grid's is.
    std::vector<Run> runs{layOut(), layOut(), layOut()};
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.firstPageMs < b.firstPageMs; });
    const Run &run = runs[1];
    std::printf("  report, %-15s first page %8.2f ms (%lld rows read), grid's first page %7.2f ms, ratio %.2f\n", what,
                run.firstPageMs, static_cast<long long>(run.fetchedAtFirstPage), gridMs, run.firstPageMs / gridMs);
    if (whole)
        std::printf("          all %lld rows laid out in %9.2f ms (%lld pages), grown %7.1f MB\n",
                    static_cast<long long>(run.rows), run.allMs, static_cast<long long>(run.pages), run.grownMb);
    std::fflush(stdout);
}

void run(int rows)
{
    TestDatabase schema(TestDatabase::FromSchema);
    QElapsedTimer timer;
    timer.start();
    bench::FillJournal(schema.db(), rows);
    std::printf("%d journal rows generated in %.1f s\n", rows, timer.elapsed() / 1000.0);
    std::fflush(stdout);
    schema.db().detach(); // the data module reads through an attachment of its own
    AppIndex = ReportsAppIndex;
    TDM dm;
    dm.Connect(schema.params());
    TDMTables tables(dm);
    TFDataSet &journal = *tables.QueryEvents;
    const int n = qMax(100, journal.bufferChunks());
    const int days = (rows + bench::JournalRowsPerDay - 1) / bench::JournalRowsPerDay;
    const QString where = QStringLiteral(" WHERE ") + PeriodCondition(GetDateTime(bench::JournalFirstDay, 0), GetDateTime(bench::JournalFirstDay + days, 0));

    for (const int order : {0, 1}) {
        const bool descending = order == 0;
        const TJournalQuery query = JournalQuery(where, order);
        const auto open = [&] {
            journal.close();
            journal.setSelectSQL(query.sql);
            journal.setPlanForAsc(query.planForAsc);
            journal.setPlanForDesc(query.planForDesc);
            journal.open();
            journal.first();
            for (int i = 1; i < n && !journal.eof(); ++i)
                journal.next();
        };
        open(); // warms the page cache for both
        readFirst(dm.Database, where, descending, query.planForAsc, n);
        std::printf(" %s:\n", descending ? "newest first" : "oldest first");
        report("first page", ms(open), ms([&] { readFirst(dm.Database, where, descending, query.planForAsc, n); }));
        // "Получить события": the first page and the status bar's "Записей".
        report("first page with its record count", ms([&] {
                   open();
                   ResetRecordCount(&journal);
                   RecordCount(&journal);
               }),
               ms([&] { readFirst(dm.Database, where, descending, query.planForAsc, n); }));
        const double last = ms([&] {
            open();
            journal.last();
            for (int i = 1; i < n && !journal.bof(); ++i)
                journal.prior();
        });
        // Ours opens the query first: the plain side reads the first page too.
        report("open, then the last page", last, ms([&] {
                   readFirst(dm.Database, where, descending, query.planForAsc, n);
                   readFirst(dm.Database, where, !descending, query.planForDesc, n);
               }));
    }

    // A filtered count: some kinds of event over the period, as a run leaves FilterStr.
    const QString filtered = where + QStringLiteral("and((Event=7)or(Event=9)or(Event=31))");
    qint64 count = 0;
    const auto countOn = [&](const char *source) {
        RunOneOff(&dm.Database, JournalCountSQL(QLatin1String(source), filtered), {},
                  [&count](FBStatement &s) { count = s.value(0).toLongLong(); });
    };
    const double ours = ms([&] { countOn("Events"); });
    const double raw = ms([&] {
        RunOneOff(&dm.Database, QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT IN (7, 9, 31)"), {},
                  [&count](FBStatement &s) { count = s.value(0).toLongLong(); });
    });
    report("filtered count", ours, raw);
    std::printf("  (%lld rows counted)\n", count);

    double load[3] = {};
    getloadavg(load, 3);
    std::printf(" journal report (load average %.2f %.2f %.2f):\n", load[0], load[1], load[2]);
    reportOverPeriod(dm, journal, "one day,", bench::JournalFirstDay, bench::JournalFirstDay, true);
    // Its pages are all kept for the preview: a whole journal of millions of
    // rows is timed to its first page only.
    reportOverPeriod(dm, journal, "whole journal,", bench::JournalFirstDay, bench::JournalFirstDay + days, rows <= 100000);
    dm.Disconnect();
}

} // namespace

int main(int argc, char **argv)
{
    // The report's layout measures its texts with the fonts of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 2000000;
    try {
        run(rows);
    } catch (const EFBError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
