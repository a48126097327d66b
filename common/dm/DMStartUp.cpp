// The module's part of the start-up: its tables opened and the rows a new
// database needs.
#include "DM.h"

#include "CommonBridge.h"
#include "CommonErrors.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FTable.h"
#include "Field.h"
#include "TableState.h"

#include <QThread>

#include <functional>

namespace {

// "Empty": no rows and not inserting.
bool isEmpty(TFTable *table)
{
    return !IsInserting(table) && RecordCount(table) == 0;
}

// Posts a new row through the table, the values given to its fields in field
// order; an invalid value leaves its field to the database.
void appendRow(TFTable *table, const QVariantList &values)
{
    table->append();
    const QList<Field *> &fields = table->fields();
    for (int i = 0; i < values.size(); ++i)
        if (values[i].isValid())
            fields[i]->setValue(values[i]);
    table->post();
}

// The one row an empty table needs (its key first among the values).
// Programs started together on a new database each find the table empty;
// they all give the row the id that the generator hands out next, without
// taking it, so the one that comes second fails on the key and takes the
// other's row instead of writing a twin of it.
void appendFirstRow(TFTable *table, QVariantList values)
{
    if (!isEmpty(table))
        return;
    values[0] = PeekGenID(table, QStringLiteral("ID"));
    appendRow(table, values);
}

// Appends the row unless the table has its key (searched by the table's
// first index field). Programs started together on a new database fill the
// same keys one after the other: a key the other wrote since the search is
// taken as it stands, and the rest go on.
void appendMissing(TFTable *table, const QVariant &key, const QVariantList &values)
{
    if (LocateByIndex(table, {key}))
        return;
    try {
        appendRow(table, values);
    } catch (const EFBError &error) {
        if (!IsKeyViolation(SaveExceptionInfo(error)))
            throw;
        if (IsInserting(table))
            table->cancel();
        RefreshDataSet(table);
    }
}

// Two rows with fixed ids, inserted without the dataset, then shown.
void insertTwoNamed(TFTable *table, const std::function<QString(int id)> &name)
{
    if (!isEmpty(table))
        return;
    for (int id : {1, 2})
        AppendRecordSQL(table, {id, name(id)});
    table->refresh();
}

// The first administrator, with a right type of his own like every other
// operator; its rights text is empty, and while no right type holds a right
// every operator may use it. The login makes him set a password.
void appendFirstAdministrator(TFTable *users)
{
    if (!isEmpty(users))
        return;
    const QString name = GetStr(9901);
    const int rightType = GetGenID(users->database(), QStringLiteral("RTYPES"), QStringLiteral("ID"));
    RunOneOff(users->database(), QStringLiteral("INSERT INTO RTYPES (ID, NAME) VALUES (?, ?)"), {rightType, name});
    for (TFTable *table : TableState().TableList)
        if (table->tableName().compare(QLatin1String("RTYPES"), Qt::CaseInsensitive) == 0 && table->isActive())
            table->refresh();
    users->append();
    users->fieldByName(QStringLiteral("ID"))->setValue(PeekGenID(users, QStringLiteral("ID")));
    users->fieldByName(QStringLiteral("NAME"))->setValue(name);
    users->fieldByName(QStringLiteral("PRIGHTTYPE"))->setValue(rightType);
    try {
        users->post();
    } catch (const EFBError &) {
        // Another program's first administrator stands, with his own right type.
        RunOneOff(users->database(), QStringLiteral("DELETE FROM RTYPES WHERE ID = ?"), {rightType});
        throw;
    }
}

// The rows that a new database needs before anyone can work in it.
void fillDefaultRows(TFTable *table)
{
    const QVariant none;
    switch (std::abs(table->tag())) {
    case 47:
        for (int code = 0; !GetCardTypeName(code).isEmpty(); ++code)
            appendMissing(table, code, {code, GetCardTypeName(code)});
        break;
    case 54:
        for (int i = 0; !GetAppNameW(i, 0).isEmpty(); ++i)
            if (const QString name = GetAppNameW(i, 2); !name.isEmpty())
                appendMissing(table, name, {name});
        break;
    case 27:
    case 66:
        insertTwoNamed(table, GetAccessLevelName);
        break;
    case 25:
        insertTwoNamed(table, GetTimeZoneName);
        break;
    case 3:
        appendFirstAdministrator(table);
        break;
    case 16:
        appendFirstRow(table, {none, GetStr(9902)});
        break;
    case 22:
        appendFirstRow(table, {none, 1, GetStr(9902)});
        break;
    case 52:
        appendFirstRow(table, {none, GetStr(9900)});
        break;
    }
}

// Programs started together on a new database fill the same rows: the one
// that comes second finds a key already written, or held by the other's
// insert until that one commits, takes the table as the other left it and
// fills what is still missing.
void fillDefaultRowsBesideOthers(TFTable *table)
{
    constexpr int tries = 8;
    for (int attempt = 1;; ++attempt) {
        try {
            fillDefaultRows(table);
            return;
        } catch (const EFBError &error) {
            const TExceptionInfo info = SaveExceptionInfo(error);
            if (attempt == tries || !(IsKeyViolation(info) || IsLockConflict(info)))
                throw;
            if (IsInserting(table))
                table->cancel();
            RefreshDataSet(table);
            // Still empty: the other's row is not committed yet.
            if (isEmpty(table))
                QThread::msleep(50UL << attempt);
        }
    }
}

} // namespace

void TDM::OpenTables(const QList<int> &tags, const std::function<void(TFTable *table)> &opening)
{
    for (TFTable *table : TableState().TableList) {
        if (!tags.contains(table->tag()) || table->isActive())
            continue;
        if (opening)
            opening(table);
        if (table->database() == nullptr)
            table->setDatabase(&Database);
        if (table->transaction() == nullptr)
            table->setTransaction(Transaction);
        OpenTable(table);
        fillDefaultRowsBesideOthers(table);
    }
}
