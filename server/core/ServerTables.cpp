/*
 * Makes one dataset per table number, ties its refresh to the shared handler and registers it with
 * the data module; on destruction each leaves the global table list before its memory is freed.
 */
#include "ServerTables.h"

#include "DM.h"
#include "FTable.h"
#include "TableState.h"

TServerTables::TServerTables(TDM &dm, const QList<int> &tableNumbers, Handler handler)
{
    for (const int number : tableNumbers) {
        auto reader = std::make_unique<TFTable>();
        reader->setObjectName(QStringLiteral("ServerReader%1").arg(number));
        reader->setTag(-number);
        reader->setDatabase(&dm.Database);
        // Captures the number by value, so the handler receives the positive table number, not the
        // negated tag.
        reader->afterRefresh = [handler, number](DataSet &) { handler(number); };
        dm.AddTable(reader.get());
        m_readers.push_back(std::move(reader));
    }
}

// The bus must not walk readers that are gone.
TServerTables::~TServerTables()
{
    for (const auto &reader : m_readers)
        TableState().TableList.removeAll(reader.get());
}
