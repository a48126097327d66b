/*
 * Turns a reaction step into the text of its object column and into its text key.
 * ActionStepLObject chooses the parameters by the step's Act code and gets object names only
 * through the lookup it is given, so it needs no database of its own; DatabaseStepNames supplies a
 * lookup that queries one. EventObjectTable picks the table for event steps, and the journal of
 * the reactions uses it too.
 */
#include "ActionStepTexts.h"

#include "CommonBridge.h"
#include "EventClass.h"
#include "FBStatement.h"
#include "ReferenceLists.h"

namespace {

constexpr int journalCommandEvent = 135;
constexpr int numberedCommand = 134;

// Steps that name one object and a command code: the parameters and the table.
struct ObjectStep { int type; int objectPar; int codePar; TStepNameTable table; };
// Both numbers after the type are positions in Par: a step of type 7 takes its object from Par[6],
// its command code from Par[7] and the name from AZONES.
constexpr ObjectStep objectSteps[] = {
    {7, 6, 7, TStepNameTable::AZones},        {8, 9, 10, TStepNameTable::AGroups},
    {9, 12, 13, TStepNameTable::PanelDevices}, {10, 15, 16, TStepNameTable::GZones},
    {11, 18, 19, TStepNameTable::GGroups},     {13, 25, 26, TStepNameTable::PanelDevices},
};

// A table name cannot be a query parameter, so it goes into the SQL text; these fixed literals are
// its only source.
QString tableName(TStepNameTable table)
{
    switch (table) {
    case TStepNameTable::Actions: return QStringLiteral("ACTIONS");
    case TStepNameTable::PanelDevices: return QStringLiteral("PDEVICES");
    case TStepNameTable::Panels: return QStringLiteral("PANELS");
    case TStepNameTable::AZones: return QStringLiteral("AZONES");
    case TStepNameTable::AGroups: return QStringLiteral("AGROUPS");
    case TStepNameTable::GZones: return QStringLiteral("GZONES");
    case TStepNameTable::GGroups: return QStringLiteral("GGROUPS");
    case TStepNameTable::Systems: return QStringLiteral("SYSTEMS");
    case TStepNameTable::Controllers: return QStringLiteral("CONTROLS");
    }
    return {};
}

} // namespace

TStepNameTable EventObjectTable(int event, int commentType)
{
    // The ranges do not overlap, so the order of the tests does not matter. Class 10 gives AZones,
    // class 16 GZones; a class that no test names, such as 5 or 8, falls through to PanelDevices.
    const int kind = GetEventClass(event, commentType);
    if (kind == 0)
        return TStepNameTable::Panels;
    if (kind == 3 || (kind >= 9 && kind <= 11))
        return TStepNameTable::AZones;
    if (kind == 4 || (kind >= 12 && kind <= 14))
        return TStepNameTable::AGroups;
    if (kind == 6 || (kind >= 15 && kind <= 18))
        return TStepNameTable::GZones;
    if (kind == 7 || (kind >= 19 && kind <= 22))
        return TStepNameTable::GGroups;
    if (kind == -5)
        return TStepNameTable::Systems;
    if (kind == -4)
        return TStepNameTable::Controllers;
    return TStepNameTable::PanelDevices;
}

QString ActionStepCDParam(int stepId, const QDateTime &dParam)
{
    double days = 0;
    // The time becomes the fraction of a day: 1900-01-01 12:00 is 2 days and 43200000 of 86400000
    // ms, so 2.5.
    if (dParam.isValid())
        days = QDate(1899, 12, 30).daysTo(dParam.date()) + dParam.time().msecsSinceStartOfDay() / 86400000.0;
    // Format 'g' drops trailing zeros, so step 7 with that stamp gives "7/2.5".
    return QStringLiteral("%1/%2").arg(stepId).arg(days, 0, 'g', 15);
}

QString ActionStepLObject(const TActionStepData &step, const TStepNameLookup &nameOf)
{
    const auto &par = step.Par;
    switch (step.Act) {
    case 2:
        return QString::number(par[1]);
    case 3: {
        // A command code without a text of its own is shown under the name of event 135.
        QString command = GetCommentNameW(par[30]);
        if (command.isEmpty())
            command = GetEventNameW(journalCommandEvent);
        return command + QStringLiteral(": ") + nameOf(TStepNameTable::Actions, par[2]);
    }
    case 5: {
        // Only command 134 carries a number, put straight after the command name without a blank.
        const QString number = par[4] == numberedCommand ? QString::number(par[5]) : QString();
        return GetCommentNameW(par[4]) + number + QStringLiteral(": ")
               + nameOf(TStepNameTable::PanelDevices, par[3]);
    }
    case 12: {
        QString prefix = GetEventNameW(par[20]);
        if (const QString comment = GetCommentNameW(par[21]); !comment.isEmpty())
            prefix += QLatin1Char('/') + comment;
        return prefix + QStringLiteral(": ") + nameOf(EventObjectTable(par[20], par[21]), par[22]);
    }
    case 14:
        // Trimming removes the joining blank when the file name or the parameter is empty.
        return (step.FileName + QLatin1Char(' ') + step.Param).trimmed();
    default:
        for (const ObjectStep &kind : objectSteps) {
            if (kind.type != step.Act)
                continue;
            const QString name = nameOf(kind.table, par[kind.objectPar]);
            const QString command = GetCommentNameW(par[kind.codePar]);
            // Without a command text the name stands alone, with no leading colon.
            return command.isEmpty() ? name : command + QStringLiteral(": ") + name;
        }
        return {};
    }
}

TStepNameLookup DatabaseStepNames(FBDatabase &db)
{
    // The lookup holds the database by reference, so db must outlive it. Nothing is cached: each
    // call runs a query.
    return [&db](TStepNameTable table, int id) {
        QString name;
        ReadRows(db, QStringLiteral("SELECT NAME FROM %1 WHERE ID=?").arg(tableName(table)), {id},
                 [&](FBStatement &s) { name = s.asString(0); });
        return name;
    };
}
