#pragma once
#include "ExportCell.h"
#include "HostGrid.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

// One file format of the export. A writer puts everything into the device it
// was made with; whoever made the device decides whether the file is kept.
class SheetWriter
{
public:
    virtual ~SheetWriter() = default;

    // Title and master lines are for a reader of the sheet; formats meant for
    // other programs may leave them out.
    virtual void begin(const QString &title, const QStringList &masterLines, const std::vector<GridColumn> &columns) = 0;
    // Or a sheet whose every row comes through writeRow, the header row
    // among them (a printed report's rows, its title above the header):
    // the name is the sheet's, the columns give their widths only.
    virtual void beginRows(const QString &name, const std::vector<GridColumn> &columns) = 0;
    // The row that names the columns, where it comes among the rows.
    virtual void writeHeaderRow(const std::vector<ExportCell> &cells) = 0;
    virtual void writeRow(const std::vector<ExportCell> &cells) = 0;
    virtual void finish() = 0;
};

// Writes all bytes to the device or raises ExportError.
void writeAll(QIODevice &out, const QByteArray &bytes);
