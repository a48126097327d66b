#pragma once
#include "CommonErrors.h"

#include <exception>

// The error record of a failure: its class, message and code (the SQL code
// and the Firebird code of a database error, the error code of a system error).
TExceptionInfo SaveExceptionInfo(const std::exception &error);
