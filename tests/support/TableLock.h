#pragma once
// Another connection's transaction that reserves a table for its own
// writes (protected): every other transaction's write to the table meets a
// lock conflict until it ends.
#include "EFBError.h"
#include "FBDatabase.h"

#include <QByteArray>

#include <ibase.h>

class TableLock
{
public:
    TableLock(FBDatabase &db, const QByteArray &table)
    {
        QByteArray block;
        // Waits for the writers under way, then holds the table.
        block.append(char(isc_tpb_version3)).append(char(isc_tpb_write)).append(char(isc_tpb_wait));
        block.append(char(isc_tpb_lock_write)).append(char(table.size())).append(table);
        block.append(char(isc_tpb_protected));
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &m_handle, 1, db.handle(), short(block.size()), block.constData());
        EFBError::check(status);
    }
    ~TableLock()
    {
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &m_handle);
    }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    isc_tr_handle m_handle = 0;
};
