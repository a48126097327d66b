/*
 * Loads and saves an operator's work-time parameters in the registry. Both directions run through
 * visitValues, which hands each name and field to a Reader or a Writer; the field's type selects
 * the overload. Loading starts from the defaults and overlays one key, the user's or the shared
 * one, never a mix of both.
 */
#include "WorkTimeParams.h"

#include "Reg.h"

namespace {

// The registry value of every parameter, read and written by one table.
template <typename Visit> void visitValues(TWorkTimeParams &p, Visit visit)
{
    // A new parameter needs a line here, or it is neither loaded nor saved. The names are those in
    // the registry, so changing one loses the values already stored under it.
    visit("In1In2AsIn1", p.In1In2AsIn1);
    visit("Out1Out2AsOut1", p.Out1Out2AsOut1);
    visit("IncludeUpWork", p.IncludeUpWork);
    visit("IncludeUpWorkIn", p.IncludeUpWorkIn);
    visit("IncludeUpWorkOut", p.IncludeUpWorkOut);
    visit("IncludeUpWorkDinner", p.IncludeUpWorkDinner);
    visit("ExcludeDinner", p.ExcludeDinner);
    visit("UnionWTIntervals", p.UnionWTIntervals);
    visit("ByTFrom", p.ByTFrom);
    visit("ExcludeDopusk", p.ExcludeDopusk);
    visit("UseDefWG", p.UseDefWG);
    visit("DefaultWG", p.DefaultWG);
    visit("SkipWithoutWG", p.SkipWithoutWG);
    visit("ExcludeDinnerFIFO", p.ExcludeDinnerFIFO);
    visit("NullInByWGFromFIFO", p.NullInByWGFromFIFO);
    visit("NullOutByWGToFIFO", p.NullOutByWGToFIFO);
    visit("CardSummary", p.CardSummary);
    visit("FirmSummary", p.FirmSummary);
    visit("DepSummary", p.DepSummary);
    visit("SortByFIO", p.SortByFIO);
    visit("SortByTabN", p.SortByTabN);
    visit("FloatHour", p.FloatHour);
    visit("DigitalHour", p.DigitalHour);
    visit("FIOFull", p.FIOFull);
    visit("Yavka", p.Yavka);
    visit("Vihodhoy", p.Vihodhoy);
    visit("Propusk", p.Propusk);
    visit("Progul", p.Progul);
}

// A value that is missing or of another type keeps its default.
struct Reader
{
    TReg &reg;
    template <typename T, typename Read> void read(const char *name, T &value, Read readValue)
    {
        // Caught for each value separately, so one unreadable value does not stop the others from
        // loading. The assignment comes after the read, so a failed read leaves the field
        // untouched.
        try {
            if (reg.ValueExists(name))
                value = readValue(name);
        } catch (const ERegistryException &) {
        }
    }
    // Flags are stored as integers, and any number other than 0 reads as true.
    void operator()(const char *name, bool &value) { read(name, value, [this](const char *n) { return reg.ReadInteger(n) != 0; }); }
    void operator()(const char *name, int &value) { read(name, value, [this](const char *n) { return reg.ReadInteger(n); }); }
    void operator()(const char *name, QString &value) { read(name, value, [this](const char *n) { return reg.ReadString(n); }); }
};

struct Writer
{
    TReg &reg;
    void operator()(const char *name, bool &value) { reg.WriteInteger(name, value ? 1 : 0); }
    void operator()(const char *name, int &value) { reg.WriteInteger(name, value); }
    void operator()(const char *name, QString &value) { reg.WriteString(name, value); }
};

} // namespace

QString WorkTimeParamsKey(const QString &programKey, int userId)
{
    QString key = programKey + QStringLiteral("\\FormMain");
    // User 7 gets a subkey "\7" below "\FormMain"; id 0 stays on the shared key itself.
    if (userId)
        key += QLatin1Char('\\') + QString::number(userId);
    return key;
}

TWorkTimeParams LoadWorkTimeParams(TReg &reg, const QString &programKey, int userId)
{
    TWorkTimeParams params;
    // IncludeUpWork serves as the sign that the user's parameters were saved: a key that exists
    // without it is passed over.
    bool open = reg.OpenKeyReadOnly(WorkTimeParamsKey(programKey, userId)) && reg.ValueExists("IncludeUpWork");
    if (!open) {
        // The user's key may have opened and only lacked the value, so it is closed before the
        // shared one is tried. The shared key is not tested for IncludeUpWork.
        reg.CloseKey();
        open = reg.OpenKeyReadOnly(WorkTimeParamsKey(programKey));
    }
    if (open)
        visitValues(params, Reader{reg});
    reg.CloseKey();
    return params;
}

bool SaveWorkTimeParams(TReg &reg, const QString &programKey, int userId, const TWorkTimeParams &params)
{
    if (!reg.OpenKey(WorkTimeParamsKey(programKey, userId), true))
        return false;
    // visitValues takes its parameters by non-const reference because the Reader fills them, so
    // the const argument has to be copied first.
    TWorkTimeParams copy = params;
    visitValues(copy, Writer{reg});
    reg.CloseKey();
    return true;
}
