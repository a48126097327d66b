#pragma once
#include "DataPump.h"

#include <functional>

// What the operator chose for one transfer.
struct TDataPumpRequest
{
    TPumpKind kind = TPumpKind::Gardix3;
    QString sourcePath;
    TDataPumpOptions options;
    // This computer in the current database's COMPS (journal rows name it).
    int computerId = 0;
};

// One transfer into the attached current database: opens the source (for a
// merge the server's copy of it, prepared by the object number, so the
// source itself is only read), copies the tables and the journal, and closes
// and removes what it opened, also after an error. Errors are raised; true
// when the operator cancelled the copy.
bool RunDataPumpOn(FBDatabase &current, TStatusList &status, const TDataPumpRequest &request,
                   const std::function<void(int tableNumber)> &onTableCopied = {});
