#pragma once
#include "HostCallback.h"
#include "HostSelection.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <memory>

class FBDatabase;

// The database that a template's datasets read, reached through the host:
// "d" and "p" first; when "d" is empty, "D" (the database path) and "P"
// (name=value lines). A host that gives "attachment=<handle>" among the
// lines lends its own open attachment, so the library needs no credentials
// at all; otherwise the library attaches with the lines it was given. The
// reports read in read-only transactions. Failing to connect is not an
// error here: a template that needs the database then fails to read it.
class HostConnection
{
public:
    explicit HostConnection(const HostCallback &host);
    ~HostConnection();

    bool isOpen() const;
    // The rows of a template's dataset: all of them, or, for a dataset that
    // names the host's period (:DFROM, :DTO), those of the period that pass
    // the host's filter. ReportError when it cannot be read, is no plain
    // SELECT, names another parameter, or keeps more than maxRows rows.
    ReportTable read(const ReportDataSetDef &dataSet, const HostSelection &selection, qint64 maxRows);

private:
    void open(const QString &path, const QString &parameterLines);

    std::unique_ptr<FBDatabase> m_database;
    bool m_borrowed = false;
};
