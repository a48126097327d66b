// Rows per second of single-row insert + commit into EVENTS, whose triggers
// complete the row and move zone occupancy and object states, against the
// same rows into a bare table with the journal's primary key, foreign keys
// and indexes but no triggers: the ratio is what the triggers cost. The
// pages written per row (the engine's own count) say the same without the
// disk's noise.
//   bench_journal_insert [rows]   (default 5000)
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The order must match the VALUES list in insertRate, where APPLICATION, EVENT and PALEVEL are the
// literals 3, 100 and 1.
const char *const columns = "D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN, PAZONEOUT";

// Returns rows per second, commits included. Both tables get identical rows, so two results differ
// only by what the tables themselves cost. The ids it uses must exist already: prepareSite adds
// the cards, keys, zone and level.
double insertRate(FBDatabase &db, const QString &table, int rows)
{
    FBTransaction transaction(&db);
    FBStatement insert(&db, &transaction);
    // A table name cannot be bound as a parameter, so it is put into the text; the values are
    // bound anew for each row.
    insert.setSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (:D, :T, :PCARD, 3, 100, :POBJECT, :PKEY, 1, :ZIN, :ZOUT)")
                      .arg(table, QString::fromLatin1(columns)));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        transaction.start();
        const int card = 1 + i % 50;
        // Fifty cards enter one after another, then the same fifty leave: i = 0 takes card 1 into
        // zone 1 through object 1, i = 50 takes it out through object 2. Each card thus alternates
        // between entering and leaving.
        const bool entering = (i / 50) % 2 == 0;
        // Rows are one second apart, T being in milliseconds: i = 86399 gives T = 86399000, and i
        // = 86400 moves on to day 739952 at T = 0. This keeps (D, T), the primary key, unique
        // within a run.
        insert.setParam(QStringLiteral("D"), 739951 + i / 86400);
        insert.setParam(QStringLiteral("T"), (i % 86400) * 1000);
        insert.setParam(QStringLiteral("PCARD"), card);
        insert.setParam(QStringLiteral("POBJECT"), entering ? 1 : 2);
        insert.setParam(QStringLiteral("PKEY"), card);
        insert.setParam(QStringLiteral("ZIN"), entering ? 1 : 0);
        insert.setParam(QStringLiteral("ZOUT"), entering ? 0 : 1);
        insert.execute();
        transaction.commit();
    }
    // Elapsed time is in milliseconds, so 5000 rows in 2000 ms give 2500 rows/s. The lower limit
    // of 1 avoids dividing by zero on a very short run.
    return rows * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

// The pages this connection has written so far.
qint64 pagesWritten(FBDatabase &db)
{
    // Firebird keeps one snapshot of the monitoring tables for a whole transaction, so each
    // reading needs a new one to see the current counter.
    FBTransaction transaction(&db);
    transaction.start();
    FBStatement statement(&db, &transaction);
    statement.setSQL(QStringLiteral("SELECT I.MON$PAGE_WRITES FROM MON$ATTACHMENTS A "
                                    "JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID "
                                    "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    statement.execute();
    const qint64 pages = statement.fetch() ? statement.asInt64(0) : 0;
    statement.close();
    transaction.commit();
    return pages;
}

// Creates what the measured rows refer to, then the bare table. insertRate uses fixed numbers
// (zone 1, level 1, cards and keys 1 to 50), so the generated ids must start at 1 and follow the
// order of insertion.
void prepareSite(FBDatabase &db)
{
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(QStringLiteral("INSERT INTO AZONES (NAME) VALUES ('Офис')"));
    transaction.executeImmediate(QStringLiteral("INSERT INTO ALEVELS (NAME) VALUES ('Все')"));
    for (int i = 1; i <= 50; ++i) {
        transaction.executeImmediate(QStringLiteral("INSERT INTO CARDS (NAME1) VALUES ('Сотрудник %1')").arg(i));
        transaction.executeImmediate(QStringLiteral("INSERT INTO KEYS (K) VALUES (%1)").arg(1000 + i));
    }
    transaction.commit();
    // The journal's primary key, foreign keys and indexes, without its triggers.
    for (const char *ddl : {
             "CREATE TABLE BARE_EVENTS (D INTEGER NOT NULL, T INTEGER NOT NULL, PCARD INTEGER, PUSER INTEGER,"
             " PCOMPUTER INTEGER, APPLICATION SMALLINT, EVENT SMALLINT, POBJECT INTEGER, PKEY INTEGER,"
             " PALEVEL INTEGER, PGLEVEL INTEGER, PAZONEIN INTEGER, PAZONEOUT INTEGER, PMAKET INTEGER,"
             " CONSTRAINT BARE_PK PRIMARY KEY (D, T))",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PCARD) REFERENCES CARDS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PUSER) REFERENCES USERS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PCOMPUTER) REFERENCES COMPS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PKEY) REFERENCES KEYS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PALEVEL) REFERENCES ALEVELS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PGLEVEL) REFERENCES GLEVELS (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PAZONEOUT) REFERENCES AZONES (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PAZONEIN) REFERENCES AZONES (ID)",
             "ALTER TABLE BARE_EVENTS ADD FOREIGN KEY (PMAKET) REFERENCES MAKETS (ID)",
             "CREATE DESCENDING INDEX BARE_DTS_DESC ON BARE_EVENTS (D, T)",
             "CREATE INDEX BARE_PCARDS ON BARE_EVENTS (PCARD, D, T)",
             "CREATE INDEX BARE_PKEYS ON BARE_EVENTS (PKEY, D, T)"}) {
        // Firebird completes much of its DDL work at commit, so each statement has its own
        // transaction, and the table is in place before the constraints and indexes that build on
        // it.
        transaction.start();
        transaction.executeImmediate(QString::fromLatin1(ddl));
        transaction.commit();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    QTextStream out(stdout);
    // Declared before db, so it is destroyed after it; the folder is deleted together with the
    // database file.
    QTemporaryDir dir;
    PrepareEmbeddedFirebird();
    FBDatabase db;
    FBConnectParams params;
    params.path = dir.path() + QStringLiteral("/bench.gdb");
    params.user = QStringLiteral("SYSDBA");
    CreateGardixDatabase(db, params);
    prepareSite(db);
    // Read after prepareSite, so the setup's writes stay out of the result. The reading between
    // the two runs ends the first interval and starts the second.
    const qint64 before = pagesWritten(db);
    const double bare = insertRate(db, QStringLiteral("BARE_EVENTS"), rows);
    const qint64 afterBare = pagesWritten(db);
    const double journal = insertRate(db, QStringLiteral("EVENTS"), rows);
    const qint64 afterJournal = pagesWritten(db);
    // A ratio of 0.25 would mean that EVENTS takes rows at a quarter of the bare table's speed.
    out << "rows per run:                                   " << rows << "\n"
        << "bare table (same keys and indexes), rows/s:     " << qRound(bare) << "\n"
        << "EVENTS (keys, indexes and triggers), rows/s:    " << qRound(journal) << "\n"
        << "pages written per row, bare table:              "
        << QString::number(double(afterBare - before) / rows, 'f', 2) << "\n"
        << "pages written per row, EVENTS:                  "
        << QString::number(double(afterJournal - afterBare) / rows, 'f', 2) << "\n"
        << "ratio (EVENTS / bare: what the triggers leave): " << QString::number(journal / bare, 'f', 2) << "\n";
    // Closes the connection while the database file still exists, as the folder goes when main
    // returns.
    db.detach();
    return 0;
}
