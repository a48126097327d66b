#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <ibase.h>

#include "FBDatabase.h"

// A transaction on one attachment, with its parameters given by name as the
// datasets check them ("read", "write", "read_committed", "rec_version",
// "no_rec_version", "concurrency", "consistency", "wait", "nowait").
class FBTransaction : public QObject
{
    Q_OBJECT
public:
    // The data module's reading transaction: read, read_committed, rec_version, nowait.
    static QStringList readParams();
    // A dataset's own write transaction and a one-off statement's:
    // read_committed, rec_version, nowait.
    static QStringList writeParams();

    explicit FBTransaction(FBDatabase *database, const QStringList &params = writeParams(),
                           QObject *parent = nullptr);
    ~FBTransaction() override;

    FBDatabase *database() const { return m_database; }
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &params);
    bool hasParam(const QString &name) const;

    bool inTransaction() const { return m_handle != 0; }
    void start();
    // Starts the transaction when it is not running.
    void ensureStarted();
    void commit();
    void rollback();
    // Ends the work but keeps the transaction (and its open cursors) alive.
    void commitRetaining();
    void rollbackRetaining();

    // Runs one statement without parameters or results (DDL, simple DML).
    void executeImmediate(const QString &sql);

    isc_tr_handle *handle() { return &m_handle; }

signals:
    // Before commit or rollback end the transaction: readers close their cursors.
    void aboutToEnd();
    void ended();

private:
    QByteArray parameterBlock() const;
    void end(bool commit);
    void onDisconnect();

    QPointer<FBDatabase> m_database;
    QStringList m_params;
    isc_tr_handle m_handle = 0;
};
