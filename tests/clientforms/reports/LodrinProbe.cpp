// A stand-in report library for the tests: its entry points walk the host's
// callback the way a report library does and keep what the host answered,
// one line per request, for the test to read through ProbeLog.
#include "Zentor.h"

#include <cstdio>
#include <string>

namespace {

// Grows for as long as the library stays loaded and is not cleared between reports, so a reader
// that wants one report's lines has to pick them out of the whole.
std::string probeLog;
// Shared by GetReportName and GetReportHint: the pointer one of them returned is good only until
// either is called again.
std::string textBuffer;

using Ask = intptr_t (*)(void *, uintptr_t, intptr_t, intptr_t);

void note(const std::string &line)
{
    probeLog += line + "\n";
}

// For letters that answer with a typed value. The result starts with the type's word, so the
// number 7 and the text "7" stay apart in the log as "int 7" and "text 7".
std::string valueText(intptr_t answer)
{
    // 0 and -1 are answers in themselves, not addresses, and have to be sorted out before the cast
    // below.
    if (answer == 0 || answer == -1)
        return std::to_string(answer);
    const auto *value = reinterpret_cast<const TVarData *>(answer);
    char buffer[64];
    switch (value->VType) {
    case varNull: return "null";
    case varInt64: return "int " + std::to_string(value->VInt64);
    // %g keeps six significant digits, so 1234567 would be logged as 1.23457e+06.
    case varDouble: std::snprintf(buffer, sizeof buffer, "double %g", value->VDouble); return buffer;
    case varDate: std::snprintf(buffer, sizeof buffer, "date %.6f", value->VDate); return buffer;
    // A duration travels in the same VDate member as a date; only VType tells them apart.
    case varDuration: std::snprintf(buffer, sizeof buffer, "duration %.6f", value->VDate); return buffer;
    case varBoolean: return value->VBoolean ? "true" : "false";
    // The host's bytes go into the log unconverted, which is why tests that compare Cyrillic text
    // decode the log from Windows-1251.
    case varString: return std::string("text ") + value->VString;
    default: return "type " + std::to_string(value->VType);
    }
}

// For letters that answer with a plain character pointer. It has the same exception for 0 and -1
// as valueText, but no type word in front.
std::string text(intptr_t answer)
{
    return answer == 0 || answer == -1 ? std::to_string(answer) : std::string(reinterpret_cast<const char *>(answer));
}

// The callback takes the argument before the letter. Going through unsigned char keeps the
// letter's code from turning negative where char is signed.
intptr_t ask(TCallBack callBack, intptr_t info, char letter, uintptr_t argument = 0)
{
    return callBack(nullptr, argument, static_cast<unsigned char>(letter), info);
}

// The grid walk: columns, then the rows with their typed values.
void walkGrid(TCallBack callBack, intptr_t info)
{
    note(std::string("- ") + std::to_string(ask(callBack, info, '-')));
    note("D " + text(ask(callBack, info, 'D')));
    note("P " + text(ask(callBack, info, 'P')));
    note("M " + text(ask(callBack, info, 'M')));
    note("R " + std::to_string(ask(callBack, info, 'R')));
    // Only -1 ends the columns. A caption of 0 is logged as a column without one and the loop goes
    // on, so a host must answer -1 past its last column or the walk would not end.
    for (uintptr_t column = 0;; ++column) {
        const intptr_t caption = ask(callBack, info, 'C', column);
        note("C" + std::to_string(column) + " " + text(caption));
        if (caption == -1)
            break;
        note("w" + std::to_string(column) + " " + std::to_string(ask(callBack, info, 'w', column)));
    }
    // E is asked before each row, the first one included, so an empty table logs no row lines.
    for (ask(callBack, info, 'F'); ask(callBack, info, 'E') == 0; ask(callBack, info, 'N')) {
        // Columns 0 to 2 are asked for whatever number the caption loop found.
        for (uintptr_t column = 0; column < 3; ++column)
            note("V" + std::to_string(column) + " " + valueText(ask(callBack, info, 'V', column)));
        note("row c " + std::to_string(ask(callBack, info, 'c')) + " s " + std::to_string(ask(callBack, info, 's')));
    }
    note("x " + std::to_string(ask(callBack, info, 'x')));
    // Asked last on purpose of the log's order: the test of passed-on requests looks for this
    // answer at the very end of the log.
    note("] " + std::to_string(ask(callBack, info, ']')));
}

// For letters that answer with the address of a double. Unlike text and valueText it has no
// exception for 0 and -1, so the host must have a number to point at.
double number(intptr_t answer)
{
    return *reinterpret_cast<const double *>(answer);
}

// The layout walk: the layout's size, then each object the host offers.
void walkMaket(TCallBack callBack, intptr_t info)
{
    // Letters have other meanings here than in walkGrid: w is a column's plain number there and
    // the address of an object's width here.
    note("W " + std::to_string(ask(callBack, info, 'W')) + " H " + std::to_string(ask(callBack, info, 'H')));
    for (ask(callBack, info, 'F'); ask(callBack, info, 'E') == 0; ask(callBack, info, 'N')) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "obj T=%d x=%g w=%g", int(ask(callBack, info, 'T')),
                      number(ask(callBack, info, 'x')), number(ask(callBack, info, 'w')));
        // C, v, n and i are read as text and the rest as plain numbers, so a missing text or
        // picture shows up as 0.
        note(std::string(buffer) + " C=" + text(ask(callBack, info, 'C')) + " v=" + text(ask(callBack, info, 'v')) +
             " f=" + std::to_string(ask(callBack, info, 'f')) + " n=" + text(ask(callBack, info, 'n')) +
             " s=" + std::to_string(ask(callBack, info, 's')) + " b=" + std::to_string(ask(callBack, info, 'b')) +
             " c=" + std::to_string(ask(callBack, info, 'c')) + " r=" + std::to_string(ask(callBack, info, 'r')) +
             " i=" + text(ask(callBack, info, 'i')));
    }
}

// A null file name stands for a grid report and gets the full walk; a template report gets two
// questions only. The result is -1 in both cases, and the tests expect the tools to report success
// for it.
int32_t run(const char *entry, const char *title, const char *fileName, TCallBack callBack, intptr_t info)
{
    note(std::string(entry) + " " + (title ? title : "") + " file " + (fileName ? fileName : "(none)"));
    if (!fileName)
        walkGrid(callBack, info);
    else {
        note("D " + text(ask(callBack, info, 'D')));
        // The template branch ends with this line, so its answer can be checked at the log's tail.
        note("[ " + std::to_string(ask(callBack, info, '[')));
    }
    return -1;
}

// Passes a table's name through the callback's integer argument as an address; the text must
// outlive the call, which string literals do.
uintptr_t name(const char *text)
{
    return reinterpret_cast<uintptr_t>(text);
}

// The time sheet's walk: the period, the report tables, the settings, a
// table by name, then the planned time of each day of the period for card 5
// on work graph 7.
void walkWorkTime(TCallBack callBack, intptr_t info)
{
    const intptr_t first = ask(callBack, info, '['), last = ask(callBack, info, ']');
    note("period " + std::to_string(first) + " " + std::to_string(last));
    // These letters answer with value records here, even D, which is a plain text in the other
    // walks.
    for (char letter : std::string("RrDWF"))
        note(std::string(1, letter) + " " + valueText(ask(callBack, info, letter)));
    for (char letter : std::string("dehunt"))
        note(std::string(1, letter) + " " + std::to_string(ask(callBack, info, letter)));
    for (char letter : std::string("yvxpf"))
        note(std::string(1, letter) + " " + text(ask(callBack, info, letter)));
    note("G days " + valueText(ask(callBack, info, 'G', name("TABLEWTRDAYS"))));
    note("G none " + valueText(ask(callBack, info, 'G', name("NOSUCHTABLE"))));
    // The same letter with no name at all; the answer is logged as a bare number.
    note("G release " + std::to_string(ask(callBack, info, 'G', 0)));
    // Logged as yes or no because the address itself would differ from run to run.
    note("T report " + std::string(ask(callBack, info, 'T', name("TableWTReport")) != 0 ? "yes" : "no"));
    note("T none " + std::to_string(ask(callBack, info, 'T', name("NoSuchTable"))));
    // The card and the graph have to be named before the w requests below, which carry nothing but
    // the day. Both answers are dropped.
    ask(callBack, info, 'c', 5);
    ask(callBack, info, 'g', 7);
    // Both ends count: a period of 1 to 4 March gives w 0 to w 3. The check for day > 0 skips the
    // loop when the host answers 0 for the period.
    for (intptr_t day = first; day <= last && day > 0; ++day)
        note("w " + std::to_string(day - first) + " " + std::to_string(ask(callBack, info, 'w', uintptr_t(day))));
    note("Q " + std::to_string(ask(callBack, info, 'Q')));
}

} // namespace

extern "C" {

// The pointer leads into the live log and may go stale with the next line written, so callers
// fetch it anew after each report.
__attribute__((visibility("default"))) const char *ProbeLog()
{
    return probeLog.c_str();
}

__attribute__((visibility("default"))) int32_t ShowReport(void *, void *, const char *, const char *Title,
                                                          const char *FileName, TCallBack CallBack, intptr_t Info)
{
    return run("show", Title, FileName, CallBack, Info);
}

__attribute__((visibility("default"))) int32_t PrintReport(void *, void *, const char *, const char *Title,
                                                           const char *FileName, TCallBack CallBack, intptr_t Info)
{
    return run("print", Title, FileName, CallBack, Info);
}

__attribute__((visibility("default"))) int32_t DesignReport(void *, void *, const char *, const char *Title,
                                                            const char *FileName, TCallBack CallBack, intptr_t Info)
{
    return run("design", Title, FileName, CallBack, Info);
}

// Any Print other than 0 is logged as print; the walk is the same either way.
__attribute__((visibility("default"))) int32_t ShowMaket(void *, void *, const char *, const char *Title,
                                                         int32_t Print, TCallBack CallBack, intptr_t Info)
{
    note(std::string(Print ? "print" : "show") + " layout " + Title);
    walkMaket(CallBack, Info);
    return -1;
}

// The word "sheet " at the line's start, like "statement " in ShowWorkVed, is the mark by which
// the work-time tests find where the latest walk begins.
__attribute__((visibility("default"))) int32_t ShowWorkTab(void *, void *, const char *, const char *Title,
                                                           int32_t Mode, TCallBack CallBack, intptr_t Info)
{
    note("sheet " + std::string(Title) + " mode " + std::to_string(Mode));
    walkWorkTime(CallBack, Info);
    return -1;
}

__attribute__((visibility("default"))) int32_t ShowWorkVed(void *, void *, const char *, const char *Title,
                                                           int32_t Mode, TCallBack CallBack, intptr_t Info)
{
    note("statement " + std::string(Title) + " mode " + std::to_string(Mode));
    walkWorkTime(CallBack, Info);
    return -1;
}

__attribute__((visibility("default"))) int32_t CloseReport()
{
    note("close");
    return -1;
}

// The template's stored name: "Name of " and the title as it came.
__attribute__((visibility("default"))) const char *GetReportName(const char *, const char *Title, const char *)
{
    textBuffer = std::string("Name of ") + Title;
    return textBuffer.c_str();
}

__attribute__((visibility("default"))) const char *GetReportHint(const char *, const char *, const char *FileName)
{
    textBuffer = std::string("Hint of ") + FileName;
    return textBuffer.c_str();
}

// Returns a literal, so a name or hint still held in textBuffer survives this call.
__attribute__((visibility("default"))) const char *GetReportPicture(const char *, const char *, const char *)
{
    return "";
}
}
