#pragma once
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <stdexcept>

class QIODevice;

// The whole content of a Paradox table: its field names and its records.
struct TParadoxRows
{
    QStringList names;
    QList<QVariantList> records;
};

// A table the reading refused; the reason names the table's file.
class TParadoxTableRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The operator stopped the reading.
struct TParadoxReadCancelled
{
};

// Reads a Paradox table in a child program (basmar-paradox-reader), so that
// a table that sends the library round a loop or past its buffers costs the
// child, never the transfer: the child is ended when it stays silent too
// long or the operator cancels, and the program keeps processing its events
// (the window is drawn, Esc is seen) while it waits.
class TParadoxReader
{
public:
    // The child program beside the running one.
    QString program = DefaultProgram();
    // How long the child may send nothing before the table is refused.
    int silenceLimitMs = 30000;
    // Asked while waiting; true ends the reading (TParadoxReadCancelled).
    std::function<bool()> cancelled;

    // Raises TParadoxTableRefused with the reason, or TParadoxReadCancelled.
    TParadoxRows Read(const QString &path) const;

    static QString DefaultProgram();
};

// The child's side: writes the table's field names and records to the
// device; a table that cannot be read gets its reason instead. The exit code.
int WriteParadoxRows(const QString &path, QIODevice &out);
