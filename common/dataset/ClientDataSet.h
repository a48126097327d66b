#pragma once
#include "DataSet.h"
#include "FilterExpression.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <map>

// One index of an in-memory table: its ";"-separated fields, which of them
// sort descending, and whether two rows may share its key.
struct ClientIndexDef
{
    QString name;
    QString fields;
    QString descFields; // ";"-separated; "*" for all of them
    bool unique = false;
};

// An in-memory table on the DataSet core: typed fields added before
// createDataSet, rows kept in the order of the current index (or of
// insertion without one), a text filter in the client datasets' filter
// syntax and a record-filter handler, a key search on the current index,
// and the generic locate and lookup. Nothing is ever written to a
// database; there is no change log.
class TClientDataSet : public DataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);

    // Opens the table empty with the fields added so far.
    void createDataSet();
    // Removes every row; the table stays open.
    void emptyDataSet();
    int recordCount() const { return int(m_view.size()); }
    int recNo() const override;
    bool canModify() const override { return !m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Appends a row with the values in field order and posts it.
    void appendRecord(const QVariantList &values);

    void addIndex(const ClientIndexDef &index);
    // Makes a named index current (empty: insertion order); the cursor
    // stays on its row.
    void setIndexName(const QString &name);
    QString indexName() const { return m_indexName; }
    // The first row whose leading fields of the current index equal the
    // values, made current; false (the cursor stays) when there is none.
    bool findKey(const QVariantList &values);

    // Filter text (FilterExpression syntax over the data fields) and the
    // record filter: a row shows when the table is not filtered, or when it
    // passes both. A text the syntax refuses throws EFilterSyntax.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    std::function<bool(TClientDataSet &, const Record &)> onFilterRecord;

    // The values of a visible row in the current order (0 .. recordCount()-1).
    const Record &recordAt(int row) const;

    // The window is every visible row; a post moves the one row it wrote
    // (windowRecordMoved), any other change of the rows, their order or
    // their filter replaces it.
    int windowCount() const override { return recordCount(); }
    const Record &windowRecord(int index) const override { return recordAt(index); }
    qint64 windowStart() const override { return m_viewStart; }

signals:
    // The rows, their order or their values changed (views re-read).
    void rowsChanged();

protected:
    void internalOpen() override;
    void internalClose() override;
    void internalFirst() override { m_cursor = -1; }
    void internalLast() override { m_cursor = int(m_view.size()); }
    GetResult getRecord(Record &record, GetMode mode) override;
    void internalSetToRecord(const Record &record) override;
    Bookmark bookmarkOf(const Record &record) const override { return {record.position, {}}; }
    bool internalGotoBookmark(const Bookmark &bookmark) override;
    void internalPost() override;
    void internalDelete() override;
    void doAfterPost() override;

private:
    struct SortKey
    {
        QList<int> columns;
        QList<bool> descending;
        bool unique = false;
    };
    SortKey keyOf(const QString &indexName) const;
    bool rowLess(const QVariantList &a, const QVariantList &b, const SortKey &key) const;
    bool sameKey(const QVariantList &a, const QVariantList &b, const SortKey &key) const;
    bool visible(const Record &record);
    // Rebuilds the visible rows in the current order.
    void rebuildView();
    // Puts a changed row (at `from` among the visible rows, -1 for none) at
    // its place; its new index, or -1 when it is not visible.
    int placeInView(qint64 id, int from);
    int viewIndexOf(qint64 id) const;

    std::map<qint64, Record> m_rows; // by row id (insertion order)
    std::vector<qint64> m_view;      // visible row ids, current order
    qint64 m_viewStart = 0;          // the window's number of m_view[0]
    qint64 m_nextId = 0;
    int m_cursor = -1;
    QList<ClientIndexDef> m_indexes;
    QString m_indexName;
    QString m_filterText;
    FilterExpression m_filter;
    bool m_filtered = false;
    bool m_readOnly = false;
};

// A table model over a client dataset's visible rows: one column per
// visible field, with the fields' labels and display texts. rowColour, when
// set, gives a row's background (invalid: none).
class ClientDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ClientDataSetModel(TClientDataSet *dataSet, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Field *fieldOf(int column) const { return m_columns.value(column); }
    std::function<QVariant(const Record &, int role)> rowRole;

private:
    void reset();
    TClientDataSet *m_dataSet;
    QList<Field *> m_columns;
};
