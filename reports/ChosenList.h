#pragma once
#include <QObject>
#include <QString>

class DataSet;
class TClientDataSet;
class QTableView;

// A list of chosen card owners or keys on a filter page: an in-memory table
// shown in its own grid, one row per owner (key), never stored. Delete
// removes the current row; F5 empties the list after a confirmation.
// `changed` follows every addition and removal, so the page's filter can
// follow whether the list has rows.
class TChosenList : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Owners, Keys };

    TChosenList(Kind kind, const QString &name, QObject *parent = nullptr);

    // Adds the current row of the owners (keys) table, or updates the row
    // that already names it. Nothing when the table has no rows.
    void Add(const DataSet &source);
    // Adds every row of the owners (keys) table; its position is kept.
    void AddAll(DataSet *source);
    // Removes the current row (a yes from the confirmation is the caller's).
    void RemoveCurrent();
    // Asks "Очистить список ... ?" when the list has rows and empties it on yes.
    void AskClear();

    // The chosen owners' CARDS.ID (keys' KEYS.ID) in the list's order.
    QList<int> Ids() const;
    bool HasRows() const;
    // Makes the row of that owner (key) current when the list holds it.
    bool GoTo(int id);
    // The owner (key) of the current row; 0 when the list is empty.
    int CurrentId() const;

    TClientDataSet *Table;
    QTableView *Grid;

signals:
    void changed();
    // The current row moved to another owner (key) of the list.
    void currentChanged(int id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createFields();
    void selectCurrent();

    Kind m_kind;
    QString m_idField; // PCard or PKey
    int m_nextId = 1;
};
