#pragma once
#include "ActionData.h"

#include <QString>
#include <QStringList>

// The script step of a reaction. Only scripts installed in the scripts folder
// run: the step names one by its plain file name, and nothing read from the
// database is ever run as a script or handed to a shell. The script starts
// directly with an argument list; the runner does not wait for it.

// What the placeholders of a parameter line stand for besides the run's values.
struct TScriptContext
{
    QString DBPath;
    QString DBUser;
    int User = 0;
    int Computer = 0;
    int App = 0;
};

// The environment variable that carries the database user name; %UID% stands
// for its name. The password is never handed to a script: %PWD% is empty.
inline constexpr char ScriptUserVariable[] = "GARDIX_DB_USER";

// The installation's scripts folder: "scripts" beside the program unless set.
QString ReactionScriptsFolder();
void SetReactionScriptsFolder(const QString &folder);

// The script's path, or empty when the name is not a plain file name of an
// executable file in the scripts folder.
QString ResolveReactionScript(const QString &name);

// The parameter line in upper case split into arguments (double quotes keep
// blanks together), then every placeholder of each argument replaced by its
// value, so that a value never splits or joins arguments.
QStringList ReactionScriptArguments(const QString &parameterLine, const TActionData &run,
                                    const TScriptContext &context);

// Starts the step's script; false, with the reason in *error, when it is
// refused or cannot start.
bool StartReactionScript(const TActionStepData &step, const TActionData &run, const TScriptContext &context,
                         QString *error);
