// Usage: bench_dataset_scroll [ROWS ...]   (default: 200000 2000000)
//
// For each size, two journals in fresh embedded databases: an EVENTS-like
// table of its own, and the real schema's EVENTS read through the data
// module's journal query (QueryEvents: the view VEVENTS with its joins, its
// plans and calculated columns). For each, times our dataset and the plain
// queries it stands for ("SELECT FIRST n" in both directions, limited by the
// last key, with the same plans): opening and showing the first window,
// going to the last row, and 100 window moves back and forth. Prints the
// times, the ratio of the first window and of the whole walk (goal: at most
// 1.5 for each) and the resident memory (goal: the same for every size).
// Then the same walk over the card file's grid of 100,000 owners (the view
// VCARDS in name order).
#include "EFBError.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "FCustomDataSet.h"
#include "FDataSet.h"
#include "FTable.h"
#include "JournalFill.h"

#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "PlanTexts.h"
#include "StatementText.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int CardsAppIndex = 2;
constexpr int ReportsAppIndex = 6;
const int window = 1000;
const int moves = 100;
const char *const select = "select * from EVENTS\r\norder by D, T, ID\r\n";

long residentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void createJournal(FBDatabase &db, int rows)
{
    FBTransaction ddl(&db);
    for (const char *sql : {"create table EVENTS (ID integer not null primary key, D integer not null,"
                            " T integer not null, EVENT integer, OBJ integer, COMMENT varchar(100))",
                            "create index EVENTS_DT on EVENTS (D, T, ID)",
                            "create descending index EVENTS_DT_DESC on EVENTS (D, T, ID)"}) {
        ddl.executeImmediate(sql);
        ddl.commit();
    }
    // Generated inside the engine: a row every 7 s from day 730120, with
    // runs of equal moments as a busy controller writes them.
    ddl.executeImmediate(QString("execute block as declare i integer = 0; begin"
                                 " while (i < %1) do begin"
                                 "  insert into EVENTS values (:i, 730120 + :i / 12000, mod(:i / 3, 4000) * 21000,"
                                 "   mod(:i, 50), mod(:i, 977), 'Проход ' || :i);"
                                 "  i = i + 1; end end")
                             .arg(rows));
    ddl.commit();
}

struct Times
{
    double first = 0, last = 0, moves = 0;
    double total() const { return first + last + moves; }
};

double since(QElapsedTimer &timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return ms;
}

// Opens the dataset, shows its first window, goes to the last one and moves
// the window back and forth.
Times walk(TFCustomDataSet &ds, int n, long &peakKb)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    ds.open();
    ds.moveBy(n - 1);
    t.first = since(timer);
    ds.last();
    ds.moveBy(-(n - 1));
    t.last = since(timer);
    ds.first();
    for (int i = 0; i < moves; ++i) {
        ds.moveBy(i < moves / 2 ? n : -n);
        peakKb = qMax(peakKb, residentKb());
    }
    t.moves = since(timer);
    return t;
}

// Reads n rows of a statement; returns the keys of the last row read.
QVariantList readRows(FBStatement &st, int n, const QStringList &keyNames)
{
    QVariantList keys;
    st.execute();
    for (int i = 0; i < n && st.fetch(); ++i) {
        keys.clear();
        for (const QString &name : keyNames)
            keys << st.value(name);
    }
    st.close();
    return keys;
}

// The four plain queries of a walk: the first and the last n rows, and the
// n rows after and before a row's keys.
struct RawQueries
{
    QString first, last, forward, backward;
    QStringList keys; // the key parameters, in ORDER BY order
};

RawQueries syntheticQueries()
{
    const QString n = QString::number(window);
    // Keyset conditions bounded on D, so that the index is entered at the row.
    return {"select first " + n + " * from EVENTS order by D, T, ID",
            "select first " + n + " * from EVENTS order by D desc, T desc, ID desc",
            "select first " + n + " * from EVENTS where D >= :D and (D > :D or T > :T or T = :T and ID > :ID)"
                                  " order by D, T, ID",
            "select first " + n + " * from EVENTS where D <= :D and (D < :D or T < :T or T = :T and ID < :ID)"
                                  " order by D desc, T desc, ID desc",
            {"D", "T", "ID"}};
}

// The journal query as one would write it by hand, with the data module's plans.
RawQueries journalQueries(int n)
{
    using StatementText::SetPlan;
    const QString first = QStringLiteral("select first %1 * from VEVENTS E").arg(n);
    const QString asc = EventsPlanText(QStringLiteral("E"), false);
    const QString desc = EventsPlanText(QStringLiteral("E"), true);
    return {SetPlan(first + " order by D, T", asc, 3), SetPlan(first + " order by D desc, T desc", desc, 3),
            SetPlan(first + " where E.D >= :D and (E.D > :D or E.T > :T) order by D, T", asc, 3),
            SetPlan(first + " where E.D <= :D and (E.D < :D or E.T < :T) order by D desc, T desc", desc, 3),
            {"D", "T"}};
}

Times timeRaw(FBDatabase &db, const RawQueries &queries, int n)
{
    FBTransaction read(&db, FBTransaction::readParams());
    FBStatement first(&db, &read), last(&db, &read), forward(&db, &read), backward(&db, &read);
    first.setSQL(queries.first);
    last.setSQL(queries.last);
    forward.setSQL(queries.forward);
    backward.setSQL(queries.backward);
    Times t;
    QElapsedTimer timer;
    timer.start();
    QVariantList keys = readRows(first, n, queries.keys);
    t.first = since(timer);
    readRows(last, n, queries.keys);
    t.last = since(timer);
    for (int i = 0; i < moves; ++i) {
        FBStatement &st = i < moves / 2 ? forward : backward;
        for (qsizetype k = 0; k < queries.keys.size(); ++k)
            st.setParam(queries.keys[k], keys.value(k));
        // Past an end the walk stays there, as the dataset does.
        if (const QVariantList next = readRows(st, n, queries.keys); !next.isEmpty())
            keys = next;
    }
    t.moves = since(timer);
    return t;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first window alone, opened anew several times in turn with the plain
// query (each from its prepare): the median of each, as the walk's single
// opening is at the mercy of whatever else the machine does.
struct FirstWindow
{
    static constexpr int runs = 7;
    double ours = 0, raw = 0;
};

FirstWindow timeFirstWindow(TFCustomDataSet &ds, FBDatabase &db, const RawQueries &queries, int n)
{
    std::vector<double> ours, raw;
    for (int i = 0; i < FirstWindow::runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        ds.open();
        ds.moveBy(n - 1);
        ours.push_back(since(timer));
        ds.close();
        FBTransaction read(&db, FBTransaction::readParams());
        FBStatement first(&db, &read);
        first.setSQL(queries.first);
        timer.restart();
        readRows(first, n, queries.keys);
        raw.push_back(since(timer));
    }
    return {median(ours), median(raw)};
}

void printTimes(const Times &ours, const Times &raw, const FirstWindow &first, long before, long peak)
{
    std::printf("  %-22s %10s %10s %10s %10s\n", "", "first", "last", "100 moves", "total ms");
    std::printf("  %-22s %10.1f %10.1f %10.1f %10.1f\n", "dataset", ours.first, ours.last, ours.moves, ours.total());
    std::printf("  %-22s %10.1f %10.1f %10.1f %10.1f\n", "plain queries", raw.first, raw.last, raw.moves, raw.total());
    std::printf("  first window, median of %d openings: dataset %.1f ms, plain query %.1f ms\n", FirstWindow::runs,
                first.ours, first.raw);
    std::printf("  ratio: first window %.2f, whole walk %.2f (goal <= 1.5 each); resident memory %ld kB before, "
                "%ld kB peak while scrolling\n",
                first.ours / first.raw, ours.total() / raw.total(), before, peak);
}

void run(int rows)
{
    TestDatabase database(TestDatabase::Empty);
    FBDatabase &db = database.db();
    QElapsedTimer timer;
    timer.start();
    createJournal(db, rows);
    std::printf("%d rows generated in %.1f s\n", rows, timer.elapsed() / 1000.0);
    const RawQueries queries = syntheticQueries();
    timeRaw(db, queries, window); // warms the page cache for both
    const long before = residentKb();
    long peak = before;
    FBTransaction read(&db, FBTransaction::readParams());
    TFCustomDataSet ds;
    ds.setDatabase(&db);
    ds.setTransaction(&read);
    ds.setBufferChunks(window);
    ds.setSelectSQL(select);
    const Times ours = walk(ds, window, peak);
    ds.close();
    const Times raw = timeRaw(db, queries, window);
    printTimes(ours, raw, timeFirstWindow(ds, db, queries, window), before, peak);
}

// Card owners as a large site keeps them: surnames repeating in a few
// thousand forms, first names in a few hundred, no patronymic for some.
void fillOwners(FBDatabase &db, int rows)
{
    FBTransaction fill(&db);
    fill.executeImmediate(QString("execute block as declare i integer = 1; begin"
                                  " while (i <= %1) do begin"
                                  "  insert into CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST,"
                                  "   PWGRAPH)"
                                  "  values (:i, :i, 'Фамилия ' || mod(:i * 7919, 3001), 'Имя ' || mod(:i, 307),"
                                  "   iif(mod(:i, 5) = 0, '', 'Отчество ' || mod(:i, 41)), 0, 0, 0, 0, 0);"
                                  "  i = i + 1; end end")
                              .arg(rows));
    fill.commit();
}

// The owners' grid as one would read it by hand, through the same view in
// the same order, windows taken after or before a row's names and id.
RawQueries ownerQueries(int n)
{
    const QString first = QStringLiteral("select first %1 * from VCARDS").arg(n);
    const QString asc = QStringLiteral(" order by NAME1, NAME2, NAME3, ID");
    const QString desc = QStringLiteral(" order by NAME1 desc, NAME2 desc, NAME3 desc, ID desc");
    const auto after = [](const char *op) {
        return QStringLiteral(" where NAME1 %1 :NAME1 or NAME1 = :NAME1 and (NAME2 %1 :NAME2 or NAME2 = :NAME2"
                              " and (NAME3 %1 :NAME3 or NAME3 = :NAME3 and ID %1 :ID))")
            .arg(QLatin1String(op));
    };
    return {first + asc, first + desc, first + after(">") + asc, first + after("<") + desc,
            {"NAME1", "NAME2", "NAME3", "ID"}};
}

// A grid of a client program's data module over the real schema.
struct GridCase
{
    const char *rowsName;  // what the rows are
    void (*fill)(FBDatabase &db, int rows);
    int appIndex;          // the program that reads the grid
    const char *title;
    TFCustomDataSet &(*grid)(TDMTables &tables);
    RawQueries (*queriesFor)(int n); // the same windows written by hand
};

const GridCase journalGrid{"journal rows in the real schema", bench::FillJournal, ReportsAppIndex,
                           "the data module's journal query",
                           [](TDMTables &t) -> TFCustomDataSet & { return *t.QueryEvents; }, journalQueries};
const GridCase ownersGrid{"card owners", fillOwners, CardsAppIndex, "the card file's owners",
                          [](TDMTables &t) -> TFCustomDataSet & { return *t.TableCards; }, ownerQueries};

// Walks the grid against the queries written by hand, and prints both.
void runGrid(const GridCase &c, int rows)
{
    TestDatabase schema(TestDatabase::FromSchema);
    QElapsedTimer timer;
    timer.start();
    c.fill(schema.db(), rows);
    std::printf("%d %s generated in %.1f s\n", rows, c.rowsName, timer.elapsed() / 1000.0);
    schema.db().detach(); // the data module reads through an attachment of its own
    AppIndex = c.appIndex;
    TDM dm;
    dm.Connect(schema.params());
    TDMTables tables(dm);
    TFCustomDataSet &grid = c.grid(tables);
    const int n = qMax(100, grid.bufferChunks());
    const RawQueries queries = c.queriesFor(n);
    timeRaw(dm.Database, queries, n); // warms the page cache for both
    const long before = residentKb();
    long peak = before;
    const Times ours = walk(grid, n, peak);
    grid.close();
    const Times raw = timeRaw(dm.Database, queries, n);
    std::printf("  %s (window %d):\n", c.title, n);
    printTimes(ours, raw, timeFirstWindow(grid, dm.Database, queries, n), before, peak);
    dm.Disconnect();
}

} // namespace

int main(int argc, char **argv)
{
    // The databases are made as a test makes its own (TestDatabase), which
    // also prepares the embedded engine.
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {200000, 2000000};
    try {
        for (int rows : sizes) {
            run(rows);
            runGrid(journalGrid, rows);
        }
        runGrid(ownersGrid, 100000);
    } catch (const EFBError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
