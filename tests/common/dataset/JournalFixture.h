#pragma once
#include "FCustomDataSet.h"

#include "FBStatement.h"
#include "TestDatabase.h"

// A table T whose sort keys have duplicates (K also NULLs; G none); a
// select orders by one of them and the primary key, as every dataset's
// select must.
class Journal
{
public:
    explicit Journal(int rows)
    {
        test.run({"create table T (ID integer not null primary key, K integer, NAME varchar(20),"
                  " G integer computed by (mod(ID, 5)))"});
        FBTransaction write(&test.db());
        FBStatement insert(&test.db(), &write);
        insert.setSQL("insert into T values (:ID, :K, :NAME)");
        for (int id = 1; id <= rows; ++id) {
            insert.setParam("ID", id);
            insert.setParam("K", id % 7 == 0 ? QVariant() : QVariant(id % 13));
            insert.setParam("NAME", QString::fromUtf8("Запись %1").arg(id));
            insert.execute();
        }
        if (write.inTransaction())
            write.commit();
    }

    // The IDs of a plain full read in the select's order.
    QList<int> fullRead(const QString &select)
    {
        FBTransaction read(&test.db(), FBTransaction::readParams());
        FBStatement st(&test.db(), &read);
        st.setSQL(select);
        st.execute();
        QList<int> ids;
        while (st.fetch())
            ids << st.asInt("ID");
        return ids;
    }

    TestDatabase test{TestDatabase::Empty};
};

// Opens a dataset over a journal in the data module's reading transaction.
struct Reader
{
    Reader(FBDatabase &db, const QString &select, int chunks = 100) : transaction(&db, FBTransaction::readParams())
    {
        dataSet.setDatabase(&db);
        dataSet.setTransaction(&transaction);
        dataSet.setBufferChunks(chunks);
        dataSet.setSelectSQL(select);
    }
    FBTransaction transaction;
    TFCustomDataSet dataSet;
};

