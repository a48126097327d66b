#pragma once
#include "AppState.h"

#include <QProcessEnvironment>

#include <optional>

// A starting process hands a login (user id and password) to the process it
// starts without showing the password: it is written to a one-time file in
// the user's private runtime folder, and only the file's random token
// travels, in the new process's environment. The new process reads the file
// and deletes it at once.

// Writes the hand-over and returns the environment for the new process
// (the current one plus the token); nothing when it cannot be written.
std::optional<QProcessEnvironment> HandOverLogin(const TLoginHandOver &login);
// The login handed to this process, taken once; later calls give nothing.
std::optional<TLoginHandOver> TakeHandedLogin();
