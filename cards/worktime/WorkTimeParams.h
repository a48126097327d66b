#pragma once
#include <QString>

class TReg;

// An operator's work-time calculation and presentation parameters, with
// their defaults. Every value has a registry value of the same name; the
// two "held inverted" ones are kept here as stored (ExcludeDinner,
// ExcludeDinnerFIFO: true subtracts the break).
struct TWorkTimeParams
{
    bool In1In2AsIn1 = true;     // InIn: of two entries in a row the first counts
    bool Out1Out2AsOut1 = true;  // OutOut: of two exits in a row the first counts
    bool IncludeUpWork = false;
    bool IncludeUpWorkIn = false;
    bool IncludeUpWorkOut = false;
    bool IncludeUpWorkDinner = false;
    bool ExcludeDinner = true;
    bool UnionWTIntervals = true;
    bool ByTFrom = false;
    bool ExcludeDopusk = true;
    bool UseDefWG = true;
    int DefaultWG = 0;
    bool SkipWithoutWG = false;
    bool ExcludeDinnerFIFO = true;
    bool NullInByWGFromFIFO = true;
    bool NullOutByWGToFIFO = true;
    bool CardSummary = true;
    bool FirmSummary = true;
    bool DepSummary = true;
    bool SortByFIO = true;
    bool SortByTabN = false;
    bool FloatHour = false;
    bool DigitalHour = true;
    bool FIOFull = true;
    QString Yavka = QStringLiteral("Я");
    QString Vihodhoy = QStringLiteral("В");
    QString Propusk = QStringLiteral("Х");
    QString Progul = QStringLiteral("ПР");

    // Overtime parts count only while overtime itself is on.
    bool upWorkIn() const { return IncludeUpWork && IncludeUpWorkIn; }
    bool upWorkOut() const { return IncludeUpWork && IncludeUpWorkOut; }
    bool upWorkDinner() const { return IncludeUpWork && IncludeUpWorkDinner; }
};

// The key of a user's parameters: the program's key, "FormMain" and the
// user's id; without a user id the shared fallback key.
QString WorkTimeParamsKey(const QString &programKey, int userId = 0);

// Defaults, overlaid by the user's key when it exists and holds
// IncludeUpWork, else by the shared key when that exists.
TWorkTimeParams LoadWorkTimeParams(TReg &reg, const QString &programKey, int userId);
// Writes all values to the user's key, creating it; false when it cannot.
bool SaveWorkTimeParams(TReg &reg, const QString &programKey, int userId, const TWorkTimeParams &params);
