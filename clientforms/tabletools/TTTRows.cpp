// Row commands of the table tools: new, edit, copy, delete, post, cancel
// with undo, cut/copy/paste, sort, move, empty, refresh, rename, defaults.
#include "TTT.h"

#include "AppState.h"
#include "CommaText.h"
#include "CommonTexts.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FTable.h"
#include "Reg.h"
#include "RowOrder.h"
#include "TDBGridEh.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QScopeGuard>
#include <QTreeWidget>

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

QStringList TTT::rowLines(bool withId, bool clearFields)
{
    QStringList lines;
    if (withId && FieldID)
        lines << QStringLiteral("ID=") + FieldID->asString();
    for (Field *field : columnFields(m_grid)) {
        lines << field->fieldName() + QLatin1Char('=') + lineValue(field);
        if (clearFields && isDataField(field))
            field->clear();
    }
    return lines;
}

void TTT::applyRowLines(const QStringList &lines)
{
    const QMap<QString, QString> values = parseLines(lines);
    for (Field *field : columnFields(m_grid)) {
        const auto value = values.constFind(field->fieldName().toUpper());
        if (value != values.constEnd() && isDataField(field))
            setLineValue(field, *value);
    }
}

// The double-click or Enter on a grid: edits the row, or lets its form open it.
void TTT::openRowGesture()
{
    if (m_grid)
        ActionNewRecExecute(m_grid);
}

// ---- new, edit, copy ----

void TTT::ActionNewRecExecute(QObject *sender)
{
    DataSet *data = m_dataSource;
    if (!data)
        return;
    closeFastSearch();
    QWidget *form = currentForm();
    TableToolsHost *formHost = HostOf(form);
    int mode = 0;
    if (sender && (sender == m_grid || sender == m_tree)) {
        if (form && form->property("Tag").toInt() == 1) { // a picker: the row is the choice
            if (auto *dialog = qobject_cast<QDialog *>(form))
                dialog->accept();
            return;
        }
        if (ActionEditRec->isEnabled()) {
            mode = 1;
        } else if (ActionNewRec->isEnabled() && !HasRecords(data)) {
            mode = 0;
        } else {
            if (HasRecords(data) && formHost)
                formHost->OpenRowQuestion(data);
            return;
        }
    } else if (auto *action = qobject_cast<QAction *>(sender)) {
        mode = action->data().toInt();
    }

    if (m_grid && mode != 1) {
        for (TColumnEh *column : m_grid->columns()) {
            if (!column->isVisible())
                continue;
            Field *field = column->field();
            if (!field)
                break;
            if (!IsAutoIncField(field) && !isBlob(field) && !field->isCalculated()) {
                m_grid->setSelectedColumn(column);
                break;
            }
        }
    }
    if (m_tree && mode != 0 && (!m_tree->currentItem() || !treeChanging(m_tree->currentItem())))
        return;

    if (mode == 0) {
        FieldN ? data->append() : data->insert();
    } else if (mode == 2) {
        const bool details = askRights(ActionCopyDetails, data);
        CopyRecord(data, data, details, QString(), nullptr, ActionCopyDetails->text(),
                   FieldName ? FieldName->fieldName() : QString());
    }
    if (m_tree && mode != 1) {
        // A new node gets an empty name, is posted and renamed in place.
        if (mode == 0 && FieldName)
            FieldName->setValue(QString());
        PostTable(data);
        QTreeWidgetItem *node = m_tree->currentItem();
        SetPendingTreeSelection({FieldID ? FieldID->asInteger() : 0, node ? GetTreeData(node).ObjectType : 0, data,
                                 {}});
        m_tree->setProperty("Tag", 1);
        const auto back = qScopeGuard([this] { m_tree->setProperty("Tag", 0); });
        m_tree->clearSelection();
        if (!Terminating) {
            if (data->beforeRefresh)
                data->beforeRefresh(*data);
            if (data->afterRefresh)
                data->afterRefresh(*data);
            ActionNewRecExecute(ActionEditRec);
        }
        return;
    }
    if (formHost && formHost->OpenRowQuestion(data))
        return;
    if (mode == 1) {
        if (IsEditing(data))
            return;
        const QStringList before = m_grid && FieldID ? rowLines(true, false) : QStringList();
        data->edit();
        if (!before.isEmpty()) {
            UndoList << ToCommaText(before);
            curUndoIndex = int(UndoList.size()) - 1;
        }
    }
    syncEditor();
    if (m_tree && m_tree->currentItem())
        m_tree->editItem(m_tree->currentItem());
}

// ---- delete ----

void TTT::ActionDelRecExecute()
{
    DataSet *data = m_dataSource;
    if (!data)
        return;
    closeFastSearch();
    QTreeWidgetItem *node = m_tree ? m_tree->currentItem() : nullptr;
    if (m_tree && (!node || !treeChanging(node)))
        return;
    QWidget *form = currentForm();
    if (TableToolsHost *host = HostOf(form)) {
        form->setProperty("Tag", 3); // hosts that read the form's tag know it is a delete
        const auto back = qScopeGuard([form] { form->setProperty("Tag", 0); });
        if (host->DeleteRowQuestion(data))
            return;
    }
    PositionBookmark asked = GetPositionBookmark(data);
    const QString question = FieldName ? FormatStr(9311, {FieldName->displayText()}) : GetStr(9310);
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The dataset may have moved while the question was open: then the
    // current row is not the one the user agreed to delete.
    if (!SameBookmark(data, asked, GetPositionBookmark(data))) {
        ShowMessageDlg(GetStr(9111), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    data->remove();
    if (m_tree && node) {
        delete node;
        if (m_tree->topLevelItemCount() == 0)
            treeChange(nullptr);
    }
}

// ---- post, cancel, undo ----

void TTT::ActionPostRecExecute()
{
    if (m_tree)
        m_tree->setFocus(); // ends an in-place edit, keeping the text
    if (m_dataSource)
        PostTable(m_dataSource);
}

void TTT::ActionCancelRecExecute()
{
    DataSet *data = m_dataSource;
    if (!data)
        return;
    releaseEditorFocus();
    if (IsEditing(data)) {
        CancelTable(data);
        return;
    }
    if (!m_grid || !FieldID || UndoList.isEmpty())
        return;
    // The newest before-image comes back into edit mode.
    const QStringList lines = FromCommaText(UndoList.last());
    const QString id = parseLines(lines).value(QStringLiteral("ID"));
    UndoList.removeLast();
    curUndoIndex = -1;
    if (LocateRecord(data, FieldID->fieldName(), id)) {
        data->edit();
        applyRowLines(lines);
        EnableTableButtons();
        openRowGesture();
    } else {
        EnableTableButtons();
    }
}

// ---- clipboard ----

void TTT::ActionCopyExecute()
{
    if (!m_grid || !m_dataSource)
        return;
    QApplication::clipboard()->setText(rowLines(false, false).join(QStringLiteral("\r\n")));
}

void TTT::ActionCutExecute()
{
    if (!m_grid || !m_dataSource)
        return;
    m_dataSource->edit();
    QApplication::clipboard()->setText(rowLines(false, true).join(QStringLiteral("\r\n")));
    openRowGesture();
}

void TTT::ActionPasteExecute()
{
    const QString text = QApplication::clipboard()->text();
    if (!m_grid || !m_dataSource || text.isEmpty())
        return;
    m_dataSource->edit();
    applyRowLines(text.split(QStringLiteral("\r\n")));
    openRowGesture();
}

// ---- sort ----

void TTT::buildSortItems()
{
    QList<IndexDef> indexes;
    const QString current = GetTableIndexes(indexes, m_dataSource).toUpper();
    int number = 0;
    for (const IndexDef &index : indexes) {
        if (number >= ActionSortByItems.size())
            break;
        try {
            QList<Field *> fields;
            const QString names = index.fields.join(QLatin1Char(';'));
            FillFieldList(fields, names, m_dataSource);
            QStringList labels;
            for (Field *field : fields)
                if (!field->displayLabel().trimmed().isEmpty() && field->displayLabel() != field->fieldName())
                    labels << field->displayLabel().trimmed();
            if (labels.isEmpty())
                continue;
            QAction *item = ActionSortByItems[number++];
            item->setText(labels.join(QStringLiteral(", ")));
            item->setToolTip(names);
            item->setChecked(names.toUpper() == current);
            item->setVisible(true);
            ActionSortBy->setEnabled(true);
        } catch (const std::exception &) {
            // An index that cannot describe itself offers no item.
        }
    }
}

void TTT::ActionSortByExecute(QAction *item)
{
    auto *table = qobject_cast<TFTable *>(m_dataSource.data());
    // The item flipped its mark when triggered; the mark follows the order instead.
    const bool current = table && item->toolTip().toUpper() == table->indexFieldNames().toUpper();
    if (!table || current || !PostTable(table)) {
        item->setChecked(current);
        return;
    }
    for (QAction *other : ActionSortByItems)
        other->setChecked(false);
    table->setIndexFieldNames(item->toolTip());
    OpenTable(table);
    item->setChecked(true);
    if (m_tree) {
        if (table->beforeRefresh)
            table->beforeRefresh(*table);
        if (table->afterRefresh)
            table->afterRefresh(*table);
    }
}

// ---- move ----

void TTT::ActionMoveExecute(QAction *action)
{
    DataSet *data = m_dataSource;
    if (!data || !FieldN || !PostTable(data))
        return;
    closeFastSearch();
    if (m_tree && m_tree->currentItem() && !treeChanging(m_tree->currentItem()))
        return;
    auto *table = qobject_cast<TFTable *>(data);
    if (!table)
        return;
    BeginWait();
    data->disableControls();
    BusyWait = true;
    const Bookmark moved = data->bookmark();
    bool ranged = false;
    const auto restore = qScopeGuard([&] {
        if (ranged)
            CancelRange(data);
        data->gotoBookmark(moved);
        BusyWait = false;
        data->enableControls();
        EndWait();
    });
    QTreeWidgetItem *node = m_tree ? m_tree->currentItem() : nullptr;
    if (node && GetTreeData(node).ObjectType > 0 && table->masterSource() && table->indexFieldCount() > 0) {
        // Only the rows of the node's group are ordered together.
        const int group = GetTreeData(node).ObjectType;
        SetRange(data, {group}, {group}, table->indexField(0)->fieldName());
        ranged = true;
        data->gotoBookmark(moved);
    }
    if (!moveRow(action))
        return;
    data->refresh();
    if (m_tree) {
        SetPendingTreeSelection({FieldID ? FieldID->asInteger() : 0, node ? GetTreeData(node).ObjectType : 0, data, {}});
        m_tree->setProperty("Tag", 1);
        m_tree->clearSelection();
        m_tree->setProperty("Tag", 0);
    }
}

// Finds the new number by the action and writes it; false when the row
// stays where it is (already first or last).
bool TTT::moveRow(QAction *action)
{
    DataSet *data = m_dataSource;
    RowOrder order(qobject_cast<TFTable *>(data), FieldN->fieldName());
    const Bookmark start = data->bookmark();
    const QVariantList movedKey = order.currentKey();
    const int oldNumber = FieldN->asInteger();
    const int tag = action->data().toInt();
    const bool up = tag == 1 || tag == 3;
    if (tag <= 2)
        up ? data->prior() : data->next();
    else
        up ? data->first() : data->last();
    if (data->compareBookmarks(start, data->bookmark()) == 0)
        return false; // no row before (after) it
    const int neighbourNumber = FieldN->asInteger();
    if (tag <= 2) {
        order.swap(movedKey, oldNumber, order.currentKey(), neighbourNumber);
    } else {
        int number = neighbourNumber + (up ? -1 : 1);
        if (number == 0)
            number += up ? -1 : 1; // 0 is never an order number
        order.renumber(movedKey, number);
    }
    return true;
}

// ---- empty, refresh, rename, wizard ----

void TTT::ActionEmptyTableExecute()
{
    DataSet *data = m_dataSource;
    if (!data)
        return;
    closeFastSearch();
    // Emptying a table is a delete: the host must allow it first.
    if (!askRights(ActionEmptyTable, data)) {
        ShowNoRightMessage();
        return;
    }
    if (ShowMessageDlg(GetStr(9312), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (PostTable(data))
        DeleteRecords(data, true, true);
}

void TTT::ActionRefreshExecute()
{
    closeFastSearch();
    if (TableToolsHost *host = MainHost(); host && host->RefreshQuestion(ActionRefresh))
        return;
    if (m_grid) {
        RefreshDataSet(m_grid->dataSource());
        return;
    }
    if (!m_tree)
        return;
    DataSet *data = m_tree->currentItem() ? GetTreeData(m_tree->currentItem()).DataSource : nullptr;
    for (QTreeWidgetItemIterator it(m_tree); !data && *it; ++it)
        data = GetTreeData(*it).DataSource;
    if (!data)
        return;
    if (IsEditing(data))
        PostTable(data);
    else
        RefreshDataSet(data);
}

void TTT::ActionRenameExecute()
{
    if (m_tree)
        ActionNewRecExecute(ActionEditRec);
}

void TTT::ActionMasterExecute()
{
    if (m_dataSource && !PostTable(m_dataSource))
        return;
    if (TableToolsHost *host = MainHost())
        host->MasterQuestion(ActionMaster);
}

// ---- column dialog and defaults ----

QString TTT::GridKey(const TDBGridEh *grid)
{
    const QString key = MakePath(AppRegKey, grid->window()->objectName(), grid->objectName(), true, CurrentUserID);
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

void TTT::ActionTablePropertyExecute()
{
    if (m_grid && ShowTableProperty)
        ShowTableProperty(m_grid);
}

void TTT::ActionDefaultWidthExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    const QString key = GridKey(m_grid);
    if (reg.OpenKey(key, false) && reg.ValueExists(QStringLiteral("DefRowsHeight")))
        m_grid->setRowsHeight(reg.ReadInteger(QStringLiteral("DefRowsHeight")));
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("DefWidth")) && reg.ReadInteger(QStringLiteral("DefWidth")) > 0)
            column->setWidth(reg.ReadInteger(QStringLiteral("DefWidth")));
}

void TTT::ActionDefaultColorExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns()) {
        column->setColor(QColor());
        column->setTitleColor(QColor());
    }
}

void TTT::ActionDefaultFontExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns())
        column->resetFonts();
}

void TTT::ActionDefaultTitleExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    const QString key = GridKey(m_grid);
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("TDefCaption")))
            column->setTitleCaption(reg.ReadString(QStringLiteral("TDefCaption")));
}
