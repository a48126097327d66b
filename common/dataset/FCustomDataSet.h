#pragma once
#include "DataLink.h"
#include "DataSet.h"
#include "StatementText.h"

#include "FBStatement.h"

#include <QFlags>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "FBDatabase.h"
#include "FBTransaction.h"

// The dataset under every table and query: reads a select that ends in an
// ORDER BY whose keys identify a row, and never the whole result. It holds a
// window of at most BufferChunks records and reaches any record (first, last,
// a bookmark's, a located one) with one or two short statements derived from
// the select: the same select reversed, and variants limited to the rows
// after or before a given row. Scrolling past a window edge drops half of
// the window and reads on.
//
// Reading is this class; writing (edit, insert, post, delete) comes with the
// table and query datasets built on it, so for now it refuses edits.
class TFCustomDataSet : public DataSet
{
    Q_OBJECT
public:
    enum NavigateOption {
        opUseFirstStatement = 1,       // statements that look for one row get FIRST 1
        opUseCyrCollate = 2,           // case-insensitive comparisons use PXW_CYRL
        opCheckNullsInRefreshWhere = 4 // "= :P" with a null P becomes IS NULL in the refresh
    };
    Q_DECLARE_FLAGS(NavigateOptions, NavigateOption)
    enum LocateOptionExt { leCaseInsensitive = 1, lePartialKey = 2, leContaining = 4 };
    Q_DECLARE_FLAGS(LocateOptionsExt, LocateOptionExt)

    explicit TFCustomDataSet(QObject *parent = nullptr);
    ~TFCustomDataSet() override;

    // Setting the database also sets the transaction to the database's
    // default transaction when none is set. Before the database disconnects
    // or the transaction ends the dataset closes (its cursors and records
    // live in them); the events below follow.
    void setDatabase(FBDatabase *database);
    FBDatabase *database() const { return m_database; }
    void setTransaction(FBTransaction *transaction);
    FBTransaction *transaction() const { return m_transaction; }

    Event beforeDatabaseDisconnect, afterDatabaseDisconnect, databaseFree;
    Event beforeTransactionEnd, afterTransactionEnd, transactionFree;

    NavigateOptions options() const { return m_options; }
    void setOptions(NavigateOptions options) { m_options = options; }
    // The window's size; at open raised to 100 when smaller and to the next even number.
    int bufferChunks() const { return m_bufferChunks; }
    void setBufferChunks(int chunks) { m_bufferChunks = chunks; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool canModify() const override { return false; }

    // The select; setting a different text closes the dataset.
    QString selectSQL() const { return m_selectText; }
    void setSelectSQL(const QString &sql);
    // Reads one row by its key; must deliver the select's columns.
    QString refreshSQL() const { return m_refreshText; }
    void setRefreshSQL(const QString &sql) { m_refreshText = sql; }
    // ";"-separated key fields of bookmarks (RELATION.COLUMN allowed);
    // empty: the ORDER BY keys.
    QString keyFieldsForBookmark() const { return m_keyFieldsForBookmark; }
    void setKeyFieldsForBookmark(const QString &fields) { m_keyFieldsForBookmark = fields; }
    // Values of the select's own parameters, by name.
    void setParamValue(const QString &name, const QVariant &value) { m_params[name.toUpper()] = value; }
    QVariant paramValue(const QString &name) const { return m_params.value(name.toUpper()); }

    // The master whose current record gives the "M$S$T$_" + field
    // parameters; the select is run again when the master moves. While the
    // master is closed those parameters are null, so the detail shows no rows.
    void setMasterSource(DataSet *master);
    DataSet *masterSource() const { return m_masterLink.dataSet(); }

    // Locating a row by field values (";"-separated fields; a value or a
    // list of values). A plain locate without options looks in the active
    // record and the window first; otherwise one short statement asks the
    // database and the window is rebuilt around the row found. Not found:
    // the cursor stays and the result is false.
    bool locate(const QString &keyFields, const QVariant &keyValues, bool caseInsensitive = false,
                bool partialKey = false) override;
    bool locateExt(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options = {});
    // The next (prior) matching row after (before) the active one.
    bool locateNext(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options = {});
    bool locatePrior(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options = {});
    // The first row whose keys are at least the values, when the fields lead
    // the ORDER BY (else a plain locate); none: the last row, and true.
    bool locateNearest(const QString &keyFields, const QVariant &keyValues);
    // The result fields' value (a list for several) of the matching row; the cursor never moves.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) override;

    // Re-reads the data, around the active record with keepPosition, else from the first row.
    void reQuery(bool keepPosition);
    int recNo() const override;
    int compareBookmarks(const Bookmark &a, const Bookmark &b) const override;
    // The ORDER BY key names of the select.
    QStringList getFieldsInOrder() const;
    FBStatement *getQSelect() const { return m_qSelect.get(); }
    // A column's value in a record (null for an unknown name).
    QVariant getFieldValue(const QString &fieldName, const Record &record) const;
    QVariant blobValue(const Field &field, const QVariant &stored) const override;

    // The window, for views that show it as it moves (TFDataSetModel).
    // Records are numbered 0 .. windowCount()-1 in result order; each keeps
    // its position (Record::position) while it stays in the window.
    int windowCount() const { return m_hi - m_lo; }
    // Records the window can hold: BufferChunks as adjusted at open.
    int windowCapacity() const { return m_n; }
    const Record &windowRecord(int index) const { return m_window[size_t(m_lo + index)]; }
    bool firstIsReal() const { return m_firstIsReal; }
    bool lastIsReal() const { return m_lastIsReal; }
    // Reads one more record at the window's end or start (dropping half of
    // the window when it is full); false at the end of the data.
    bool fetchForward();
    bool fetchBackward();
    // Fills the window from the first, respectively the last, row.
    void windowToFirst();
    void windowToLast();

signals:
    // The window's content moved (records read, dropped or replaced).
    void windowChanged();

protected:
    void internalOpen() override;
    void internalClose() override;
    void internalFirst() override;
    void internalLast() override;
    GetResult getRecord(Record &record, GetMode mode) override;
    void internalSetToRecord(const Record &record) override;
    Bookmark bookmarkOf(const Record &record) const override;
    bool internalGotoBookmark(const Bookmark &bookmark) override;
    void internalRefresh() override;

    // Derives the navigation selects from the select.
    virtual void prepareSelects();
    // The value of a "M$S$T$_" + field parameter.
    virtual QVariant getMasterValue(const QString &fieldName) const;
    virtual void setSelectParams();
    int dialect() const;

private:
    struct ColumnMap
    {
        FBColumn column;
        int dataIndex = -1; // -1: skipped (a type without field)
        bool computed = false;
    };

    void checkConnection();
    void createStatements();
    void buildColumnMap();
    void markComputedColumns();
    QList<FieldDef> fieldDefs() const;
    int columnOfKey(const QString &key) const;
    void resolveKeys();
    void prepareDerived();
    void checkRefreshColumns();
    void fillParams(FBStatement &statement, const Record &record);
    void execute(FBStatement &statement, const Record *record);
    Record readRow(const FBStatement &statement);
    void store(int index, const FBStatement &statement);
    bool sameKeys(const Record &record, const QVariantList &keys) const;
    QVariantList keyValues(const Record &record) const;

    void resetWindow();
    void restartAtEnd(bool last);
    void readFrom(FBStatement *stream, bool descending);
    void compact();
    void shiftForward();
    void shiftBackward();
    bool extendForward();
    bool extendBackward();
    void reanchor(const Record &record);
    bool fillWindowAt(FBStatement &statement);
    bool refreshAt(const Record &record);
    QString keyLocateText(const QVariantList &keys);
    enum class LocateMode { Plain, Nearest, Next, Prior };
    bool locateRow(const QString &keyFields, const QVariant &keyValues, LocateMode mode, LocateOptionsExt options);
    int findInWindow(const QStringList &names, const QVariantList &values);
    void prefetchForLocate();
    bool prepareLocate(const QStringList &names, const QVariantList &values, LocateMode mode, LocateOptionsExt options);
    bool isOrderPrefix(const QStringList &names) const;
    void onMasterChange();

    QPointer<FBDatabase> m_database;
    QPointer<FBTransaction> m_transaction;
    QList<QMetaObject::Connection> m_databaseLinks, m_transactionLinks;
    NavigateOptions m_options = opCheckNullsInRefreshWhere;
    int m_bufferChunks = 1000;
    bool m_readOnly = false;
    QString m_selectText;
    QString m_refreshText;
    QString m_keyFieldsForBookmark;
    QVariantMap m_params;
    MasterDataLink m_masterLink;

    std::unique_ptr<FBStatement> m_qSelect, m_qSelectPart, m_qSelectDesc, m_qSelectDescPart, m_qRefresh, m_qLocate;
    FBStatement *m_stream = nullptr; // CurrentSelect: the select the window is read from
    bool m_descending = false;       // m_stream reads backwards from the window's start
    bool m_attached = false;         // m_stream continues at its window edge

    std::vector<ColumnMap> m_columns;
    StatementText::KeyList m_orderKeys;
    QList<int> m_orderColumns; // column of every ORDER BY key
    QList<int> m_keyColumns;   // column of every bookmark key

    std::vector<Record> m_window;
    int m_n = 0;     // window size (BufferChunks as adjusted)
    int m_lo = 0;    // first filled index
    int m_hi = 0;    // after the last filled index
    int m_cur = -1;  // cursor index
    qint64 m_base = 0; // position of the record at index 0
    bool m_firstIsReal = true;
    bool m_lastIsReal = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFCustomDataSet::NavigateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFCustomDataSet::LocateOptionsExt)
