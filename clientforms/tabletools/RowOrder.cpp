/*
 * Writes new order numbers straight into the table, by primary key and in a transaction of its
 * own. The swap and renumber calls only list the writes; run carries them out in the given order
 * and keeps all or none. Where the table's tag gives a bus number, its refresh count is read in
 * that same transaction and noted after the commit.
 */
#include "RowOrder.h"

#include "FBStatement.h"
#include "FBTransaction.h"
#include "FTable.h"
#include "TableState.h"

#include <QRegularExpression>

#include <optional>

namespace {

// Names come from the table's own definition; only plain SQL names are
// written into a statement.
QString sqlName(const QString &name)
{
    // Names cannot be bound as parameters the way values are, so one with a space or a quote is
    // refused with an exception.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw EDataSetError(QStringLiteral("Not a plain SQL name: \"%1\"").arg(name));
    return name;
}

} // namespace

RowOrder::RowOrder(TFTable *table, const QString &orderField) : m_table(table), m_orderField(orderField) {}

QVariantList RowOrder::currentKey() const
{
    QVariantList key;
    for (const QString &field : m_table->indexDefs().primaryKey)
        key << m_table->fieldByName(field)->value();
    return key;
}

void RowOrder::swap(const QVariantList &moved, int movedNumber, const QVariantList &neighbour, int neighbourNumber)
{
    // With numbers 3 and 4 the moved row is parked, the neighbour takes 3 and the moved row then
    // takes 4, so the two share no number between steps.
    run({{moved, ParkingValue}, {neighbour, movedNumber}, {moved, neighbourNumber}});
}

void RowOrder::renumber(const QVariantList &row, int number)
{
    run({{row, number}});
}

void RowOrder::run(const QList<Write> &writes)
{
    const QStringList keys = m_table->indexDefs().primaryKey;
    if (keys.isEmpty())
        throw EDataSetError(QStringLiteral("Not Correct TableName or Table has no primary key"));
    QStringList conditions;
    for (const QString &key : keys)
        conditions << sqlName(key) + QStringLiteral(" = ?");
    // Parameter 0 is the new number; the key values follow from 1 in primary key order, the order
    // in which currentKey collects them.
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                               .arg(sqlName(m_table->tableName()), sqlName(m_orderField),
                                    conditions.join(QStringLiteral(" AND ")));
    FBTransaction transaction(m_table->database());
    transaction.start();
    try {
        FBStatement statement(m_table->database(), &transaction);
        statement.setSQL(update);
        for (const Write &write : writes) {
            statement.setParam(0, write.number);
            for (int i = 0; i < write.key.size(); ++i)
                statement.setParam(i + 1, write.key[i]);
            statement.execute();
            // A missing row fails the whole run, so a swap cannot leave the moved row at the
            // parking value.
            if (statement.affectedRows() != 1)
                throw EDataSetError(QStringLiteral("The row to move is gone"));
        }
        const int n = qAbs(m_table->tag());
        std::optional<int> counted;
        if (IsBusNumber(n) && n > 0) {
            FBStatement counter(m_table->database(), &transaction);
            counter.setSQL(QStringLiteral("SELECT R FROM RefreshTable(?)"));
            counter.setParam(0, n);
            counter.execute();
            if (counter.fetch())
                counted = counter.asInt(0);
            counter.close();
        }
        transaction.commit();
        // This program re-reads the table itself; the bus need not.
        if (counted)
            TableState().Known[n] = TableState().Refreshed[n] = *counted;
    } catch (...) {
        if (transaction.inTransaction())
            transaction.rollback();
        throw;
    }
}
