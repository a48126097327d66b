#pragma once
#include "ExceptionInfo.h"
#include "ProgramFailure.h"

class QObject;

// The record of the newest failure handled in this process.
const TExceptionInfo &LastExceptionInfo();

// The common answer to every unhandled failure: log it, classify it and end
// the program after a lost or unavailable database (with a restart offer) or
// a denied access, show the library's text for it, offer the schema upgrade
// for a table that needs one, or report it. The component is where it arose:
// a dataset (a QObject of class DataSet with its table number in the
// property "Tag"), a database or none.
void HandleException(const std::exception &error, QObject *component = nullptr);

// The failure road of a program with windows: an error goes to
// HandleException, a lost connection or lost events to the restart offer;
// a fatal failure then ends the program.
void HandleFailure(const TProgramFailure &failure);
