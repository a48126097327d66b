#pragma once
#include "DataSetFixture.h"

// A copy of the schema's database with two card owners (ID 1 with keys 11
// and 12, ID 2 with none), and table datasets over it reading in a
// read-only transaction, as the data module's do.
class TableFixture : public DataSetFixture
{
public:
    TableFixture()
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Иванов', 'Пётр')"),
                QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (2, 'Петров', 'Иван')"),
                "insert into KEYS (ID, K, NAME) values (11, 1001, 'A')",
                "insert into KEYS (ID, K, NAME) values (12, 1002, 'B')",
                "insert into CKEYS (PKEY, PCARD) values (11, 1)",
                "insert into CKEYS (PKEY, PCARD) values (12, 1)",
                "alter sequence CARDSID_GENERATOR restart with 2",
                "alter sequence KEYSID_GENERATOR restart with 12"});
    }
};
