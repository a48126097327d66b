#pragma once
#include "ExportCell.h"
#include "Zentor.h"

#include <QString>
#include <QStringList>

#include <vector>

// A column of the host's grid that the export writes.
struct GridColumn
{
    uint32_t index = 0; // the host's column index
    QString caption;
    int widthChars = 0; // display width of the column's field; 0 when unknown
};

// The host's grid as the export sees it, asked one request letter at a time.
// Requests that tell the export to stop (the user's Esc, the program ending)
// raise ExportCancelled. The database path and connection parameters are
// never asked for: an export has no use for the password among them.
class HostGrid
{
public:
    HostGrid(TCallBack callBack, intptr_t callBackInfo);

    // The columns the host reports, in grid order: those it answers 0 for
    // (outside the column list, blobs) are left out.
    std::vector<GridColumn> columns();
    // The master record's lines; empty for a grid without a master.
    QStringList masterLines();
    // Rows to expect; for progress texts only (the real count may be larger).
    int rowCount();

    void first();
    void next();
    bool atEnd();
    void checkCancelled();
    std::vector<ExportCell> row(const std::vector<GridColumn> &columns);
    // Shows a text in the host's status line; true when the host answers
    // that the program is ending.
    bool showStatus(const QString &text);

private:
    intptr_t ask(char letter, uintptr_t argument = 0);
    void askOrStop(char letter, uintptr_t argument = 0);
    QString askText(char letter, uintptr_t argument);

    TCallBack m_callBack;
    intptr_t m_callBackInfo;
};
