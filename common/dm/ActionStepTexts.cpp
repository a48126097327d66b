/*
 * Turns one reaction step into the text a list shows for it and picks the event whose class gives
 * its icon. A step is first built from named columns by ActionStepOfRow; the text and icon
 * functions then read the Par slots that belong to its Act. Object names come through a lookup
 * passed in by the caller, so building the text runs no SQL itself, while DatabaseStepNames makes
 * the lookup that does. Kinds without a case of their own find their slots through
 * StepCommandParsOf. Nothing is kept between calls.
 */
#include "ActionStepTexts.h"

#include "CommaText.h"
#include "CommonBridge.h"
#include "DynSQL.h"
#include "EventClass.h"
#include "FBStatement.h"

namespace {

// The table of the object a commanding step names.
TStepNameTable commandedObjectTable(int kind)
{
    switch (kind) {
    case stepAccessZone: return TStepNameTable::AZones;
    case stepAccessGroup: return TStepNameTable::AGroups;
    case stepGuardZone: return TStepNameTable::GZones;
    case stepGuardGroup: return TStepNameTable::GGroups;
    default: return TStepNameTable::PanelDevices; // devices, loops and readers
    }
}

// Supplies the relation name as a fixed literal, because SQL cannot bind a table name as a
// parameter and DatabaseStepNames has to splice it into the text.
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
    // Reached only by a value outside the enum; a new enumerator needs its own case above, or its
    // query would have no table name.
    return {};
}

} // namespace

TStepNameTable EventObjectTable(int event, int commentType)
{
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
    // Classes that no test above matches, 5 for instance, are looked up among the panel devices.
    return TStepNameTable::PanelDevices;
}

QString ActionStepLObject(const TActionStepData &step, const TStepNameLookup &nameOf)
{
    const auto &par = step.Par;
    switch (step.Act) {
    case stepDelay:
        return QString::number(par[1]);
    case stepReaction: {
        // Par[30] is the command's comment type; when it has no name, the general name of the
        // command event stands in.
        QString command = GetCommentNameW(par[30]);
        if (command.isEmpty())
            command = GetEventNameW(StepCommandEvent);
        return command + QStringLiteral(": ") + nameOf(TStepNameTable::Actions, par[2]);
    }
    // Slots 3 and 4 are the ones StepCommandPars lists for stepDevice, so both places must change
    // together. The kind has its own case because command 134 also shows its program number:
    // Par[4] = 134 with Par[5] = 7 puts "7" straight after the command's name.
    case stepDevice: {
        const QString number = par[4] == StartProgramCommand ? QString::number(par[5]) : QString();
        return GetCommentNameW(par[4]) + number + QStringLiteral(": ")
               + nameOf(TStepNameTable::PanelDevices, par[3]);
    }
    case stepEvent: {
        QString prefix = GetEventNameW(par[20]);
        if (const QString comment = GetCommentNameW(par[21]); !comment.isEmpty())
            prefix += QLatin1Char('/') + comment;
        // The id in Par[22] has no fixed table: the class of the event and comment type decides
        // where it is looked up.
        return prefix + QStringLiteral(": ") + nameOf(EventObjectTable(par[20], par[21]), par[22]);
    }
    case stepScript:
        return (step.FileName + QLatin1Char(' ') + step.Param).trimmed();
    default: {
        // A guard zone step, for example, takes its object from Par[15] and its command from
        // Par[16]. Kinds absent from the table, such as pictures and sounds, give an empty text.
        const TStepCommandPars *pars = StepCommandParsOf(step.Act);
        if (!pars)
            return {};
        const QString name = nameOf(commandedObjectTable(step.Act), par[pars->objectPar]);
        const QString command = GetCommentNameW(par[pars->codePar]);
        return command.isEmpty() ? name : command + QStringLiteral(": ") + name;
    }
    }
}

TStepNameLookup DatabaseStepNames(FBDatabase &db)
{
    // The lookup holds the database by reference, so the database must outlive it. Each call runs
    // one query.
    return [&db](TStepNameTable table, int id) {
        QString name;
        RunOneOff(&db, QStringLiteral("SELECT NAME FROM %1 WHERE ID=?").arg(tableName(table)), {id},
                  [&](FBStatement &s) { name = s.asString(0); });
        return name;
    };
}

TActionStepData ActionStepOfRow(const std::function<QVariant(const QString &column)> &columnValue)
{
    TActionStepData step;
    step.ID = columnValue(QStringLiteral("ID")).toInt();
    step.Act = columnValue(QStringLiteral("ACT")).toInt();
    step.PAObject = columnValue(QStringLiteral("PAOBJECT")).toInt();
    // Starts at 1 because Par[0] has no column; a null column reads as 0.
    for (int k = 1; k < int(step.Par.size()); ++k)
        step.Par[k] = columnValue(QStringLiteral("PAR%1").arg(k)).toInt();
    if (step.Act == stepScript) {
        // The script's name in the scripts folder, then its parameter line.
        const QStringList items = FromCommaText(columnValue(QStringLiteral("PARAM")).toString());
        // value() yields an empty string when the list is too short, so a script step without a
        // parameter line is accepted.
        step.FileName = items.value(0);
        step.Param = items.value(1);
    }
    return step;
}

std::optional<TStepIconEvent> ActionStepIconEvent(const TActionStepData &step)
{
    const auto &par = step.Par;
    // Without this check an unknown kind, 15 for instance, would reach the default case and get
    // the command event's icon.
    if (step.Act < 0 || step.Act >= ActionStepKindCount)
        return std::nullopt;
    switch (step.Act) {
    case stepPicture:
    case stepSound:
    case stepDelay:
        return std::nullopt;
    case stepEvent:
        return TStepIconEvent{par[20], par[21]};
    case stepConnectedDevice: // stores no command; it reads as a device's
        return TStepIconEvent{StepCommandEvent, par[StepCommandParsOf(stepDevice)->codePar]};
    default: {
        const TStepCommandPars *pars = StepCommandParsOf(step.Act);
        // Kinds with no command slot, such as a reaction or a script, keep the command event with
        // comment type 0.
        return TStepIconEvent{StepCommandEvent, pars ? par[pars->codePar] : 0};
    }
    }
}
