#include "DynSQL.h"

#include "EFBError.h"

TDynSQL::TDynSQL(FBDatabase *database, bool doException, QObject *owner)
    : QObject(owner),
      m_transaction(database, FBTransaction::writeParams()),
      m_statement(database, &m_transaction),
      m_doException(doException)
{
}

TDynSQL::~TDynSQL()
{
    try {
        Commit();
    } catch (const EFBError &) {
        // Commit already rolled back; a destructor has no caller to tell.
    }
    m_statement.close();
}

void TDynSQL::ExecSQL(const QString &sql)
{
    try {
        m_statement.setSQL(sql);
        // Preparing needs a transaction: a new one starts read-only and is
        // kept so when the statement turns out to be a plain select.
        if (!m_transaction.inTransaction())
            m_transaction.setParams(FBTransaction::readParams());
        m_statement.prepare();
        if (m_statement.type() != FBStatement::Type::Select && m_transaction.hasParam(QStringLiteral("read")))
            restartWritable();
        m_statement.execute();
    } catch (const EFBError &) {
        fail();
    }
}

void TDynSQL::restartWritable()
{
    m_transaction.commit(); // a reading transaction has nothing to keep
    m_transaction.setParams(FBTransaction::writeParams());
    m_transaction.start();
}

void TDynSQL::Commit()
{
    try {
        if (m_transaction.inTransaction())
            m_transaction.commit();
    } catch (const EFBError &) {
        fail();
    }
}

bool TDynSQL::Next()
{
    try {
        return m_statement.fetch();
    } catch (const EFBError &) {
        fail();
        return false;
    }
}

void TDynSQL::fail()
{
    try {
        if (m_transaction.inTransaction())
            m_transaction.rollback();
    } catch (const EFBError &) {
        // The original failure is the one to report.
    }
    m_statement.close();
    if (m_doException)
        throw;
}

void RunOneOff(FBDatabase *database, const QString &sql, const QVariantList &values, const TRowReader &reader)
{
    if (!database)
        throw EFBError(QStringLiteral("Database not assigned"));
    TDynSQL statement(database);
    FBStatement &st = statement.statement();
    try {
        st.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            st.setParam(i, values[i]);
        statement.ExecSQL(sql);
        if (st.type() == FBStatement::Type::Select) {
            while (statement.Next())
                if (reader)
                    reader(st);
        } else if (reader && st.type() == FBStatement::Type::ExecProcedure && st.columnCount() > 0) {
            reader(st);
        }
        statement.Commit();
    } catch (...) {
        st.close();
        if (statement.transaction().inTransaction())
            statement.transaction().rollback();
        throw;
    }
}
