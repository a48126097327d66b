#pragma once
#include "TemplateDatabase.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

// A step of a scenario that could not be taken: the widget is not there, a
// wait ran out, or the program ended (crashed) on the way. It ends the row.
class TScenarioFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The demo site's database, copied for one row, whose administrator logs in
// with a password of his own.
class TScenarioSite
{
public:
    TScenarioSite();

    static const QString Operator;
    static const QString Password;

    QString path() const { return db.path(); }
    // Every row of a query (columns joined by '|'), read now.
    QStringList rows(const QString &sql) { return db.rows(sql); }
    QVariant scalar(const QString &sql) { return db.scalar(sql); }
    // The session's own attachment goes: the programs are the database's
    // only users from now on, as on a workstation, where the last one to
    // leave an embedded database is the one whose detach can hang. No rows
    // are read after it.
    void leave() { db.db().detach(); }

    TemplateDatabase db;
};

// One program of the installation (its scenario build: its own main, its
// own application object, its real main window, and the agent) run as a
// child process offscreen on the site's database, in folders of its own as
// a workstation of its own. Each step is sent to the agent and waits for its
// answer; a program that ends on the way fails the step with how it ended.
class TScenarioProgram
{
public:
    // Starts the program ("Cards", "Config", ...) with /D<database> and the
    // arguments given; name tells it apart in messages ("Cards A").
    TScenarioProgram(TScenarioSite &site, const QString &program, const QString &name = {},
                     const QStringList &arguments = {});
    ~TScenarioProgram();

    // The login (as the site's administrator unless told), up to the main window shown.
    void logIn(const QString &user = TScenarioSite::Operator, const QString &password = TScenarioSite::Password);

    // Steps by a target's path: object names from the window on top down
    // ("FormCard/DBEditN"), "#caption" for a button of that caption.
    void click(const QString &target);
    // Typed into the target, or without one into the widget holding the focus.
    void type(const QString &target, const QString &text);
    // The text pasted through the clipboard, in place of the target's own.
    void paste(const QString &target, const QString &text);
    // A key or combination as QKeySequence writes it ("Esc", "Tab", "Ctrl+Del"),
    // to the target or, without one, to the widget holding the focus.
    void key(const QString &key, const QString &target = {});
    // Drags with the left button over the target, between two of its points
    // (the widget under the pointer takes the drag, as with a real mouse).
    void drag(const QString &target, const QPoint &from, const QPoint &to);
    // Clicks the first cell of a list, grid or tree that shows the text, or
    // the tab of that caption of a tab bar or page control.
    void choose(const QString &list, const QString &text);
    // Double-clicks the first cell of a list, grid or tree that shows the text.
    void open(const QString &list, const QString &text);
    // The rows of a list or grid.
    int count(const QString &list);
    // The captions of a grid's shown columns, in their order.
    QStringList columns(const QString &grid);
    void close(const QString &window);
    QString text(const QString &target);
    bool enabled(const QString &target);

    // Waits for the target to be shown, shown and enabled, gone, or to show the text.
    void await(const QString &target);
    void awaitEnabled(const QString &target);
    void awaitGone(const QString &target);
    void awaitText(const QString &target, const QString &text);

    // A picture of the program's windows for a look by eye (GARDIX_SHOTS).
    void shot(const QString &name);

    // Waits for a message box (one whose text holds the part given); its text.
    QString message(const QString &part = {});
    // The widget holding the focus, as "class name in parent's name".
    QString focusName();
    // The text of the message box shown now, without waiting (empty: none).
    // Right after a step it tells whether the step's action opened one.
    QString shownMessage();
    // Waits for a message box; the object name of the window it stands over
    // (empty: none, a box of its own).
    QString messageOwner();
    // Answers the message box shown with the button of that caption.
    void answer(const QString &button);
    // Waits for a message box, answers it; its text.
    QString answerMessage(const QString &button);

    // The program has started itself again (a restart it offered and let
    // run): waits for this process to end in order and for its successor's
    // agent, which every later step drives. A program that ended otherwise,
    // or no successor, fails the step.
    void awaitSuccessor();

    // Still running (and answering).
    bool alive();
    // Sends a signal (SIGTERM) to the program.
    void signal(int number);
    // Whether the program ends within the time given, by itself or a signal.
    bool endsWithin(int ms);
    // How the program ended ("exit code 0", "signal 11 (Segmentation fault)").
    QString howEnded() const;
    // What the program wrote to its standard error so far.
    QString output();

private:
    QJsonObject send(QJsonObject command, int ms = 60000);
    QJsonObject waitFor(const QJsonObject &condition);
    void adoptAgent();
    bool running();
    QString endedText();

    QString m_name;
    QTemporaryDir m_home;
    QLocalServer m_server;
    QProcess m_process;
    std::unique_ptr<QLocalSocket> m_socket;
    // The process the program started in its own place, 0 while none: not a
    // child of the test, so it is watched by its process id.
    qint64 m_successor = 0;
    QByteArray m_pending;
    QByteArray m_output;
};

// A program started and logged in as the site's administrator, its main
// window shown: where most rows begin.
class TLoggedInProgram : public TScenarioProgram
{
public:
    TLoggedInProgram(TScenarioSite &site, const QString &program, const QString &name = {})
        : TScenarioProgram(site, program, name)
    {
        logIn();
    }
};
