#pragma once
#include "CommonErrors.h"
#include "DataSet.h"

#include <QString>

#include <exception>

class TDM;
class TFTable;

// True from the end of a before-post until the following after-post, and
// while an id is fetched from a generator: forms skip reloading pictures and
// extra fields of the current owner while it is set.
inline bool IsPosting = false;

// Which of the shared handlers a dataset gets.
enum class TableWiring {
    None,          // second copies and journal-side datasets: nothing is journaled here
    AfterPostOnly, // journal and refresh after a post or delete (the panel key table)
    Full           // every editable dataset
};

// The handlers every table dataset of the data module is wired to, so that
// editing behaves the same in every program: details wait for their master,
// new rows get defaults, master keys and ids, every change of a
// configuration table is journaled (event 5) and announced through the
// refresh counters, and key violations are explained by the fields concerned.
class TTableHandlers
{
public:
    enum ChangeKind { ckDelete = 0, ckEdit = 2, ckInsert = 3 };
    enum class DataAction { Fail, Abort };

    explicit TTableHandlers(TDM &dm) : m_dm(dm) {}

    void Wire(TFTable *table, TableWiring wiring);

    void TableBeforeEdit(DataSet &dataSet);
    void TableAfterInsert(DataSet &dataSet);
    void TableAfterEdit(DataSet &dataSet);
    void TableBeforePost(DataSet &dataSet);
    void TableWParamsBeforePost(DataSet &dataSet);
    void TableAfterPost(DataSet &dataSet);
    // The after-post step for rows written past the dataset (several rows
    // in one transaction): one journal row naming the change and one
    // refresh signal for the table.
    void JournalChange(DataSet &dataSet, int changeKind, const QString &recordText);
    // After post and delete of the group declines: journaled and announced as the owner's declines.
    void TableWGroupDeclinesAfterPost(DataSet &dataSet);
    void TableBeforeCancel(DataSet &dataSet);
    void TableBeforeDelete(DataSet &dataSet);
    void TableAfterDelete(DataSet &dataSet);
    void TableEditError(DataSet &dataSet);
    // A refused post: a key violation asks message 9132 (Yes cancels the
    // row) and answers Abort; any other error answers Fail.
    DataAction TablePostError(DataSet &dataSet, const TExceptionInfo &error);
    // A refused link between devices is dropped without a word.
    DataAction TablePanelConnectDevicesPostError(DataSet &dataSet, const TExceptionInfo &error);

    // Posts a dataset of the module; a refused post goes through its post
    // error handler: Abort raises EAbort, Fail rethrows the error.
    void Post(DataSet &dataSet);
    // Edit and delete with the edit error handler.
    void Edit(DataSet &dataSet);
    void Remove(DataSet &dataSet);

    // The display labels of the fields of the first usable unique index
    // ("" when none), as message 9132 names them.
    static QString KeyFieldLabels(const TFTable &table);

    int LastChangeKind() const { return m_changeKind; }
    QString LastRecordText() const { return m_recordText; }
    // The owner's declines dataset (table 46) that group declines are journaled under.
    TFTable *OwnerDeclines = nullptr;

private:
    void remember(DataSet &dataSet, int kind);
    void copyMasterKeys(DataSet &dataSet);
    void runWithEditError(DataSet &dataSet, void (DataSet::*operation)());

    TDM &m_dm;
    int m_changeKind = ckInsert;
    QString m_recordText;
};

// The post-error handler of the key list in every program: a key number that
// exists already is reported (message 9184 with the number as shown) and the
// row's edits are dropped; any other error fails the post as usual.
DataSet::PostErrorAction KeysPostError(DataSet &keys, const std::exception &error);
