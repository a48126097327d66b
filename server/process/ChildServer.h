#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class FBDatabase;
class QProcess;

// One controller of a group, served by a child Server process that a master
// starts, watches and restarts.
struct TChildServer
{
    TChildServer(int controllerId, int port);
    ~TChildServer();
    TChildServer(TChildServer &&) noexcept;
    TChildServer &operator=(TChildServer &&) noexcept;

    std::unique_ptr<QProcess> Process; // none until first started
    qint64 ThreadId = 0;               // the child's process id: the wParam of its reports
    // Tick of the last report; none: due at once.
    std::optional<qint64> LastReport;
    // A child just started has until this tick to send its first report.
    std::optional<qint64> StartDeadline;
    // Paused by the operator (EVOUT 261): never restarted, whatever it reports, until resumed.
    bool Paused = false;
    int ControllerID = 0;
    int Port = 0;
    int SerialSpeed = 0;
    int NetSpeed = 0;
    int Restarts = 0;
    QDateTime StartMoment;

    bool IsRunning() const;
};

// The port of a controller in a group setting's text (" 5/3 7/1 ": controller
// 5 on port 3, 7 on port 1); 0 when the controller has none.
int GroupPort(const QString &params, int controllerId);

// The children of a group: each of the controllers, in their order, that the
// group text gives a port.
std::vector<TChildServer> GroupChildren(const QString &params, const QList<int> &controllerIds);

// The children of the group setting WPARAMS.ID = groupId over the controllers
// a Server may serve (by ID); raises the database's errors.
std::vector<TChildServer> ReadGroupChildren(FBDatabase &db, int groupId);
