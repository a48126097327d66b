#pragma once
#include "ActionData.h"

#include <QList>
#include <QString>
#include <QStringList>

class DataSet;

// Which columns each kind of reaction step stores: the object it acts on,
// the command (an event code of the command queue) or its other values.
// ACT is also the page of the step editor.

struct TStepCommand
{
    int code;
    const char *caption;
};

struct TStepKindColumns
{
    int kind;
    const char *objectColumn;     // empty: the step acts on no chosen object
    int pickerKind;               // object kind of the picker; 0 with no picker
    const char *commandColumn;    // empty: no command choice
    const char *commandCaption;
    QList<TStepCommand> commands;
};

// The kind's columns; kinds outside 0..14 have none (a null pointer).
const TStepKindColumns *StepKindColumns(int kind);

// The kinds the editor offers, in its order; 9 to 11 only while the guard
// levels table is open. 0, 1, 4 and 6 are not offered, but a stored step of
// such a kind is still shown.
QList<int> OfferedStepKinds(bool guardLevelsOpen);

// The program number of StartProgramCommand (kind 5) is kept in PAR5.
constexpr char StartProgramColumn[] = "PAR5";
// Delay of kind 2, in milliseconds.
constexpr char DelayColumn[] = "PAR1";
// The event step's event, comment type and object.
constexpr char StepEventColumn[] = "PAR20", StepCommentColumn[] = "PAR21", StepEventObjectColumn[] = "PAR22";

// What the editor shows of a step, whatever its kind; only the kind's own
// columns are written and read.
struct TStepValues
{
    int object = 0;
    int command = 0;
    int programNumber = 0; // with StartProgramCommand
    int delay = 0;         // milliseconds
    int event = 0, comment = 0, eventObject = 0;
    QString script, parameters;
    bool operator==(const TStepValues &) const = default;
};
// Writes the step's kind and its columns into the current row (which must be
// in edit or insert); a script step gets its PARAM and DPARAM only when they
// changed.
void WriteStepValues(DataSet &steps, int kind, const TStepValues &values);
TStepValues ReadStepValues(const DataSet &steps);

// A script step's PARAM: the name of a script installed in the scripts
// folder and its parameter line, as comma text. The step never stores the
// script itself.
struct TScriptStepParam
{
    QString script;
    QString parameters;
    bool hasParameters = false; // the stored text had a second item
};
QString ScriptStepParamText(const QString &script, const QString &parameters);
TScriptStepParam ParseScriptStepParam(const QString &text);
// The scripts the folder offers: its executable plain files, by name.
QStringList InstalledReactionScripts();
