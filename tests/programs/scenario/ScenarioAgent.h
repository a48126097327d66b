#pragma once
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

#include <functional>

// The test's hands inside a program under test: connected to the test over a
// local socket, it takes one command at a time (find a widget by its object
// name, click, type, press a key, read a text, wait for a message box and
// answer it) and answers each with a JSON line.
//
// A command that may open a modal dialog (a click, a key, a typed text) is
// answered first and carried out afterwards from the event loop: its dialog's
// own loop then takes the next commands, as an operator's next look goes to
// the dialog that opened.
//
// Linked into a program's scenario build (the program's own main and
// libraries), it starts itself with the application object when
// GARDIX_SCENARIO_SOCKET names the test's socket.
class TScenarioAgent : public QObject
{
public:
    // Connects to the test's socket at the path given; a failure to connect
    // ends the program, since no test could drive it.
    explicit TScenarioAgent(const QString &socketPath, QObject *parent = nullptr);
    ~TScenarioAgent() override;

private:
    void readCommands();
    void run(const QJsonObject &command);
    void reply(const QJsonObject &answer);
    // Answers the command, then takes the action from the event loop.
    void schedule(const std::function<void()> &act);
    // Polls from the event loop until the command's condition holds or its
    // time has passed; answered either way.
    void awaitCondition(const QJsonObject &command);

    QLocalSocket m_socket;
    QByteArray m_pending;
    bool m_acting = false; // an action is taken, not yet begun
};
