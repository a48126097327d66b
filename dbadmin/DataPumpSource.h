#pragma once
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "ParadoxReader.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// One row of a transfer source: its columns by name, in any case.
class TPumpRow
{
public:
    TPumpRow() = default;
    TPumpRow(QStringList names, QVariantList values) : m_names(std::move(names)), m_values(std::move(values)) {}
    int index(const QString &name) const;
    bool has(const QString &name) const { return index(name) >= 0; }
    // Null for a missing column.
    QVariant value(const QString &name) const;

private:
    QStringList m_names;
    QVariantList m_values;
};

// Which rows of a source table a transfer takes: the condition for a
// database source (our own text, never values of the source) and the same
// condition as a test of a row for a folder of Paradox tables.
struct TPumpFilter
{
    QString sql;
    std::function<bool(const TPumpRow &)> accept;
};

// The rows of one opened source table, in order.
class TPumpCursor
{
public:
    virtual ~TPumpCursor() = default;
    virtual int Total() const = 0;
    // The next row; false at the end.
    virtual bool Next(TPumpRow &row) = 0;
};

// Runs a statement with bound values in a transaction of its own; the rows
// of a select, text blobs as text and other blobs as their bytes. Errors are raised.
QList<QVariantList> PumpQuery(FBDatabase &database, const QString &sql, const QVariantList &values = {});

// A database of an older edition or product that the transfer reads.
class TPumpSource
{
public:
    virtual ~TPumpSource() = default;
    // True for a folder of Paradox tables.
    virtual bool IsFolder() const = 0;
    // The rows of a table under a filter (newest moment first for the
    // journal); null when the source has no such table.
    virtual std::unique_ptr<TPumpCursor> Open(const QString &table, const TPumpFilter &filter,
                                              const QString &order = QString()) = 0;
    // The rows of a question with bound values (database sources; a folder
    // answers nothing). Errors are raised.
    virtual QList<QVariantList> Query(const QString &sql, const QVariantList &values = {}) = 0;
    // A statement with bound values, committed (database sources only).
    virtual void Execute(const QString &sql, const QVariantList &values = {}) = 0;
};

// A folder of Paradox tables ("<name>.db" in any case). Open raises
// TParadoxTableRefused for a table that cannot be read and
// TParadoxReadCancelled when the operator stops the reading.
class TFolderSource : public TPumpSource
{
public:
    explicit TFolderSource(QString folder);
    TParadoxReader Reader;
    bool IsFolder() const override { return true; }
    std::unique_ptr<TPumpCursor> Open(const QString &table, const TPumpFilter &filter,
                                      const QString &order = QString()) override;
    QList<QVariantList> Query(const QString &, const QVariantList & = {}) override { return {}; }
    void Execute(const QString &, const QVariantList & = {}) override {}
    // The path of a table of the folder, or empty.
    QString TablePath(const QString &table) const;
    // The numbers of the older edition's journal tables "Ev<n>.db", ascending.
    QList<int> EventTableNumbers() const;

private:
    QString m_folder;
};

// A database file read through the database server with a connection of its own.
class TFileSource : public TPumpSource
{
public:
    explicit TFileSource(const FBConnectParams &params);
    ~TFileSource() override;
    bool IsFolder() const override { return false; }
    std::unique_ptr<TPumpCursor> Open(const QString &table, const TPumpFilter &filter,
                                      const QString &order = QString()) override;
    QList<QVariantList> Query(const QString &sql, const QVariantList &values = {}) override;
    void Execute(const QString &sql, const QVariantList &values = {}) override;
    FBDatabase &Database() { return m_database; }

private:
    FBDatabase m_database;
    FBTransaction m_transaction;
};

// How the transfer reaches a source database file: with the current
// database's user and password only where they would go anyway (the engine
// of this machine, or the server of the current database); a source on
// another host gets the login stored for its own path, so the current
// credentials never travel to a host they were not meant for.
FBConnectParams SourceConnectParams(const QString &sourcePath, const FBConnectParams &current);
