#pragma once
#include "CommonErrors.h"

#include <QString>

#include <exception>

// The error record of a failure: its class, message and code (the SQL code
// and the Firebird code of a database error, the error code of a system error).
TExceptionInfo SaveExceptionInfo(const std::exception &error);

// What a program without windows tells of a database it could not open: the
// path, in our words why where we know it, and the engine's own text.
QString DatabaseOpenFailureText(const QString &path, const std::exception &error);
