#pragma once
#include "HostCallback.h"
#include "HostSelection.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <memory>

class FBDatabase;
class FBStatement;
class FBTransaction;

// A template's dataset read a window of rows at a time, as a grid reads
// its query: the statement stays open in its read-only transaction until
// the last row. The rows of a dataset that takes the host's selection are
// those of the host's period that pass its filter, which the statement
// itself applies (HostFilteredSql).
class DataSetCursor
{
public:
    // Rows read at a time, as many as a grid's first window.
    static constexpr int windowRows = 100;

    ~DataSetCursor();
    DataSetCursor(const DataSetCursor &) = delete;
    DataSetCursor &operator=(const DataSetCursor &) = delete;

    // The dataset's name and fields, no rows yet.
    const ReportTable &header() const { return m_header; }
    // Appends the next window of rows to the table; false (nothing
    // appended) at the end. ReportError when it cannot be read or keeps
    // more than maxRows rows.
    bool readWindow(ReportTable &table);
    // Rows fetched from the database so far.
    qint64 fetched() const { return m_fetched; }

private:
    friend class HostConnection;
    DataSetCursor(FBDatabase *database, const ReportDataSetDef &dataSet, const HostSelection &selection, qint64 maxRows);

    ReportTable m_header;
    qint64 m_maxRows;
    qint64 m_kept = 0, m_fetched = 0;
    std::unique_ptr<FBTransaction> m_transaction;
    std::unique_ptr<FBStatement> m_statement;
};

// The database that a template's datasets read, reached through the host:
// "d" and "p" first; when "d" is empty, "D" (the database path) and "P"
// (name=value lines). A host that gives "attachment=<handle>" among the
// lines lends its own open attachment, so the library needs no credentials
// at all; otherwise the library attaches with the lines it was given. The
// reports read in read-only transactions. Failing to connect is not an
// error here: a template that needs the database then fails to read it.
class HostConnection
{
public:
    explicit HostConnection(const HostCallback &host);
    ~HostConnection();

    bool isOpen() const;
    // The rows of a template's dataset: all of them, or, for a dataset that
    // names the host's period (:DFROM, :DTO), those of the period that pass
    // the host's filter. ReportError when it cannot be read, is no plain
    // SELECT, names a parameter that is neither the period nor a dialog
    // control, or keeps more than maxRows rows.
    ReportTable read(const ReportDataSetDef &dataSet, const HostSelection &selection, qint64 maxRows);
    // The same rows as read() gives, a window at a time.
    std::unique_ptr<DataSetCursor> open(const ReportDataSetDef &dataSet, const HostSelection &selection, qint64 maxRows);

private:
    void open(const QString &path, const QString &parameterLines);

    std::unique_ptr<FBDatabase> m_database;
    bool m_borrowed = false;
};
