/*
 * Turns the host's single callback into typed calls: a request is a letter with a number or a
 * pointer, and the integer that comes back is read as a flag, a count or an address, depending on
 * the letter. Callers fetch the columns once, then move with first and next until atEnd, passing
 * the same columns to row. A stop answer travels up as an exception, except from showStatus, which
 * returns it.
 */
#include "HostGrid.h"

#include "ExportError.h"
#include "Win1251.h"

namespace {

// The host's answer for a column past the last one.
constexpr intptr_t pastLastColumn = -1;
// More columns than a worksheet holds means the host never ends the list.
constexpr uint32_t columnLimit = 16384;

} // namespace

HostGrid::HostGrid(TCallBack callBack, intptr_t callBackInfo)
    : m_callBack(callBack), m_callBackInfo(callBackInfo)
{
}

intptr_t HostGrid::ask(char letter, uintptr_t argument)
{
    return m_callBack(nullptr, argument, static_cast<unsigned char>(letter), m_callBackInfo);
}

// Requests whose non-zero answer means the program is ending.
void HostGrid::askOrStop(char letter, uintptr_t argument)
{
    if (ask(letter, argument) != 0)
        throw ExportCancelled();
}

QString HostGrid::askText(char letter, uintptr_t argument)
{
    const intptr_t answer = ask(letter, argument);
    return answer == 0 ? QString() : fromWin1251(reinterpret_cast<const char *>(answer));
}

std::vector<GridColumn> HostGrid::columns()
{
    std::vector<GridColumn> result;
    for (uint32_t index = 0;; ++index) {
        if (index == columnLimit)
            throw ExportError(QStringLiteral("Слишком много столбцов"));
        const intptr_t caption = ask('C', index);
        if (caption == pastLastColumn)
            return result;
        // A skipped column still uses up its index: with 0 answered for index 1, the result holds
        // indexes 0 and 2, and row asks for exactly those.
        if (caption == 0)
            continue;
        GridColumn column;
        column.index = index;
        // Converted before the next request, so the host's pointer isn't needed once 'w' is
        // answered.
        column.caption = fromWin1251(reinterpret_cast<const char *>(caption));
        column.widthChars = static_cast<int>(ask('w', index));
        result.push_back(column);
    }
}

QStringList HostGrid::masterLines()
{
    const QString text = askText('M', 0);
    // Splitting an empty text would give one empty line, not none.
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

int HostGrid::rowCount()
{
    return static_cast<int>(ask('R'));
}

void HostGrid::first()
{
    askOrStop('F');
}

void HostGrid::next()
{
    askOrStop('N');
}

bool HostGrid::atEnd()
{
    return ask('E') != 0;
}

void HostGrid::checkCancelled()
{
    askOrStop('-');
}

std::vector<ExportCell> HostGrid::row(const std::vector<GridColumn> &columns)
{
    std::vector<ExportCell> cells;
    cells.reserve(columns.size());
    for (const GridColumn &column : columns) {
        const intptr_t answer = ask('V', column.index);
        // A missing value still adds a cell, so the cells stay in step with the columns.
        const bool noValue = answer == 0 || answer == pastLastColumn;
        cells.push_back(noValue ? ExportCell{} : ExportCell::fromVariant(*reinterpret_cast<const TVarData *>(answer)));
    }
    return cells;
}

bool HostGrid::showStatus(const QString &text)
{
    const QByteArray ansi = toWin1251(text);
    return ask('S', reinterpret_cast<uintptr_t>(ansi.constData())) != 0;
}
