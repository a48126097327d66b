#pragma once
// The Server's readers on the data module's refresh bus: for every table the
// Server reads with statements of its own (the command queues and the
// site's configuration), a closed dataset with the table's negated number,
// registered with the data module. The bus runs a reader's handler whenever
// the table's counter moves or its database event marks it, and the handler
// reads what depends on that table.
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class TDM;
class TFTable;

class TServerTables
{
public:
    using Handler = std::function<void(int tableNumber)>;

    TServerTables(TDM &dm, const QList<int> &tableNumbers, Handler handler);
    ~TServerTables();
    TServerTables(const TServerTables &) = delete;
    TServerTables &operator=(const TServerTables &) = delete;

private:
    std::vector<std::unique_ptr<TFTable>> m_readers;
};
