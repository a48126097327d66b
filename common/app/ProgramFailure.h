#pragma once
#include <QPointer>
#include <QString>

#include <exception>

// A failure that a layer without windows (the data module, the services) met
// and cannot answer itself. It goes up the program's failure road: the layer
// reports it, and the program's failure handler decides what the user sees
// and ends the program when it cannot go on. The layer itself never opens a
// dialog or ends the program.
struct TProgramFailure
{
    enum class Kind {
        Error,          // a raised failure, in error
        ConnectionLost, // the database stopped answering
        EventsLost,     // the database events stopped coming back
        DatabaseGone,   // the database file was removed or moved away (subject: its path)
        OtherStructure  // the database's structure is not this program's (error: the refusal; tableTag)
    };
    Kind kind = Kind::Error;
    std::exception_ptr error;
    // Where it arose: a dataset (class DataSet, table number in "Tag"), the data module, none.
    QPointer<QObject> component;
    // The program cannot go on: its handler ends it.
    bool fatal = false;
    // What the failure is about where its kind alone does not say.
    QString subject;
    // The table whose structure differs (OtherStructure), 0 when no one table is known.
    int tableTag = 0;
};

// One line that names the failure: the error's message, or what was lost.
QString FailureText(const TProgramFailure &failure);

// What a database of another structure asks of the operator, in his words.
QString OtherStructureText();

// The failure road of a program without windows (no one to ask): the failure
// goes to the database log and the program's error output, and a fatal one
// ends the program.
void HandleFailureHeadless(const TProgramFailure &failure);
