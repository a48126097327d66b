#pragma once
#include <QString>

// The server part of a database path "host:path", or empty for a file of
// this machine: a drive letter ("C:\...") or an absolute path ("/a:b.gdb")
// names no host.
QString DatabaseHost(const QString &path);
