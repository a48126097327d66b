// The answers of the report tools to the libraries' requests about a grid.
#include "TFRT.h"

#include "AppState.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "FBDatabase.h"
#include "FCustomDataSet.h"
#include "FTable.h"
#include "Field.h"
#include "Hosting.h"
#include "ReportLook.h"
#include "ReportValue.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "Win1251.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>

#include <string_view>

namespace {

constexpr intptr_t pastLastColumn = -1;

bool isBlob(const Field *field)
{
    return field->dataType() == FieldType::Blob || field->dataType() == FieldType::Memo;
}

} // namespace

intptr_t TFRT::answer(char letter, uintptr_t argument)
{
    if (letter == '-')
        return stopAnswer();
    if (m_inMaket)
        return maketAnswer(letter, argument);
    if (m_inWorkTime)
        return workTimeAnswer(letter, argument);
    if (isSelectionRequest(letter))
        return selectionAnswer(letter);
    return gridAnswer(letter, argument);
}

// The answer to a request that asks nothing: 1 (stop) when the program is ending.
intptr_t TFRT::defaultAnswer() const
{
    return Terminating ? 1 : 0;
}

// Pending events run; 1 (stop) once the operator's Esc cleared the busy
// flag or the program is ending.
intptr_t TFRT::stopAnswer() const
{
    QCoreApplication::processEvents();
    return !BusyWait || Terminating ? 1 : 0;
}

// Template reports ask only for the connection ("D", "P", "S"); the other
// grid requests need a grid. What the grid does not answer goes on to the
// work-time accounting (a template's script functions ask for its tables).
intptr_t TFRT::gridAnswer(char letter, uintptr_t argument)
{
    static constexpr std::string_view gridLetters = "BCEFNMRVvWwcsft";
    if (gridLetters.find(letter) != std::string_view::npos && !m_grid)
        return defaultAnswer();
    switch (letter) {
    case 'B': return columnPicture(argument);
    case 'C': return columnCaption(argument);
    case 'D': return connectionText(true);
    case 'E': return m_dataSet->eof() ? 1 : 0;
    case 'F': return move(true);
    case 'N': return move(false);
    case 'M': return masterText();
    case 'P': return connectionText(false);
    case 'R': return RecordCount(m_dataSet);
    case 'S': return statusText(argument);
    case 'V': return columnValue(argument, true);
    case 'v': return columnValue(argument, false);
    case 'W': return columnWidth(argument, true);
    case 'w': return columnWidth(argument, false);
    case 'f': return m_grid->font().pointSize();
    case 't': return m_grid->titleFont().pointSize();
    case 'c': return rowLook(false);
    case 's': return rowLook(true);
    case 'L': return GridWidth;
    case 'd': case 'p': return 0;
    default: return workTimeAnswer(letter, argument);
    }
}

// The current row's background colour (or font style) as the grid's
// cell-params event gives it; a background in the font's own colour would
// hide the text, so it counts as none.
intptr_t TFRT::rowLook(bool style)
{
    TCellParams row;
    if (!m_grid->currentCellParams(nullptr, row))
        return 0;
    if (style)
        return FontStyleBits(row.font);
    return row.background == m_grid->fontColor() ? 0 : ColorValue(row.background);
}

intptr_t TFRT::text(const QString &value)
{
    m_text = toWin1251(value);
    return reinterpret_cast<intptr_t>(m_text.constData());
}

TColumnEh *TFRT::reportedColumn(uintptr_t index, bool &pastLast) const
{
    TColumnEh *column = m_grid->column(int(index));
    pastLast = index >= uintptr_t(m_grid->columns().size());
    // A report shows what the grid shows: hidden columns stay out.
    if (!column || !column->isVisible() || (m_columnList && !m_columnList->contains(column)))
        return nullptr;
    const Field *field = column->field();
    if (!field || (isBlob(field) && field->onGetText && !showsPictures(*column)))
        return nullptr;
    return column;
}

bool TFRT::showsPictures(const TColumnEh &column) const
{
    return m_withPictures && m_grid->cellPictures.inColumn && m_grid->cellPictures.ofCurrentRecord &&
           m_grid->cellPictures.inColumn(column);
}

// The picture the grid draws over the cell, as a PNG (which keeps a grey
// photograph grey), no larger than a print shows it: a camera's photograph
// would otherwise cost its full size for every row of the report.
intptr_t TFRT::columnPicture(uintptr_t index)
{
    constexpr int printedSize = 480; // pixels: the tallest picture cell (40 mm) at 300 dpi
    bool pastLast = false;
    const TColumnEh *column = reportedColumn(index, pastLast);
    if (!column || !showsPictures(*column))
        return 0;
    QImage picture = m_grid->cellPictures.ofCurrentRecord(*m_grid, *column);
    if (picture.isNull())
        return 0;
    if (picture.width() > printedSize || picture.height() > printedSize)
        picture = picture.scaled(printedSize, printedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_cellPicture.clear();
    QBuffer buffer(&m_cellPicture);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return 0;
    m_pictureData.Data = reinterpret_cast<const uint8_t *>(m_cellPicture.constData());
    m_pictureData.Size = uint32_t(m_cellPicture.size());
    return reinterpret_cast<intptr_t>(&m_pictureData);
}

intptr_t TFRT::columnCaption(uintptr_t index)
{
    bool pastLast = false;
    const TColumnEh *column = reportedColumn(index, pastLast);
    if (pastLast)
        return pastLastColumn;
    return column ? text(column->titleCaption()) : 0;
}

intptr_t TFRT::columnValue(uintptr_t index, bool typed)
{
    bool pastLast = false;
    const TColumnEh *column = reportedColumn(index, pastLast);
    if (pastLast)
        return pastLastColumn;
    if (!column)
        return 0;
    const Field &field = *column->field();
    // A picture column's cell is its picture: no text of the blob's.
    TReportValue value;
    if (showsPictures(*column))
        value.kind = TReportValue::Kind::Text;
    else
        value = typed ? ReportValueOf(field) : ReportTextOf(field);
    ToVarData(value, m_value, m_valueText);
    return reinterpret_cast<intptr_t>(&m_value);
}

intptr_t TFRT::columnWidth(uintptr_t index, bool pixels)
{
    const TColumnEh *column = m_grid->column(int(index));
    if (!column)
        return 0;
    if (pixels)
        return column->width();
    const Field *field = column->field();
    return field ? field->displayWidth() : 0;
}

intptr_t TFRT::statusText(uintptr_t argument)
{
    if (argument)
        SetStatusText(m_statusBar, fromWin1251(QByteArray(reinterpret_cast<const char *>(argument))), 0);
    return defaultAnswer();
}

intptr_t TFRT::move(bool toFirst)
{
    toFirst ? m_dataSet->first() : m_dataSet->next();
    return defaultAnswer();
}

// The master's record as "label: text" lines: the first other grid of the
// form that shows the master gives its visible, titled columns.
intptr_t TFRT::masterText()
{
    const auto *table = qobject_cast<TFTable *>(m_dataSet);
    const DataSet *master = table && !table->masterFields().isEmpty() ? table->masterSource() : nullptr;
    if (!master)
        return 0;
    QStringList lines;
    for (const TDBGridEh *grid : m_grid->window()->findChildren<TDBGridEh *>()) {
        if (grid == m_grid || grid->dataSource() != master)
            continue;
        for (const TColumnEh *column : grid->columns())
            if (column->isVisible() && column->field() && !column->titleCaption().trimmed().isEmpty())
                lines << QStringLiteral("%1: %2").arg(column->field()->displayLabel(), column->field()->displayText());
        break;
    }
    return lines.isEmpty() ? 0 : text(lines.join(QStringLiteral("\r\n")));
}

FBDatabase *TFRT::database() const
{
    if (const auto *table = qobject_cast<const TFCustomDataSet *>(m_dataSet))
        return table->database();
    return m_database;
}

// The path, or the parameters as name=value lines. The password stays with
// the program: the report library reads through the program's own open
// attachment, lent as "attachment" (handles are valid across the process).
intptr_t TFRT::connectionText(bool pathOnly)
{
    FBDatabase *db = database();
    if (!db)
        return 0;
    const FBConnectParams &params = db->params();
    if (pathOnly)
        return text(params.path);
    QStringList lines{QStringLiteral("user_name=") + params.user, QStringLiteral("lc_ctype=") + params.charset};
    if (!params.role.isEmpty())
        lines << QStringLiteral("sql_role_name=") + params.role;
    if (db->isConnected())
        lines << QStringLiteral("attachment=%1").arg(*db->handle());
    return text(lines.join(QStringLiteral("\r\n")));
}
