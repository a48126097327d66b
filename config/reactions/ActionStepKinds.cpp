/*
 * Maps each step kind to the columns that hold its object, command and other values, and moves
 * those values between a step row and TStepValues. Writing stores the kind in ACT and then that
 * kind's columns; reading takes ACT first and lets it decide what to load, so the two must stay
 * mirror images. Script steps pass through a text form in PARAM, built and split by a matching
 * pair of functions.
 */
#include "ActionStepKinds.h"

#include "Clock.h"
#include "CommaText.h"
#include "DataSet.h"
#include "Field.h"
#include "ReactionScript.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The codes are offsets from the first one and are not contiguous: guardCommands(156) gives 156,
// 157, 158 and 163.
const QList<TStepCommand> guardCommands(int first)
{
    return {{first, "Снять с охраны"}, {first + 1, "Взять под охрану"}, {first + 2, "Мгновенно взять под охрану"},
            {first + 7, "В рабочий режим"}};
}

const QList<TStepKindColumns> &kinds()
{
    // StepKindColumns indexes this list by kind, so each row's position must equal its kind value.
    // The static list is built once and never changed, which keeps the pointers handed out valid.
    static const QList<TStepKindColumns> list = {
        {stepPicture, "", 0, "", "", {}},
        {stepSound, "", 0, "", "", {}},
        {stepDelay, "", 0, "", "", {}},
        {stepReaction, "PAR2", 23, "PAR30", "Управление реакцией", {{264, "Запустить"}, {265, "Остановить"}}},
        {stepSystem, "", -5, "", "", {}},
        {stepDevice, "PAR3", -11, "PAR4", "Управление объектом",
         {{131, "Включить"}, {132, "Выключить"}, {133, "Разблокировать"}, {139, "В рабочий режим"},
          {StartProgramCommand, "Запустить программу управления №"}}},
        {stepConnectedDevice, "", -11, "", "", {}},
        {stepAccessZone, "PAR6", 3, "PAR7", "Управление объектом",
         {{140, "Открыть"}, {141, "Закрыть"}, {147, "В рабочий режим"}}},
        {stepAccessGroup, "PAR9", 4, "PAR10", "Управление объектом",
         {{148, "Открыть"}, {149, "Закрыть"}, {155, "В рабочий режим"}}},
        {stepLoop, "PAR12", 8, "PAR13", "Управление объектом", guardCommands(156)},
        {stepGuardZone, "PAR15", 6, "PAR16", "Управление объектом", guardCommands(164)},
        {stepGuardGroup, "PAR18", 7, "PAR19", "Управление объектом", guardCommands(172)},
        {stepEvent, StepEventObjectColumn, 0, "", "", {}},
        {stepAntiPassback, "PAR25", -10, "PAR26", "Управление КПВ", {{122, "Сбросить"}, {123, "Установить"}}},
        {stepScript, "", 0, "", "", {}},
    };
    return list;
}

} // namespace

const TStepKindColumns *StepKindColumns(int kind)
{
    // The range check comes before the indexing, so -1 or 15 gives null instead of a read outside
    // the list.
    return kind >= 0 && kind < ActionStepKindCount ? &kinds()[kind] : nullptr;
}

QList<int> OfferedStepKinds(bool guardLevelsOpen)
{
    QList<int> offered = {stepDelay, stepReaction, stepDevice, stepAccessZone, stepAccessGroup};
    // The guard kinds go in the middle, so the order is 2, 3, 5, 7, 8, then 9 to 11 if open, then
    // 13, 12, 14.
    if (guardLevelsOpen)
        offered << stepLoop << stepGuardZone << stepGuardGroup;
    offered << stepAntiPassback << stepEvent << stepScript;
    return offered;
}

namespace {

Field *column(const DataSet &steps, const char *name) { return steps.fieldByName(QString::fromLatin1(name)); }

} // namespace

void WriteStepValues(DataSet &steps, int kind, const TStepValues &values)
{
    column(steps, "ACT")->setValue(kind);
    const TStepKindColumns *columns = StepKindColumns(kind);
    if (!columns)
        return;
    switch (kind) {
    case stepDelay:
        column(steps, DelayColumn)->setValue(values.delay);
        return;
    case stepEvent:
        column(steps, StepEventColumn)->setValue(values.event);
        column(steps, StepCommentColumn)->setValue(values.comment);
        column(steps, StepEventObjectColumn)->setValue(values.eventObject);
        return;
    case stepScript: {
        const QString text = ScriptStepParamText(values.script, values.parameters);
        // An unchanged script step keeps its old DPARAM time, because text and time are written
        // together or not at all.
        if (column(steps, "PARAM")->asString() != text) {
            column(steps, "PARAM")->setValue(text);
            column(steps, "DPARAM")->setValue(AppClock().now());
        }
        return;
    }
    default:
        break;
    }
    if (*columns->objectColumn)
        column(steps, columns->objectColumn)->setValue(values.object);
    if (*columns->commandColumn)
        column(steps, columns->commandColumn)->setValue(values.command);
    // Any other command resets the program number to 0, so a number from an earlier choice does
    // not linger.
    if (kind == stepDevice)
        column(steps, StartProgramColumn)->setValue(values.command == StartProgramCommand ? values.programNumber : 0);
}

TStepValues ReadStepValues(const DataSet &steps)
{
    TStepValues values;
    const int kind = column(steps, "ACT")->asInteger();
    const TStepKindColumns *columns = StepKindColumns(kind);
    if (!columns)
        return values;
    // An event step's object column is loaded into eventObject below; skipping it here leaves
    // object at 0.
    if (*columns->objectColumn && kind != stepEvent)
        values.object = column(steps, columns->objectColumn)->asInteger();
    if (*columns->commandColumn)
        values.command = column(steps, columns->commandColumn)->asInteger();
    if (kind == stepDevice)
        values.programNumber = column(steps, StartProgramColumn)->asInteger();
    if (kind == stepDelay)
        values.delay = column(steps, DelayColumn)->asInteger();
    if (kind == stepEvent) {
        values.event = column(steps, StepEventColumn)->asInteger();
        values.comment = column(steps, StepCommentColumn)->asInteger();
        values.eventObject = column(steps, StepEventObjectColumn)->asInteger();
    }
    if (kind == stepScript) {
        const TScriptStepParam param = ParseScriptStepParam(column(steps, "PARAM")->asString());
        values.script = param.script;
        values.parameters = param.parameters;
    }
    return values;
}

QString ScriptStepParamText(const QString &script, const QString &parameters)
{
    return ToCommaText({script, parameters});
}

TScriptStepParam ParseScriptStepParam(const QString &text)
{
    const QStringList items = FromCommaText(text);
    // value() yields an empty string past the end, so a text with one item gives empty parameters
    // and hasParameters false.
    return {items.value(0), items.value(1), items.size() > 1};
}

QStringList InstalledReactionScripts()
{
    QStringList names;
    const QDir folder(ReactionScriptsFolder());
    // A name is listed only if ResolveReactionScript also accepts it.
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Executable, QDir::Name))
        if (!ResolveReactionScript(file.fileName()).isEmpty())
            names << file.fileName();
    return names;
}
