#pragma once
#include "CommonErrors.h"

#include <exception>

class QObject;

// The error record of a failure: its class, message and code (the SQL code
// and the Firebird code of a database error, the error code of a system error).
TExceptionInfo SaveExceptionInfo(const std::exception &error);
// The record of the newest failure handled in this process.
const TExceptionInfo &LastExceptionInfo();

// The common answer to every unhandled failure: log it, classify it and end
// the program after a lost or unavailable database (with a restart offer) or
// a denied access, show the library's text for it, offer the schema upgrade
// for a table that needs one, or report it. The component is where it arose:
// a dataset (a QObject of class DataSet with its table number in the
// property "Tag"), a database or none.
void HandleException(const std::exception &error, QObject *component = nullptr);
