#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include "FBStatement.h"
#include "FBTransaction.h"

class FBDatabase;

// One SQL statement run outside the datasets, in a transaction of its own
// (read_committed, rec_version, nowait), so that it can be committed or
// rolled back without touching the data module's transactions. A statement
// that only reads (a plain select, as the prepared statement tells) starts
// the transaction read-only; a statement that writes after it ends that
// reading transaction and starts a writable one.
//
//   TDynSQL sql(&db);
//   sql.ExecSQL("select ID, NAME from CARDS");
//   while (sql.Next()) use(sql.statement().asString(1));
//
// A failure rolls the transaction back and closes the statement; it is
// passed on to the caller when DoException is set (the default), else the
// call returns quietly (ExecSQL does nothing more, Next gives false).
class TDynSQL : public QObject
{
    Q_OBJECT
public:
    explicit TDynSQL(FBDatabase *database, bool doException = true, QObject *owner = nullptr);
    // Commits what is still open (a failure is swallowed: nothing can be told here).
    ~TDynSQL() override;

    bool DoException() const { return m_doException; }
    void setDoException(bool on) { m_doException = on; }

    // Sets the text and runs it, starting the own transaction when it is not active.
    void ExecSQL(const QString &sql);
    // Commits the own transaction when it is active.
    void Commit();
    // Moves to the next row of a running query; false at the end.
    bool Next();

    // The statement: parameters before ExecSQL, columns of the current row after Next.
    FBStatement &statement() { return m_statement; }
    FBTransaction &transaction() { return m_transaction; }

private:
    void restartWritable();
    // Rolls back, closes and passes the failure on when DoException.
    void fail();

    FBTransaction m_transaction;
    FBStatement m_statement;
    bool m_doException;
};

// Reads one row of a one-off statement's result.
using TRowReader = std::function<void(FBStatement &)>;

// One statement through a TDynSQL, with the values bound in order, committed
// at once; the reader sees each row of a select, or the output row of an
// executable procedure. A failure (the reader's included) rolls back and
// propagates. A select may run read-only (as above), so a procedure that
// writes is called with EXECUTE PROCEDURE.
void RunOneOff(FBDatabase *database, const QString &sql, const QVariantList &values = {},
               const TRowReader &reader = {});
