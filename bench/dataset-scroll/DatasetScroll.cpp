// Usage: bench_dataset_scroll [ROWS ...]   (default: 200000 2000000)
//
// For each size, builds an EVENTS-like table in a fresh embedded database and
// times, for our dataset (BufferChunks 1000) and for the plain queries it
// stands for ("SELECT FIRST n" in both directions, limited by the last key):
// opening and showing the first window, going to the last row, and 100
// window moves back and forth. Prints the times, their ratio (goal: at most
// 1.5) and the resident memory (goal: the same for every size).
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "FCustomDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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

Times timeDataSet(FBDatabase &db, long &peakKb)
{
    FBTransaction read(&db, FBTransaction::readParams());
    TFCustomDataSet ds;
    ds.setDatabase(&db);
    ds.setTransaction(&read);
    ds.setBufferChunks(window);
    ds.setSelectSQL(select);
    Times t;
    QElapsedTimer timer;
    timer.start();
    ds.open();
    ds.moveBy(window - 1);
    t.first = since(timer);
    ds.last();
    ds.moveBy(-(window - 1));
    t.last = since(timer);
    ds.first();
    for (int i = 0; i < moves; ++i) {
        ds.moveBy(i < moves / 2 ? window : -window);
        peakKb = qMax(peakKb, residentKb());
    }
    t.moves = since(timer);
    return t;
}

// Reads n rows of a statement; returns the keys of the last row read.
QVariantList readRows(FBStatement &st, int n)
{
    QVariantList keys;
    st.execute();
    for (int i = 0; i < n && st.fetch(); ++i)
        keys = {st.value("D"), st.value("T"), st.value("ID")};
    st.close();
    return keys;
}

Times timeRaw(FBDatabase &db)
{
    FBTransaction read(&db, FBTransaction::readParams());
    const QString n = QString::number(window);
    FBStatement first(&db, &read), last(&db, &read), forward(&db, &read), backward(&db, &read);
    first.setSQL("select first " + n + " * from EVENTS order by D, T, ID");
    last.setSQL("select first " + n + " * from EVENTS order by D desc, T desc, ID desc");
    // Keyset conditions bounded on D, so that the index is entered at the row.
    forward.setSQL("select first " + n + " * from EVENTS where D >= :D and (D > :D or T > :T or T = :T and ID > :ID)"
                   " order by D, T, ID");
    backward.setSQL("select first " + n + " * from EVENTS where D <= :D and (D < :D or T < :T or T = :T and ID < :ID)"
                    " order by D desc, T desc, ID desc");
    Times t;
    QElapsedTimer timer;
    timer.start();
    QVariantList keys = readRows(first, window);
    t.first = since(timer);
    readRows(last, window);
    t.last = since(timer);
    for (int i = 0; i < moves; ++i) {
        FBStatement &st = i < moves / 2 ? forward : backward;
        st.setParam("D", keys.value(0));
        st.setParam("T", keys.value(1));
        st.setParam("ID", keys.value(2));
        keys = readRows(st, window);
    }
    t.moves = since(timer);
    return t;
}

void run(const QString &folder, int rows)
{
    FBDatabase db;
    FBConnectParams params;
    params.path = folder + QString("/bench-%1.fdb").arg(rows);
    params.user = "SYSDBA";
    db.create(params, 8192);
    QElapsedTimer timer;
    timer.start();
    createJournal(db, rows);
    std::printf("%d rows generated in %.1f s\n", rows, timer.elapsed() / 1000.0);
    timeRaw(db); // warms the page cache for both
    const long before = residentKb();
    long peak = before;
    const Times ours = timeDataSet(db, peak);
    const Times raw = timeRaw(db);
    std::printf("  %-22s %10s %10s %10s %10s\n", "", "first", "last", "100 moves", "total ms");
    std::printf("  %-22s %10.1f %10.1f %10.1f %10.1f\n", "dataset", ours.first, ours.last, ours.moves, ours.total());
    std::printf("  %-22s %10.1f %10.1f %10.1f %10.1f\n", "plain queries", raw.first, raw.last, raw.moves, raw.total());
    std::printf("  ratio %.2f (goal <= 1.5); resident memory %ld kB before, %ld kB peak while scrolling\n",
                ours.total() / raw.total(), before, peak);
}

} // namespace

int main(int argc, char **argv)
{
    PrepareEmbeddedFirebird();
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {200000, 2000000};
    QTemporaryDir folder;
    try {
        for (int rows : sizes)
            run(folder.path(), rows);
    } catch (const EFBError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
