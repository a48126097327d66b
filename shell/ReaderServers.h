#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

// What every reader server's command line carries besides its controller.
struct TReaderServerLine
{
    QStringList ownArguments; // the shell's own arguments: the same database and switches
    quint32 hostHandle = 0;   // the shell's handle, where the servers report
    int userId = 0;
    bool diagOff = false;     // the user lacks the diagnostics right
};

// The command line of the server of one reader controller.
QStringList ReaderServerArguments(const TReaderServerLine &line, int controllerId);

// One Server process per portable-reader controller, in the controllers'
// order. Any change in the number of controllers ends them all and starts
// them anew, so that each server keeps serving the controller of its place.
class TReaderServers : public QObject
{
    Q_OBJECT
public:
    // program: the Server program file (beside the shell when installed).
    explicit TReaderServers(QString program, QObject *parent = nullptr);
    ~TReaderServers() override;

    // Brings the servers in step with the reader controllers (IDs in table
    // order). False when a server cannot be started.
    bool StartServers(const QList<int> &controllers, const TReaderServerLine &line);
    // Ends every server: asked first, killed only when it does not end in time.
    void StopServers();

    // The started servers' process ids (the thread ids of their reports), in order.
    QList<qint64> ThreadIds() const;
    bool IsServer(quint64 threadId) const;
    // A server spoke to the shell (a status text): it has taken its command
    // queue's start mark, so commands queued from now on are its.
    void Heard(quint64 threadId);
    // Whether a started server runs and has spoken. Servers started by the
    // shell do not register as running programs (they report to the shell
    // instead), and a command queued before a server took its start mark
    // would never be carried out.
    bool AnyRunning() const;

signals:
    // A server is being started (the status text 9230 goes to the servers' panel).
    void serverStarting();

private:
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_servers;
    QList<qint64> m_heard;
};
