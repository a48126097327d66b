/*
 * Runs the editing cycle of table datasets: Wire hangs the handlers on a table's events, and the
 * dataset then calls them around insert, edit, post, cancel and delete. The before-post and
 * before-delete steps store the kind of change and the row's text, and the after-post step turns
 * them into a journal row and a refresh signal. That pair is shared by the tables wired to one
 * object, so it describes the latest change only. Post, Edit and Remove wrap the dataset calls so
 * that a failure clears the global IsPosting.
 */
#include "TableHandlers.h"

#include "ColumnDefaults.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "EAbort.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FTable.h"
#include "Field.h"
#include "OperatorQuestions.h"
#include "RowNames.h"

namespace {

constexpr int journalChangeEvent = 5;

// Tables with journal entries of their own, or none.
bool journalsItself(const DataSet &dataSet)
{
    static const QStringList tables = {"CARDS", "CKEYS", "EVENTS", "EVIN", "EVINFO", "EVOUT", "EVVIDEO", "APPS"};
    const auto *table = qobject_cast<const TFTable *>(&dataSet);
    return table && tables.contains(table->tableName());
}

int commentTypeOf(int changeKind)
{
    switch (changeKind) {
    case TTableHandlers::ckInsert: return 6;
    case TTableHandlers::ckEdit: return 7;
    default: return 8;
    }
}

TFTable *masterOf(DataSet &dataSet)
{
    auto *table = qobject_cast<TFTable *>(&dataSet);
    return table ? qobject_cast<TFTable *>(table->masterSource()) : nullptr;
}

// The labels of the fields that show a key column (lookups keyed by it).
QStringList lookupLabelsOf(const TFTable &table, const QString &keyField)
{
    QStringList labels;
    // The whole keyFields string is compared, so a lookup keyed by several columns does not match
    // a single one of them.
    for (const Field *field : table.fields())
        if (field->keyFields.compare(keyField, Qt::CaseInsensitive) == 0 && !field->displayLabel().trimmed().isEmpty())
            labels << field->displayLabel().trimmed();
    return labels;
}

// The labels of one unique index; empty when an id column makes it unusable.
QStringList indexLabels(const TFTable &table, const IndexDef &index)
{
    QStringList labels;
    for (const QString &name : index.fields) {
        const Field *field = table.findField(name);
        if (field && IsAutoIncField(field))
            return {};
        const QString label = field ? field->displayLabel().trimmed() : QString();
        if (!label.isEmpty())
            labels << label;
        // Lookups are asked only while no label has been found: once the first column gave one, a
        // later column without a label is left out.
        if (labels.isEmpty())
            labels << lookupLabelsOf(table, name);
    }
    return labels;
}

} // namespace

void TTableHandlers::Wire(TFTable *table, TableWiring wiring)
{
    if (wiring == TableWiring::None)
        return;
    table->afterPost = [this](DataSet &d) { TableAfterPost(d); };
    table->afterDelete = [this](DataSet &d) { TableAfterDelete(d); };
    if (wiring == TableWiring::AfterPostOnly)
        return;
    table->beforeInsert = table->beforeEdit = [this](DataSet &d) { TableBeforeEdit(d); };
    table->afterInsert = [this](DataSet &d) { TableAfterInsert(d); };
    table->afterEdit = [this](DataSet &d) { TableAfterEdit(d); };
    // The table name is read once, here, so it must be set before the table is wired.
    table->beforePost = table->tableName() == QLatin1String("WPARAMS")
                            ? DataSet::Event([this](DataSet &d) { TableWParamsBeforePost(d); })
                            : DataSet::Event([this](DataSet &d) { TableBeforePost(d); });
    table->beforeCancel = [this](DataSet &d) { TableBeforeCancel(d); };
    table->beforeDelete = [this](DataSet &d) { TableBeforeDelete(d); };
}

// Throwing EAbort here keeps the detail's insert or edit from starting. A master still being
// inserted must be posted first, with the operator's consent, and an empty master has no row for a
// detail to belong to.
void TTableHandlers::TableBeforeEdit(DataSet &dataSet)
{
    TFTable *master = masterOf(dataSet);
    if (!master)
        return;
    const QString masterName = GetTableNameW(master->tag());
    if (IsInserting(master)) {
        IsPosting = false;
        if (!AskOperator(FormatStr(9130, {masterName})))
            throw EAbort();
        try {
            Post(*master);
        } catch (const std::exception &) {
            throw EAbort();
        }
    } else if (!HasRecords(master)) {
        IsPosting = false;
        TellOperator(FormatStr(9131, {masterName}));
        throw EAbort();
    }
    // This post stands outside the try above, so its error reaches the caller unchanged instead of
    // becoming a plain EAbort.
    if (master->updateOptions().testFlag(TFCustomDataSet::opLockRecOnEdit) && IsEditing(master))
        Post(*master);
}

void TTableHandlers::TableAfterInsert(DataSet &dataSet)
{
    for (Field *field : dataSet.fields())
        if (!field->isCalculated() && !IsAutoIncField(field)) {
            const QVariant value = ColumnDefault(field);
            if (value.isValid())
                field->setValue(value);
        }
    // Runs after the defaults and fills only keys that are null or 0: with a master key of 12, a
    // default of 0 becomes 12 while a default of 5 stays.
    copyMasterKeys(dataSet);
}

// A new detail row belongs to the master's current row unless the form set another.
void TTableHandlers::copyMasterKeys(DataSet &dataSet)
{
    auto *table = qobject_cast<TFTable *>(&dataSet);
    TFTable *master = masterOf(dataSet);
    if (!master || !master->isActive() || master->isEmpty())
        return;
    const QStringList masters = table->masterFields().split(';', Qt::SkipEmptyParts);
    // Master and index fields pair up by position, and the shorter list sets the end, so a surplus
    // name on either side is ignored.
    for (int i = 0; i < qMin(int(masters.size()), table->indexFieldCount()); ++i) {
        Field *field = table->indexField(i);
        if (field->isNull() || field->asInteger() == 0)
            field->setValue(master->fieldValue(masters[i].trimmed()));
    }
}

void TTableHandlers::TableAfterEdit(DataSet &)
{
    IsPosting = false;
}

void TTableHandlers::TableBeforePost(DataSet &dataSet)
{
    // Comes first because it may throw: a refused name then costs no generator id and leaves the
    // details unposted.
    CheckRowName(dataSet);
    const bool inserting = IsInserting(&dataSet);
    if (inserting)
        for (Field *field : dataSet.fields())
            if (IsAutoIncField(field) && field->isNull()) {
                // Set before the id is fetched and written, so that forms reacting to the field
                // change already see the flag. An id that the row already has is kept.
                IsPosting = true;
                field->setValue(GetGenID(qobject_cast<TFTable *>(&dataSet), field->fieldName()));
            }
    PostDetails(&dataSet);
    // Taken before the post, while insert and edit can still be told apart, and after the ids are
    // filled in, so the text is made from the completed row.
    remember(dataSet, inserting ? ckInsert : ckEdit);
    IsPosting = true;
}

void TTableHandlers::TableWParamsBeforePost(DataSet &dataSet)
{
    // Set ahead of the common step, so the name check and the remembered text both see the row
    // with its application number.
    dataSet.fieldByName(QStringLiteral("APPLICATION"))->setValue(m_dm.ApplicationNumber());
    TableBeforePost(dataSet);
}

void TTableHandlers::TableAfterPost(DataSet &dataSet)
{
    IsPosting = false;
    JournalChange(dataSet, m_changeKind, m_recordText);
}

void TTableHandlers::JournalChange(DataSet &dataSet, int changeKind, const QString &recordText)
{
    if (!journalsItself(dataSet)) {
        TJournalEvent row;
        row.event = journalChangeEvent;
        row.commentType = commentTypeOf(changeKind);
        row.comment = FormatText(QStringLiteral("БД %s [%s]"), {GetTableNameW(dataSet.tag()), recordText});
        m_dm.AddEvent(row);
    }
    // Tables that journal themselves skip only the journal row; their record count is still reset
    // and their refresh announced, unless the tag is 0.
    ResetRecordCount(&dataSet);
    if (dataSet.tag() != 0)
        m_dm.PutRefresh(&dataSet, true);
}

void TTableHandlers::TableWGroupDeclinesAfterPost(DataSet &)
{
    if (!OwnerDeclines)
        return;
    // The change is journaled under the owner's table name, but with the kind and text remembered
    // last.
    TableAfterPost(*OwnerDeclines);
    RefreshDataSet(OwnerDeclines);
}

void TTableHandlers::TableBeforeCancel(DataSet &dataSet)
{
    CancelDetails(&dataSet);
}

void TTableHandlers::TableBeforeDelete(DataSet &dataSet)
{
    // The row is gone by the time of the after-delete, so its text is kept now.
    remember(dataSet, ckDelete);
}

void TTableHandlers::TableAfterDelete(DataSet &dataSet)
{
    // Goes through the dataset's own event, so a handler assigned there in place of the shared one
    // runs for deletes too. The kind remembered before the delete makes the journal entry type 8.
    if (dataSet.afterPost)
        dataSet.afterPost(dataSet);
}

void TTableHandlers::TableEditError(DataSet &)
{
    IsPosting = false;
}

TTableHandlers::DataAction TTableHandlers::TablePostError(DataSet &dataSet, const TExceptionInfo &error)
{
    IsPosting = false;
    const auto *table = qobject_cast<const TFTable *>(&dataSet);
    if (!table || !IsKeyViolation(error))
        return DataAction::Fail;
    const QString text = FormatStr(9132, {KeyFieldLabels(*table), GetTableNameW(dataSet.tag())});
    if (AskOperator(text))
        dataSet.cancel();
    // Both answers abort: after Yes the row's edits are dropped, after No they stay open for
    // correction.
    return DataAction::Abort;
}

TTableHandlers::DataAction TTableHandlers::TablePanelConnectDevicesPostError(DataSet &dataSet, const TExceptionInfo &)
{
    IsPosting = false;
    dataSet.cancel();
    return DataAction::Abort;
}

void TTableHandlers::Post(DataSet &dataSet)
{
    try {
        dataSet.post();
    } catch (const EFBError &error) {
        const auto *table = qobject_cast<const TFTable *>(&dataSet);
        const bool link = table && table->tableName() == QLatin1String("PCDEVS");
        const TExceptionInfo info = SaveExceptionInfo(error);
        if ((link ? TablePanelConnectDevicesPostError(dataSet, info) : TablePostError(dataSet, info))
            == DataAction::Abort)
            throw EAbort();
        // A rethrow from this handler does not enter the catch below; the post error handlers have
        // already cleared IsPosting.
        throw;
    } catch (...) {
        IsPosting = false;
        throw;
    }
}

void TTableHandlers::Edit(DataSet &dataSet)
{
    runWithEditError(dataSet, &DataSet::edit);
}

void TTableHandlers::Remove(DataSet &dataSet)
{
    runWithEditError(dataSet, &DataSet::remove);
}

void TTableHandlers::runWithEditError(DataSet &dataSet, void (DataSet::*operation)())
{
    try {
        (dataSet.*operation)();
    } catch (...) {
        TableEditError(dataSet);
        throw;
    }
}

QString TTableHandlers::KeyFieldLabels(const TFTable &table)
{
    // Indexes are tried in their defined order. If the first is a primary key on an id column, it
    // yields no labels and the next unique index is tried.
    for (const IndexDef &index : table.indexDefs().indexes) {
        if (!index.unique && !index.primary)
            continue;
        const QStringList labels = indexLabels(table, index);
        if (!labels.isEmpty())
            return labels.join(QStringLiteral(", "));
    }
    return QString();
}

void TTableHandlers::remember(DataSet &dataSet, int kind)
{
    m_changeKind = kind;
    m_recordText = RecordToText(&dataSet);
}

DataSet::PostErrorAction KeysPostError(DataSet &keys, const std::exception &error)
{
    if (!IsKeyViolation(SaveExceptionInfo(error)))
        return DataSet::PostErrorAction::Fail;
    // The message is built before the cancel, which would drop the number the operator typed.
    TellOperator(FormatStr(9184, {keys.fieldByName(QStringLiteral("K"))->displayText()}));
    keys.cancel();
    return DataSet::PostErrorAction::Abort;
}
