#pragma once
#include "FTable.h"
#include "TestDatabase.h"

#include <memory>
#include <vector>

// A test database with table datasets over it that read in one read-only
// transaction, as the data module's datasets do.
class DataSetFixture
{
public:
    explicit DataSetFixture(TestDatabase::TContent content = TestDatabase::FromTemplate) : db(content) {}

    // A table dataset, not yet open; read through the view when one is named
    // (the view that hides a table's ID-0 row).
    TFTable &table(const QString &name, const QString &view = QString())
    {
        tables.push_back(std::make_unique<TFTable>());
        TFTable &t = *tables.back();
        t.setDatabase(&db.db());
        t.setTransaction(&read);
        t.setTableName(name);
        if (!view.isEmpty()) {
            t.setViewName(view);
            t.setViewTypes(TFTable::vtView);
        }
        return t;
    }

    int count(const QString &sql) { return db.scalar(sql).toInt(); }

    TestDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    std::vector<std::unique_ptr<TFTable>> tables;
};
