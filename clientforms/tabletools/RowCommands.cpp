#include "RowCommands.h"

#include "TTT.h"

#include "AppState.h"
#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "FTable.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TableReferences.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QScopeGuard>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

const QString nullText = QStringLiteral("'Null'");
const QString lineBreak = QStringLiteral("_CR_");

bool isDataField(const Field *field)
{
    return field && field->kind() == FieldKind::Data && !field->isReadOnly() && !IsAutoIncField(field);
}

bool isBlob(const Field *field)
{
    return field->dataType() == FieldType::Blob || field->dataType() == FieldType::Memo;
}

QString lineValue(const Field *field)
{
    QString text = field->isNull() ? QString() : field->displayText();
    if (text.isEmpty())
        return nullText;
    text.replace(QStringLiteral("\r\n"), lineBreak);
    text.replace(QLatin1Char('\n'), lineBreak);
    return text;
}

void setLineValue(Field *field, const QString &value)
{
    if (value == nullText)
        field->clear();
    else
        field->setText(QString(value).replace(lineBreak, QStringLiteral("\r\n")));
}

// The fields a grid's columns show, in column order, each lookup column
// followed by its key field.
QList<Field *> columnFields(const TDBGridEh *grid)
{
    QList<Field *> fields;
    for (TColumnEh *column : grid->columns()) {
        Field *field = column->field();
        if (!field)
            continue;
        fields << field;
        if (field->kind() == FieldKind::Lookup && !field->keyFields.isEmpty())
            if (Field *key = field->dataSet()->findField(field->keyFields.split(';').first()))
                fields << key;
    }
    return fields;
}

QMap<QString, QString> parseLines(const QStringList &lines)
{
    QMap<QString, QString> values;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals).toUpper(), line.mid(equals + 1));
    }
    return values;
}

} // namespace

// ---- clipboard and undo lines ----

QStringList RowCommands::rowLines(bool withId, bool clearFields)
{
    QStringList lines;
    if (withId && m_tools.FieldID)
        lines << QStringLiteral("ID=") + m_tools.FieldID->asString();
    for (Field *field : columnFields(m_tools.curDBGrid())) {
        lines << field->fieldName() + QLatin1Char('=') + lineValue(field);
        if (clearFields && isDataField(field))
            field->clear();
    }
    return lines;
}

void RowCommands::applyRowLines(const QStringList &lines)
{
    const QMap<QString, QString> values = parseLines(lines);
    for (Field *field : columnFields(m_tools.curDBGrid())) {
        const auto value = values.constFind(field->fieldName().toUpper());
        if (value != values.constEnd() && isDataField(field))
            setLineValue(field, *value);
    }
}

// The double-click or Enter on a grid: edits the row, or lets its form open it.
void RowCommands::openRowGesture()
{
    if (TDBGridEh *grid = m_tools.curDBGrid())
        ActionNewRecExecute(grid);
}

// ---- new, edit, copy ----

void RowCommands::ActionNewRecExecute(QObject *sender)
{
    DataSet *data = m_tools.curDataSource();
    if (!data)
        return;
    TDBGridEh *grid = m_tools.curDBGrid();
    QTreeWidget *tree = m_tools.curTreeView();
    Field *fieldID = m_tools.FieldID, *fieldName = m_tools.FieldName;
    m_tools.closeFastSearch();
    QWidget *form = m_tools.currentForm();
    TableToolsHost *formHost = HostOf(form);
    int mode = 0;
    if (sender && (sender == grid || sender == tree)) {
        if (form && form->property("Tag").toInt() == 1) { // a picker: the row is the choice
            if (auto *dialog = qobject_cast<QDialog *>(form))
                dialog->accept();
            return;
        }
        if (m_tools.ActionEditRec->isEnabled()) {
            mode = 1;
        } else if (m_tools.ActionNewRec->isEnabled() && !HasRecords(data)) {
            mode = 0;
        } else {
            if (HasRecords(data) && formHost)
                formHost->OpenRowQuestion(data);
            return;
        }
    } else if (auto *action = qobject_cast<QAction *>(sender)) {
        mode = action->data().toInt();
    }

    if (grid && mode != 1) {
        for (TColumnEh *column : grid->columns()) {
            if (!column->isVisible())
                continue;
            Field *field = column->field();
            if (!field)
                break;
            if (!IsAutoIncField(field) && !isBlob(field) && !field->isCalculated()) {
                grid->setSelectedColumn(column);
                break;
            }
        }
    }
    if (tree && mode != 0 && (!tree->currentItem() || !m_tools.treeChanging(tree->currentItem())))
        return;

    if (mode == 0) {
        m_tools.FieldN ? data->append() : data->insert();
    } else if (mode == 2) {
        QAction *copyDetails = m_tools.ActionCopyDetails;
        const bool details = m_tools.askRights(copyDetails, data);
        BeginWait();
        const auto endWait = qScopeGuard([] { EndWait(); });
        CopyRecord(data, data, details, QString(), nullptr, copyDetails->text(),
                   fieldName ? fieldName->fieldName() : QString());
    }
    if (tree && mode != 1) {
        // A new node gets an empty name, is posted and renamed in place.
        if (mode == 0 && fieldName)
            fieldName->setValue(QString());
        PostTable(data);
        m_unnamedRow = mode == 0 && fieldID ? fieldID->asInteger() : 0;
        m_unnamedTable = qobject_cast<TFTable *>(data);
        m_unnamedNameField = fieldName ? fieldName->fieldName() : QString();
        QTreeWidgetItem *node = tree->currentItem();
        SetPendingTreeSelection({fieldID ? fieldID->asInteger() : 0, node ? GetTreeData(node).ObjectType : 0, data,
                                 {}});
        tree->setProperty("Tag", 1);
        const auto back = qScopeGuard([tree] { tree->setProperty("Tag", 0); });
        tree->clearSelection();
        if (!Terminating) {
            if (data->beforeRefresh)
                data->beforeRefresh(*data);
            if (data->afterRefresh)
                data->afterRefresh(*data);
            ActionNewRecExecute(m_tools.ActionEditRec);
        }
        return;
    }
    if (formHost && formHost->OpenRowQuestion(data))
        return;
    if (mode == 1) {
        if (IsEditing(data))
            return;
        const QStringList before = grid && fieldID ? rowLines(true, false) : QStringList();
        data->edit();
        if (!before.isEmpty())
            m_undo.EditStarted(before);
    }
    m_tools.Editors().Sync();
    // Sync has opened the node's editor already where it could; a second
    // one on the same node fails.
    if (tree && tree->currentItem() && !tree->indexWidget(tree->currentIndex()))
        tree->editItem(tree->currentItem());
}

// ---- delete ----

namespace {

// The journal keeps what was done and by whom: its rows are never changed,
// so a row it names can never be freed for deletion.
bool isJournal(const QString &table)
{
    return table.compare(QLatin1String("EVENTS"), Qt::CaseInsensitive) == 0;
}

// A row that other rows still name is kept: deleting it would leave them
// pointing nowhere (a time zone of an access level, a department of owners).
// The operator is told where it is used, and what he can do about it.
bool RefuseRowInUse(DataSet *data, Field *fieldName)
{
    auto *table = qobject_cast<TFTable *>(data);
    Field *id = table && table->database() ? table->findField(QStringLiteral("ID")) : nullptr;
    if (!id || id->isNull())
        return false;
    const QStringList users = TablesUsingRow(*table->database(), table->tableName(), id->asInteger());
    if (users.isEmpty())
        return false;
    QStringList titles;
    for (const QString &user : users)
        titles << TableTitle(user);
    const QString row = fieldName ? QStringLiteral("Запись \"%1\"").arg(fieldName->displayText()) : QStringLiteral("Запись");
    QString advice = QStringLiteral("Удалите или измените эти записи, затем повторите удаление.");
    if (std::any_of(users.begin(), users.end(), isJournal)) {
        advice = QStringLiteral("Журнал событий хранит, что и кем делалось, и его записи не удаляются: "
                                "эту запись удалить нельзя.");
        if (table->tableName().compare(QLatin1String("USERS"), Qt::CaseInsensitive) == 0)
            advice += QStringLiteral("\nЧтобы оператор больше не входил в программы, смените ему пароль "
                                     "или назначьте полномочие без прав.");
    }
    ShowMessageDlg(QStringLiteral("%1 используется и не может быть удалена.\nГде используется: %2.\n%3")
                       .arg(row, titles.join(QStringLiteral(", ")), advice),
                   QMessageBox::Warning, QMessageBox::Ok);
    return true;
}

} // namespace

void RowCommands::ActionDelRecExecute()
{
    DataSet *data = m_tools.curDataSource();
    if (!data)
        return;
    m_tools.closeFastSearch();
    QTreeWidget *tree = m_tools.curTreeView();
    QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    if (tree && (!node || !m_tools.treeChanging(node)))
        return;
    QWidget *form = m_tools.currentForm();
    if (TableToolsHost *host = HostOf(form)) {
        form->setProperty("Tag", 3); // hosts that read the form's tag know it is a delete
        const auto back = qScopeGuard([form] { form->setProperty("Tag", 0); });
        if (host->DeleteRowQuestion(data))
            return;
    }
    Field *fieldName = m_tools.FieldName;
    if (RefuseRowInUse(data, fieldName))
        return;
    PositionBookmark asked = GetPositionBookmark(data);
    const QString question = fieldName ? FormatStr(9311, {fieldName->displayText()}) : GetStr(9310);
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The dataset may have moved while the question was open: then the
    // current row is not the one the user agreed to delete.
    if (!SameBookmark(data, asked, GetPositionBookmark(data))) {
        ShowMessageDlg(GetStr(9111), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    data->remove();
    if (tree && node) {
        delete node;
        if (tree->topLevelItemCount() == 0)
            m_tools.treeChange(nullptr);
    }
}

// ---- post, cancel, undo ----

void RowCommands::ActionPostRecExecute()
{
    // A node's open rename box stores its name itself as it loses the focus
    // (a refused name told once, the box open again with it).
    if (QTreeWidget *tree = m_tools.curTreeView(); tree && tree->indexWidget(tree->currentIndex())) {
        tree->setFocus();
        if (!tree->indexWidget(tree->currentIndex()))
            return;
    }
    if (DataSet *data = m_tools.curDataSource(); data && PostTable(data))
        m_unnamedRow = 0;
}

// A tree's new row is stored at once with an empty name and renamed in
// place; cancelling that rename takes the row back out, so that no nameless
// row (a department "") is left behind.
void RowCommands::dropUnnamedRow(DataSet *data)
{
    const int id = std::exchange(m_unnamedRow, 0);
    Field *fieldID = m_tools.FieldID, *fieldName = m_tools.FieldName;
    QTreeWidget *tree = m_tools.curTreeView();
    if (!id || !tree || !fieldID || !fieldName || fieldID->asInteger() != id || !fieldName->asString().isEmpty())
        return;
    data->remove();
    QTreeWidgetItem *node = tree->currentItem();
    if (node && GetTreeData(node).PObject == id && GetTreeData(node).DataSource == data)
        delete node;
}

void RowCommands::DropUnnamedRowAtEnd()
{
    const int id = std::exchange(m_unnamedRow, 0);
    if (!id || !m_unnamedTable || m_unnamedNameField.isEmpty() || !m_unnamedTable->database())
        return;
    // Only while it is still nameless: a name stored meanwhile keeps it.
    // A refused name left it in edit, its lock held until the edit goes.
    try {
        if (IsEditing(m_unnamedTable))
            m_unnamedTable->cancel();
        RunOneOff(m_unnamedTable->database(), QStringLiteral("DELETE FROM %1 WHERE ID = ? AND COALESCE(%2, '') = ''")
                                                  .arg(m_unnamedTable->tableName(), m_unnamedNameField),
                  {id});
        qInfo("A new %s row (ID %d) was still unnamed at the end: taken out", qPrintable(m_unnamedTable->tableName()), id);
    } catch (const std::exception &error) {
        qWarning("A new %s row (ID %d) still unnamed at the end stays: %s", qPrintable(m_unnamedTable->tableName()), id,
                 error.what());
    }
}

void RowCommands::ActionCancelRecExecute()
{
    DataSet *data = m_tools.curDataSource();
    if (!data)
        return;
    m_tools.Editors().ReleaseEditorFocus();
    if (TDBEdit *typed = m_tools.TypedControl(); typed && !IsEditing(data)) {
        typed->reset();
        m_tools.EnableTableButtons();
        return;
    }
    if (IsEditing(data)) {
        CancelTable(data);
        dropUnnamedRow(data);
        return;
    }
    Field *fieldID = m_tools.FieldID;
    if (!m_tools.curDBGrid() || !fieldID || m_undo.IsEmpty())
        return;
    // The newest before-image comes back into edit mode.
    const QStringList lines = *m_undo.TakeNewest();
    const QString id = parseLines(lines).value(QStringLiteral("ID"));
    if (LocateRecord(data, fieldID->fieldName(), id)) {
        data->edit();
        applyRowLines(lines);
        m_tools.EnableTableButtons();
        openRowGesture();
    } else {
        m_tools.EnableTableButtons();
    }
}

// ---- clipboard ----

void RowCommands::ActionCopyExecute()
{
    if (!m_tools.curDBGrid() || !m_tools.curDataSource())
        return;
    QApplication::clipboard()->setText(rowLines(false, false).join(QStringLiteral("\r\n")));
}

void RowCommands::ActionCutExecute()
{
    if (!m_tools.curDBGrid() || !m_tools.curDataSource())
        return;
    m_tools.curDataSource()->edit();
    QApplication::clipboard()->setText(rowLines(false, true).join(QStringLiteral("\r\n")));
    openRowGesture();
}

void RowCommands::ActionPasteExecute()
{
    const QString text = QApplication::clipboard()->text();
    if (!m_tools.curDBGrid() || !m_tools.curDataSource() || text.isEmpty())
        return;
    m_tools.curDataSource()->edit();
    applyRowLines(text.split(QStringLiteral("\r\n")));
    openRowGesture();
}

// ---- empty, refresh, rename, wizard ----

void RowCommands::ActionEmptyTableExecute()
{
    DataSet *data = m_tools.curDataSource();
    if (!data)
        return;
    m_tools.closeFastSearch();
    // Emptying a table is a delete: the host must allow it first.
    if (!m_tools.askRights(m_tools.ActionEmptyTable, data)) {
        ShowNoRightMessage();
        return;
    }
    if (ShowMessageDlg(GetStr(9312), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (PostTable(data))
        DeleteRecords(data, true, true);
}

void RowCommands::ActionRefreshExecute()
{
    m_tools.closeFastSearch();
    if (TableToolsHost *host = MainHost(); host && host->RefreshQuestion(m_tools.ActionRefresh))
        return;
    if (TDBGridEh *grid = m_tools.curDBGrid()) {
        RefreshDataSet(grid->dataSource());
        return;
    }
    QTreeWidget *tree = m_tools.curTreeView();
    if (!tree)
        return;
    DataSet *data = tree->currentItem() ? GetTreeData(tree->currentItem()).DataSource : nullptr;
    for (QTreeWidgetItemIterator it(tree); !data && *it; ++it)
        data = GetTreeData(*it).DataSource;
    if (!data)
        return;
    if (IsEditing(data))
        PostTable(data);
    else
        RefreshDataSet(data);
}

void RowCommands::ActionRenameExecute()
{
    if (m_tools.curTreeView())
        ActionNewRecExecute(m_tools.ActionEditRec);
}

void RowCommands::ActionMasterExecute()
{
    if (DataSet *data = m_tools.curDataSource(); data && !PostTable(data))
        return;
    if (TableToolsHost *host = MainHost())
        host->MasterQuestion(m_tools.ActionMaster);
}

