#pragma once
#include <QString>

// The user's private folder for the system's sockets and hand-over files
// (mode 0700, made when missing); empty when it cannot be made.
QString PrivateRuntimeFolder();
