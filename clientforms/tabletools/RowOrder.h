#pragma once
#include <QVariant>

class TFTable;

// Writes the order numbers of a move in one transaction, so that no other
// program ever sees a row parked at the parking value or two rows sharing a
// number, and a failure leaves every number as it was. A swap parks the
// moved row first (the order numbers are unique), then gives the neighbour
// the moved row's number and the moved row the neighbour's. The table's
// change counter goes up in the same transaction, so the other programs
// re-read it. Rows are named by their primary key values.
class RowOrder
{
public:
    // The value no order number ever takes.
    static constexpr int ParkingValue = -2147483647;

    RowOrder(TFTable *table, const QString &orderField);

    void swap(const QVariantList &moved, int movedNumber, const QVariantList &neighbour, int neighbourNumber);
    void renumber(const QVariantList &row, int number);

    // The primary key values of the table's current row.
    QVariantList currentKey() const;

private:
    struct Write
    {
        QVariantList key;
        int number;
    };
    void run(const QList<Write> &writes);

    TFTable *m_table;
    QString m_orderField;
};
