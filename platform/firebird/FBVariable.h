#pragma once
#include <QString>
#include <QVariant>

#include <ibase.h>
#include <vector>

class FBDatabase;
class FBTransaction;

// Firebird's BOOLEAN type code (not in every ibase.h).
#ifndef SQL_BOOLEAN
#define SQL_BOOLEAN 32764
#endif
#ifndef SQL_NULL
#define SQL_NULL 32766
#endif

// What the database says about one column of a result or one parameter.
struct FBColumn
{
    QString name;     // the alias: the name the result gives the column
    QString field;    // the column's own name, empty for expressions
    QString relation; // the table or view it comes from, empty for expressions
    short sqlType = 0; // without the nullable bit
    short subType = 0; // blob sub-type, or character set of text
    short scale = 0;
    short length = 0;  // bytes
    bool nullable = false;
};

// Owns an XSQLDA and the buffers its variables point at.
class FBSqlda
{
public:
    explicit FBSqlda(int count = 1);
    FBSqlda(const FBSqlda &) = delete;
    FBSqlda &operator=(const FBSqlda &) = delete;

    void resize(int count);
    XSQLDA *get() { return reinterpret_cast<XSQLDA *>(m_memory.data()); }
    const XSQLDA *get() const { return reinterpret_cast<const XSQLDA *>(m_memory.data()); }
    int count() const { return get()->sqld; }
    XSQLVAR &var(int i) { return get()->sqlvar[i]; }
    const XSQLVAR &var(int i) const { return get()->sqlvar[i]; }
    // The described column (for inputs: as described, whatever was bound since).
    FBColumn column(int i) const;

    // Points every variable at a buffer fitting its described type (outputs).
    void allocateOutputs();
    // Keeps the described types of the inputs, to which setInput returns.
    void rememberDescribed();
    // Sets input variable i to value, coercing the variable's type to the value's.
    void setInput(int i, const QVariant &value, FBDatabase &database, FBTransaction &transaction);

private:
    std::vector<char> m_memory;
    std::vector<QByteArray> m_buffers;
    std::vector<short> m_nullFlags;
    std::vector<XSQLVAR> m_described;
};

// The value of an output variable: null, int, qint64, double (scaled
// numbers), QString, QDateTime, QDate, QTime, bool or FBBlobId.
QVariant ReadVariable(const XSQLVAR &var, const FBDatabase &database);
bool IsNullVariable(const XSQLVAR &var);

// Conversions between Firebird's date and time forms and Qt's.
QDate FromIscDate(ISC_DATE date);
QTime FromIscTime(ISC_TIME time);
ISC_DATE ToIscDate(const QDate &date);
ISC_TIME ToIscTime(const QTime &time);
