#pragma once
#include "ExceptionInfo.h"
#include "ProgramFailure.h"

#include <concepts>
#include <functional>
#include <utility>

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

// Whether the failure is a mistake in what the operator entered (a value the
// column cannot take, a duplicate, a row still in use): HandleException tells
// it in our words and never offers to end the program for it.
bool IsOperatorInputError(const std::exception &error);

// The guard of every slot, timer and event handler: no failure leaves the
// work. An abort ends it silently, any other failure goes to HandleException
// with the component. The datasets stay as the failure left them: a refused
// post keeps its edits for the operator to correct or cancel. True when the
// work ran to its end.
bool RunGuarded(const std::function<void()> &work, QObject *component = nullptr);

// A slot for connect() that runs the callable through RunGuarded; it takes
// as many of the signal's arguments as the callable does.
template <typename F>
auto Guarded(F work, QObject *component = nullptr)
{
    return [work = std::move(work), component](auto &&...args)
               requires std::invocable<F &, decltype(args)...>
    { RunGuarded([&] { std::invoke(work, std::forward<decltype(args)>(args)...); }, component); };
}

// The failure road of a program with windows: an error goes to
// HandleException, a lost connection or lost events to the restart offer;
// a fatal failure then ends the program.
void HandleFailure(const TProgramFailure &failure);
