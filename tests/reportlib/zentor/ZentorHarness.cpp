/*
 * Runs the export library against a host that lives in memory. The library is loaded at run time
 * and gets the host's address along with a callback; each call brings a letter, which the host
 * answers from its columns and rows while noting what was asked. One row counter, moved by 'F' and
 * 'N', decides which row is read and when a planned fault strikes. Texts and values are handed out
 * as pointers into buffers of the host, which later answers overwrite.
 */
#include "ZentorHarness.h"

#include "Win1251.h"

#include <QDate>
#include <QLibrary>

#include <stdexcept>

FakeValue FakeValue::ofType(uint16_t type)
{
    FakeValue value;
    value.var.VType = type;
    return value;
}

namespace {

// The member pointer picks the field that matches the type tag, and the cast fits the value to
// that field's width.
template<typename Field, typename Value> FakeValue typed(uint16_t type, Field TVarData::*field, Value value)
{
    FakeValue result = FakeValue::ofType(type);
    result.var.*field = static_cast<Field>(value);
    return result;
}

} // namespace

FakeValue FakeValue::null()
{
    return ofType(varNull);
}

FakeValue FakeValue::string(const QString &text)
{
    // The text stays Unicode here; the pointer in VString is set when the host hands the value
    // out.
    FakeValue value = ofType(varString);
    value.text = text;
    return value;
}

FakeValue FakeValue::integer(int32_t value) { return typed(varInteger, &TVarData::VInteger, value); }
FakeValue FakeValue::int64(int64_t value) { return typed(varInt64, &TVarData::VInt64, value); }
FakeValue FakeValue::number(double value) { return typed(varDouble, &TVarData::VDouble, value); }
// Ten-thousandths of a unit: 12345678 means 1234.5678.
FakeValue FakeValue::currency(int64_t timesTenThousand) { return typed(varCurrency, &TVarData::VCurrency, timesTenThousand); }
FakeValue FakeValue::boolean(bool value) { return typed(varBoolean, &TVarData::VBoolean, value ? 0xFFFF : 0); }
FakeValue FakeValue::date(double oleDate) { return typed(varDate, &TVarData::VDate, oleDate); }
// Shares the field with dates, so the type tag alone tells a duration from a date.
FakeValue FakeValue::duration(double days) { return typed(varDuration, &TVarData::VDate, days); }

bool FakeHost::columnShown(uint32_t index) const
{
    // The index must be in range, which answer() checks first.
    return !columns[index].blob && (!columnList || columnList->count(index));
}

intptr_t FakeHost::text(const QString &value)
{
    if (value.isEmpty())
        return 0;
    m_text = toWin1251(value);
    return reinterpret_cast<intptr_t>(m_text.constData());
}

intptr_t FakeHost::value(uint32_t index)
{
    // Checked before the column is noted, so a failing request does not show up in valueColumns.
    if (throwAtRow == m_row)
        throw std::runtime_error("the host's dataset failed");
    valueColumns.insert(index);
    const FakeValue &cell = rows[m_row][index];
    // A copy, so setting the text pointer leaves the row itself unchanged.
    m_value = cell.var;
    if (cell.var.VType == varString) {
        m_text = toWin1251(cell.text);
        m_value.VString = m_text.constData();
    }
    return reinterpret_cast<intptr_t>(&m_value);
}

intptr_t FakeHost::answer(char letter, uintptr_t argument)
{
    // Noted before the switch, so letters the host does not know are recorded too.
    asked += letter;
    const auto index = static_cast<uint32_t>(argument);
    switch (letter) {
    case 'C':
    case 'V':
    case 'w':
        // -1 marks the end of the columns, while 0 means a column that is there but not shown.
        if (index >= columns.size())
            return -1;
        if (!columnShown(index))
            return 0;
        if (letter == 'w')
            return columns[index].widthChars;
        return letter == 'C' ? text(columns[index].caption) : value(index);
    case 'M': return text(master);
    case 'R': return static_cast<intptr_t>(rows.size());
    case 'F': m_row = 0; return 0;
    // The counter moves first: endingAtRow 2 answers 1 on the step from row 1 to row 2.
    case 'N': return ++m_row == endingAtRow ? 1 : 0;
    case 'E': return m_row >= rows.size() ? 1 : 0;
    case '-': return escapeAtRow == m_row ? 1 : 0;
    case 'S': statusTexts << fromWin1251(reinterpret_cast<const char *>(argument)); return 0;
    }
    return 0;
}

namespace {

intptr_t hostCallBack(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
{
    return reinterpret_cast<FakeHost *>(lpData)->answer(static_cast<char>(lParam & 0xFF), lpInfo);
}

} // namespace

int32_t runExport(FakeHost &host, const QString &title, const QString &fileName)
{
    QLibrary library(QStringLiteral(ZENTOR_LIBRARY));
    // The declaration supplies just the type; the function itself is looked up by name in the
    // loaded library.
    const auto exportReport = reinterpret_cast<decltype(&ExportReport)>(library.resolve("ExportReport"));
    if (!exportReport)
        throw std::runtime_error(library.errorString().toStdString());
    // Named variables keep the bytes alive for the whole call.
    const QByteArray ansiTitle = toWin1251(title);
    const QByteArray ansiFile = toWin1251(fileName);
    return exportReport(nullptr, nullptr, "Software\\Gardix\\Cards\\FRT\\1", ansiTitle.constData(),
                        fileName.isNull() ? nullptr : ansiFile.constData(), hostCallBack,
                        reinterpret_cast<intptr_t>(&host));
}

double oleDate(int year, int month, int day, int hour, int minute, int second)
{
    // Day zero is 1899-12-30, so 2000-01-01 is 36526 and 18:00 adds 0.75.
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}
