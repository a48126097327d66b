#pragma once
#include "Field.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class DataLink;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// A dataset's failure of use (wrong state, unknown field...). Database
// failures arrive as EFBError.
class EDataSetError : public std::runtime_error
{
public:
    explicit EDataSetError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Names one record of a dataset, as a value: where the record lay when the
// bookmark was taken and the values of its key fields. Two bookmarks of the
// same row compare equal through DataSet::compareBookmarks wherever the
// row lay.
struct Bookmark
{
    qint64 position = -1;
    QVariantList keys;
    bool isValid() const { return position >= 0 || !keys.isEmpty(); }
};

// One record: the values of the data fields in field order, the values of
// the calculated and lookup fields, and the record's position in its
// dataset's store (the engine's window). The calculated and lookup fields
// of a record read are filled when one of them is first asked for: a window
// of records is read without them, and only the rows shown or visited pay.
struct Record
{
    enum class Flag { Current, BeforeFirst, AfterLast };
    QVariantList values;
    mutable QVariantList calc;
    mutable bool calculated = false;
    qint64 position = -1;
    Flag flag = Flag::Current;
};

// The generic dataset: fields, the record the cursor stands on, the state
// machine browse/edit/insert with its Before/After events, OnNewRecord and
// OnCalcFields, data links with DisableControls/EnableControls, and
// bookmarks. A subclass supplies the records through the protected
// operations (get the next/prior/current record, go to first/last, ...).
class DataSet : public QObject
{
    Q_OBJECT
    // The data module's table number (negative for second copies); the
    // common failure handler reads it to name the table that failed.
    Q_PROPERTY(int Tag READ tag WRITE setTag)
public:
    using Event = std::function<void(DataSet &)>;
    // What a refused post does next: fail with the error, end silently
    // (EAbort), or write the record again (the handler changed it).
    enum class PostErrorAction { Fail, Abort, Retry };
    using PostErrorEvent = std::function<PostErrorAction(DataSet &, const std::exception &error)>;
    enum class GetMode { Current, Next, Prior };
    enum class GetResult { Ok, Bof, Eof, Error };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    bool isActive() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }

    void first();
    void last();
    void next();
    void prior();
    // Moves up to `distance` records (negative: backwards); returns how far it went.
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_bof && m_eof; }
    // Position of the active record as the subclass counts it; 0 when none.
    virtual int recNo() const { return 0; }

    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark &bookmark);
    // 0 for the same row (or when either is invalid); else a stable order.
    virtual int compareBookmarks(const Bookmark &a, const Bookmark &b) const;

    // Re-reads the data; pending edits are posted first.
    void refresh();

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    // Posts pending edits when anything was changed, else cancels them.
    void checkBrowseMode();
    bool isModified() const { return m_modified; }
    virtual bool canModify() const { return false; }

    // Fields. Fields added before open are persistent: the data fields bind
    // to the columns of their names; without persistent data fields every
    // column gets a field at open (and loses it at close).
    const QList<Field *> &fields() const { return m_fieldList; }
    Field *addField(const QString &name, FieldType type, FieldKind kind = FieldKind::Data, int size = 0);
    // Deletes a field added before open; the dataset must be closed.
    void removeField(Field *field);
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const; // throws EDataSetError
    QVariant fieldValue(const QString &name) const { return fieldByName(name)->value(); }

    // ";"-separated fields; a single value or a list of values.
    virtual bool locate(const QString &keyFields, const QVariant &keyValues, bool caseInsensitive = false,
                        bool partialKey = false);
    virtual QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool autoCalcFields() const { return m_autoCalcFields; }
    void setAutoCalcFields(bool on) { m_autoCalcFields = on; }
    // Rows that a control shows at once: how many the subclass reads around
    // a record it repositions to.
    int bufferCount() const { return m_bufferCount; }
    void setBufferCount(int count) { m_bufferCount = qMax(1, count); }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost, afterPost;
    Event beforeCancel, afterCancel, beforeDelete, afterDelete;
    Event beforeScroll, afterScroll, beforeRefresh, afterRefresh;
    Event onNewRecord, onCalcFields;
    // Asked when the database refuses a post; none: the error propagates.
    PostErrorEvent onPostError;

    // A blob or memo field's contents from what its record stores (the
    // engine stores blob identifiers and reads the contents on demand).
    virtual QVariant blobValue(const Field &, const QVariant &stored) const { return stored; }

    // A field's value and text in a record other than the active one (a row
    // of a view); converters and calculated fields see that record as active.
    QVariant valueIn(const Field &field, const Record &record) const;
    QString textIn(const Field &field, const Record &record) const;

    // Field access from Field; the record depends on the state.
    QVariant fieldValue(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);

    // The window of records a view shows (DataSetTableModel), numbered
    // 0 .. windowCount()-1 in the dataset's order. A dataset that reads from
    // a database holds only part of its rows and moves its window as a view
    // scrolls; one in memory shows all of its rows at once. windowStart()
    // numbers the window's first record: a window read on or dropped at an
    // end keeps the numbers of the records it still holds, and a window
    // replaced numbers its records anew beyond the old ones, so that a view
    // can tell the two apart (windowChanged after each change).
    virtual int windowCount() const { return 0; }
    virtual const Record &windowRecord(int index) const;
    virtual qint64 windowStart() const { return 0; }
    virtual bool firstIsReal() const { return true; }
    virtual bool lastIsReal() const { return true; }
    // Reads one more record at the window's end or start; false at the end of the data.
    virtual bool fetchForward() { return false; }
    virtual bool fetchBackward() { return false; }
    // Fills the window from the first, respectively the last, row.
    virtual void windowToFirst() {}
    virtual void windowToLast() {}

signals:
    // The window's content moved (records read, dropped or replaced).
    void windowChanged();
    // One record of the window moved from index `from` to index `to` (-1:
    // it came into, respectively left, the window); the other records kept
    // their order and windowStart stays. Sent as soon as the window holds
    // the change, while the dataset may still be in its post; windowChanged
    // follows.
    void windowRecordMoved(int from, int to);

protected:
    struct FieldDef
    {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        int precision = 0;
        bool readOnly = false;
        bool charColumn = false;
    };

    // What a subclass supplies.
    virtual void internalOpen() = 0; // runs the query, calls bindFields
    virtual void internalClose() = 0;
    virtual void internalFirst() = 0; // cursor before the first record
    virtual void internalLast() = 0;  // cursor after the last record
    virtual GetResult getRecord(Record &record, GetMode mode) = 0;
    virtual void internalSetToRecord(const Record &record) = 0;
    virtual Bookmark bookmarkOf(const Record &record) const = 0;
    // Positions the cursor on the bookmark's record; false when it is gone.
    virtual bool internalGotoBookmark(const Bookmark &bookmark) = 0;
    virtual void internalRefresh() {}
    virtual void internalEdit() {}
    virtual void internalInsert() {}
    virtual void internalPost() {}
    virtual void internalCancel() {}
    virtual void internalDelete() {}
    // Runs before close while the records are still there.
    virtual void beforeInternalClose() {}
    // The notifications around a post and a new record; a subclass that
    // fills fields first (generators, master keys) calls these after.
    virtual void doBeforePost() { fireEvent(beforePost); }
    virtual void doAfterPost() { fireEvent(afterPost); }
    virtual void doOnNewRecord() { fireEvent(onNewRecord); }
    // A post outside edit and insert; a subclass that dropped the record of
    // a failed post raises that failure again here.
    virtual void postOutsideEditing() {}

    // Creates fields for the definitions (unless persistent ones exist) and
    // binds data fields to their column indexes.
    void bindFields(const QList<FieldDef> &defs);
    const Field *findCalculated(const QString &name) const;
    int dataFieldCount() const { return m_dataFieldCount; }
    Record newRecord() const;
    // Fills the calculated and lookup fields of a record (a new or edited
    // one at once; one read when a field of them is first asked for).
    void calculateFields(const Record &record);
    // Re-reads the active record after the subclass moved its cursor.
    void resync();
    const Record &activeRecord() const;
    Record &current() { return m_current; }
    // The record being edited or inserted.
    Record &editRecord() { return m_edit; }
    void notify(void (DataLink::*event)());
    void notifyRecordChanged(Field *field);
    void checkActive() const;

private:
    friend class DataLink;
    void addLink(DataLink *link) { m_links.push_back(link); }
    void removeLink(DataLink *link);
    void setState(DataSetState state);
    void clearRecord();
    void scrolled(const std::function<void()> &move);
    void goToEnd(bool last);
    void leaveEditing(const Event &before, void (DataSet::*work)(), const Event &after);
    void postWithErrorEvent();
    void fireEvent(const Event &event) { if (event) event(*this); }
    void computeLookups(const Record &record);

    DataSetState m_state = DataSetState::Inactive;
    QList<Field *> m_fieldList;
    std::vector<std::unique_ptr<Field>> m_fields;     // persistent: added before open
    std::vector<std::unique_ptr<Field>> m_autoFields; // made for the columns at open
    int m_dataFieldCount = 0;
    int m_calcCount = 0;
    Record m_current;
    Record m_edit;
    const Record *m_calcRecord = nullptr;
    mutable const Record *m_viewRecord = nullptr;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_autoCalcFields = true;
    int m_bufferCount = 20;
    int m_disableCount = 0;
    int m_tag = 0;
    bool m_heldBack = false;
    std::vector<DataLink *> m_links;
};
