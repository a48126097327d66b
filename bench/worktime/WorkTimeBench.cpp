// Usage: bench_worktime [PERSONS ...]   (default: 1000 10000)
//
// For each size a fresh embedded database with the real schema: one work
// graph (09:00 to 18:00, a break, tolerances, evening and night hours, the
// office zone), the persons spread over 10 firms of 5 departments, a group
// decline, and a month (30 days) of about 8 passes per person and day. Times
// the raw journal query of the report (the same statement, every row
// fetched and its columns read) and the whole report run over the same
// rows (persons, declines, the query and the computation), the best of three
// each; prints the run's share over the query (goal: at most 1.5), the time
// per person (goal: the same for every size: linear growth) and the peak
// resident memory with the size of the result (goal: memory grows no
// faster than the result). Then the card file page's planned-time request
// (one person's week: the planned time alone, and with the journal),
// repeated for 200 persons: the planned time should not grow with the size
// of the card file.
#include "CommonTime.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"
#include "WorkTimeReportAccounting.h"
#include "WorkTimeSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

const QDate firstDay(2026, 11, 1);
constexpr int days = 30;

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void run(FBDatabase &db, const QString &sql)
{
    FBTransaction tr(&db);
    tr.executeImmediate(sql);
    tr.commit();
}

void fillSite(FBDatabase &db, int persons)
{
    // The journal's triggers keep zone occupancy and the live feed; a
    // generated month needs neither.
    for (const char *trigger : {"CREATE_EVENTS_FULL", "INSERT_EVENTS", "INSERT_EVENTS_VISTOR"})
        run(db, QStringLiteral("alter trigger %1 inactive").arg(trigger));
    run(db, "insert into AZONES (ID, NAME) values (1, 'Office')");
    run(db, "insert into WGRAPHS (ID, NAME, PAR1) values (1, 'Office 9-18', 0)");
    run(db, "insert into WGZONES (PWGRAPH, PAZONE) values (1, 1)");
    run(db, QStringLiteral("insert into WGDATES (ID, PWGRAPH, DFROM) values (1, 1, %1)").arg(GetDayNumber(firstDay) - 7));
    for (int id = 1; id <= 7; ++id)
        run(db, id <= 5 ? QStringLiteral("insert into WGDAYS values (1, %1, '09:00', '18:00', '13:00', '14:00', '00:05', "
                                         "'00:10', '00:10', '00:10', '00:15', '04:00', '18:00', '22:00', '22:00', '06:00')").arg(id)
                        : QStringLiteral("insert into WGDAYS (PWDATE, ID) values (1, %1)").arg(id));
    run(db, "insert into WDECNAME (ID, SNAME, RES4) values (1, 'Short day', 1)");
    run(db, QStringLiteral("insert into WGDECS (PCARD, DFROM, DTO, DTYPE, PWGRAPH, PARAMS, PAR6, TFROM, TTO) "
                           "values (0, %1, %1, 1, 0, '((PFirm=1)or(PFirm=2))', 3, '09:00', '17:00')").arg(GetDayNumber(firstDay) + 3));
    FBTransaction tr(&db);
    FBStatement st(&db, &tr);
    for (int firm = 1; firm <= 10; ++firm) {
        st.setSQL("insert into FIRMS (ID, NAME) values (:ID, :NAME)");
        st.setParam("ID", firm);
        st.setParam("NAME", QStringLiteral("Firm %1").arg(firm));
        st.execute();
        for (int dep = 1; dep <= 5; ++dep) {
            st.setSQL("insert into DEPARTS (ID, PFIRM, NAME) values (:ID, :FIRM, :NAME)");
            st.setParam("ID", firm * 10 + dep);
            st.setParam("FIRM", firm);
            st.setParam("NAME", QStringLiteral("Department %1").arg(dep));
            st.execute();
        }
    }
    st.setSQL("insert into CARDS (ID, N, NAME1, NAME2, PFIRM, PDEPARTMENT, PWGRAPH, DCREATE) "
              "values (:ID, :ID, :NAME, 'Test', :FIRM, :DEP, 1, '2020-01-01')");
    for (int p = 1; p <= persons; ++p) {
        st.setParam("ID", p);
        st.setParam("NAME", QStringLiteral("Person %1").arg(p, 5, 10, QLatin1Char('0')));
        st.setParam("FIRM", p % 10 + 1);
        st.setParam("DEP", (p % 10 + 1) * 10 + p % 5 + 1);
        st.execute();
    }
    // Eight passes a day: in around 09:00, out and in around the break and
    // at two further moments, out around 18:00; distinct moments per person.
    QRandomGenerator random(42);
    st.setSQL("insert into EVENTS (D, T, PCARD, APPLICATION, EVENT, PAZONEIN, PAZONEOUT) values (:D, :T, :P, 3, 100, :ZIN, :ZOUT)");
    const int minutes[8] = {530, 780, 835, 900, 915, 1000, 1015, 1075};
    for (int day = 0; day < days; ++day)
        for (int p = 1; p <= persons; ++p)
            for (int k = 0; k < 8; ++k) {
                const int minute = minutes[k] + int(random.bounded(10)) - 5 + (k == 0 ? int(random.bounded(30)) : 0);
                st.setParam("D", GetDayNumber(firstDay) + day);
                st.setParam("T", minute * 60000 + p);
                st.setParam("P", p);
                st.setParam("ZIN", k % 2 == 0 ? 1 : 0);
                st.setParam("ZOUT", k % 2 == 0 ? 0 : 1);
                st.execute();
            }
    tr.commit();
}

double rawQuerySeconds(FBDatabase &db, int dFrom, int dTo, qint64 *rows)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        FBTransaction tr(&db, FBTransaction::readParams());
        tr.start();
        FBStatement st(&db, &tr);
        st.setSQL(JournalSql());
        st.setParam("DFROM", dFrom - 1);
        st.setParam("DTO", dTo + 1);
        st.execute();
        qint64 count = 0, sum = 0;
        while (st.fetch()) {
            for (int c = 0; c < 7; ++c)
                sum += st.asInt(c);
            ++count;
        }
        tr.commit();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        *rows = count + (sum == -1); // the sum keeps the reads
    }
    return best;
}

// Milliseconds per request of the card file page for one person's week:
// the planned time alone, or with the person's journal.
double pageRequestMs(FBDatabase &db, int persons, const TWorkTimeParams &params, bool plannedOnly)
{
    constexpr int requests = 200;
    TWorkTimeReportAccounting accounting(db, params, false);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < requests; ++i)
        accounting.SelectWorkTime(1 + i * persons / requests, 1, firstDay, firstDay.addDays(6), plannedOnly);
    return timer.nsecsElapsed() / 1e6 / requests;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {1000, 10000};
    PrepareEmbeddedFirebird();
    std::printf("%8s %10s %9s %9s %7s %12s %10s %10s %12s %12s %12s\n", "persons", "rows", "query s", "report s", "ratio",
                "ms/person", "peak MB", "day rows", "result MB", "ms/planned", "ms/journal");
    for (const int persons : sizes) {
        QTemporaryDir dir;
        FBDatabase db;
        FBConnectParams params;
        params.path = dir.filePath("bench.gdb");
        params.user = "SYSDBA";
        params.forcedWrites = false;
        CreateGardixDatabase(db, params);
        fillSite(db, persons);
        const int dFrom = GetDayNumber(firstDay), dTo = dFrom + days - 1;
        qint64 rows = 0;
        const double query = rawQuerySeconds(db, dFrom, dTo, &rows);
        WorkTimeModel model;
        {
            FBTransaction tr(&db, FBTransaction::readParams());
            tr.start();
            model = LoadWorkTimeModel(db, tr);
            tr.commit();
        }
        TWorkTimeParams wtParams;
        double best = 1e9;
        size_t dayRows = 0, values = 0;
        for (int round = 0; round < 3; ++round) {
            TWorkTimeReport report(model, wtParams);
            QElapsedTimer timer;
            timer.start();
            RunWorkTimeReport(db, report, dFrom, dTo);
            best = std::min(best, timer.nsecsElapsed() / 1e9);
            dayRows = report.tables().days.size();
            values = 0;
            for (const WTRDayRow &row : report.tables().days)
                values += row.values.size();
        }
        // What the result holds: day rows with their values, the person rows.
        const double resultMb = (double(dayRows) * sizeof(WTRDayRow) + double(values) * sizeof(WTRValue)
                                 + double(persons) * (sizeof(WTReportRow) + sizeof(WTRPersonColumns))) / 1048576.0;
        const double planned = pageRequestMs(db, persons, wtParams, true);
        const double withJournal = pageRequestMs(db, persons, wtParams, false);
        std::printf("%8d %10lld %9.3f %9.3f %7.2f %12.4f %10.1f %10zu %12.1f %12.3f %12.3f\n", persons, rows, query, best,
                    best / query, best * 1000.0 / persons, peakKb() / 1024.0, dayRows, resultMb, planned, withJournal);
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("KEEP_BENCH_DB")) QFile::copy(params.path, qEnvironmentVariable("KEEP_BENCH_DB"));
        db.detach();
    }
    return 0;
}
