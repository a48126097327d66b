#pragma once
// A host for the export library: answers the report tools' grid requests
// from an in-memory table, and loads libZentor.so by file name as the report
// tools do.
#include "Zentor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Readable test failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A value of the table; texts are kept as Unicode and handed over in
// Windows-1251 when asked.
struct FakeValue
{
    TVarData var{};
    QString text;

    static FakeValue null();
    static FakeValue string(const QString &text);
    static FakeValue integer(int32_t value);
    static FakeValue int64(int64_t value);
    static FakeValue number(double value);
    static FakeValue currency(int64_t timesTenThousand);
    static FakeValue boolean(bool value);
    static FakeValue date(double oleDate);
    static FakeValue duration(double days);
    static FakeValue ofType(uint16_t type);
};

struct FakeColumn
{
    QString caption;
    int widthChars = 10;
    bool blob = false; // the host answers 0 for it, as for a blob with a text handler
};

class FakeHost
{
public:
    std::vector<FakeColumn> columns;
    std::vector<std::vector<FakeValue>> rows;
    std::optional<std::set<uint32_t>> columnList;
    QString master;

    // Faults: the row (0-based) at which the host fails or asks to stop.
    std::optional<size_t> throwAtRow;     // "V" raises
    std::optional<size_t> endingAtRow;    // "N" onto that row answers 1
    std::optional<size_t> escapeAtRow;    // "-" answers 1

    // What the export asked: every letter in order, the columns of "V", the
    // status texts.
    std::string asked;
    std::set<uint32_t> valueColumns;
    QStringList statusTexts;

    intptr_t answer(char letter, uintptr_t argument);

private:
    bool columnShown(uint32_t index) const;
    intptr_t text(const QString &value);
    intptr_t value(uint32_t index);

    size_t m_row = 0;
    QByteArray m_text;
    TVarData m_value{};
};

// Calls ExportReport of the library built with the tests, loaded at run time.
int32_t runExport(FakeHost &host, const QString &title, const QString &fileName);

// Serial day numbers of the date type: days since 30.12.1899, the time of day
// as the fraction.
double oleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
