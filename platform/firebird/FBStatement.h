#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "FBVariable.h"

#include <ibase.h>
#include <memory>

#include "FBDatabase.h"
#include "FBTransaction.h"

// A prepared statement. Parameters are written ":NAME" (or :"Name") or '?';
// a name used several times is one parameter. Values are QVariants: a null
// or invalid QVariant is NULL, text, numbers, QDateTime/QDate/QTime,
// QByteArray (blob contents) and FBBlobId are converted to the parameter's
// type by the engine, which rejects what does not fit.
//
//   FBStatement st(&db, &tr);
//   st.setSQL("select NAME from CARDS where ID > :ID order by ID");
//   st.setParam("ID", 10);
//   st.execute();
//   while (st.fetch()) use(st.asString(0));
class FBStatement : public QObject
{
    Q_OBJECT
public:
    enum class Type {
        Unknown = 0, Select = 1, Insert, Update, Delete, DDL, GetSegment, PutSegment,
        ExecProcedure, StartTransaction, Commit, Rollback, SelectForUpdate, SetGenerator, SavePoint
    };

    explicit FBStatement(FBDatabase *database, FBTransaction *transaction = nullptr, QObject *parent = nullptr);
    ~FBStatement() override;

    FBDatabase *database() const { return m_database; }
    FBTransaction *transaction() const { return m_transaction; }
    // Closes an open cursor first; the prepared form survives.
    void setTransaction(FBTransaction *transaction);

    // Setting a different text unprepares the statement.
    void setSQL(const QString &sql);
    QString sql() const { return m_sql; }
    // Off: ':' is left as written (PSQL blocks with local variables).
    void setParamCheck(bool on);

    // Prepares in the statement's transaction (started when needed).
    void prepare();
    bool isPrepared() const { return m_handle != 0; }
    void unprepare();
    Type type() const { return m_type; }

    int paramCount() const { return int(m_paramNames.size()); }
    QString paramName(int index) const { return m_paramNames.at(index); }
    // Index of a named parameter (name as the database normalises it: upper
    // case unless it was quoted), or -1.
    int paramIndex(const QString &name) const;
    // The parameter's type as the database describes it (of its first use).
    FBColumn paramInfo(int index) const;
    // Setting a parameter prepares the statement first.
    void setParam(int index, const QVariant &value);
    // Throws EFBError for an unknown name.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(int index) const { return m_values.at(index); }
    void clearParams();

    // Runs the statement; a select opens its cursor (fetch reads the rows),
    // an executable procedure's output row is readable at once.
    void execute();
    // Reads the next row; false (and the cursor closed) at the end.
    bool fetch();
    bool isOpen() const { return m_open; }
    void close();
    // Rows inserted, updated or deleted by the last execution.
    qint64 affectedRows();
    // The plan the engine chose for the prepared statement, as it prints it
    // ("PLAN JOIN (...)"); empty when it gives none.
    QString plan();

    int columnCount() const { return m_outputs.count(); }
    FBColumn column(int index) const { return m_outputs.column(index); }
    // Index of the column with this alias (ignoring case), or -1.
    int columnIndex(const QString &name) const;

    bool isNull(int index) const;
    QVariant value(int index) const;
    int asInt(int index) const { return value(index).toInt(); }
    qint64 asInt64(int index) const { return value(index).toLongLong(); }
    double asDouble(int index) const { return value(index).toDouble(); }
    // Text columns as they are; text blobs read and decoded; others as text.
    QString asString(int index) const;
    QDateTime asDateTime(int index) const { return value(index).toDateTime(); }
    QDate asDate(int index) const { return value(index).toDate(); }
    QTime asTime(int index) const { return value(index).toTime(); }
    // A blob's contents (empty for null).
    QByteArray asBlob(int index) const;
    // The value as plain data: a blob's contents in place of its id (a text
    // blob as text, any other as its bytes); null as an invalid QVariant.
    QVariant plainValue(int index) const;
    // The plain values of the current row, in column order.
    QVariantList plainRow() const;

    // The same by column name (throws EFBError for an unknown name).
    bool isNull(const QString &name) const { return isNull(requireColumn(name)); }
    QVariant value(const QString &name) const { return value(requireColumn(name)); }
    int asInt(const QString &name) const { return asInt(requireColumn(name)); }
    qint64 asInt64(const QString &name) const { return asInt64(requireColumn(name)); }
    double asDouble(const QString &name) const { return asDouble(requireColumn(name)); }
    QString asString(const QString &name) const { return asString(requireColumn(name)); }
    QDateTime asDateTime(const QString &name) const { return asDateTime(requireColumn(name)); }
    QDate asDate(const QString &name) const { return asDate(requireColumn(name)); }
    QTime asTime(const QString &name) const { return asTime(requireColumn(name)); }
    QByteArray asBlob(const QString &name) const { return asBlob(requireColumn(name)); }

private:
    int requireColumn(const QString &name) const;
    FBTransaction &requireTransaction() const;
    void describe();
    Type readType();
    void bindInputs();
    void onTransactionEnd();

    QPointer<FBDatabase> m_database;
    QPointer<FBTransaction> m_transaction;
    QString m_sql;
    bool m_paramCheck = true;
    isc_stmt_handle m_handle = 0;
    Type m_type = Type::Unknown;
    QStringList m_positionNames;   // the parameter name of every '?'
    QStringList m_paramNames;      // distinct parameters
    QList<int> m_positionParam;    // parameter index of every '?'
    QVariantList m_values;
    FBSqlda m_inputs;
    FBSqlda m_outputs;
    bool m_open = false;
    QMetaObject::Connection m_transactionLink;
};

// What FBQueryRows read: the column names and every row's plain values.
struct FBRows
{
    QStringList columns;
    QList<QVariantList> rows;
};

// Runs one statement, with the values bound in order, in a transaction of
// its own with these parameters, and reads every row it gives (none for a
// statement that is not a select). Commits at the end; a failure rolls
// back and is raised.
FBRows FBQueryRows(FBDatabase *database, const QString &sql, const QVariantList &values = {},
                   const QStringList &transactionParams = FBTransaction::writeParams());
