#pragma once
#include "DiagHost.h"
#include "ReferenceLists.h"

#include <QDateTime>
#include <QList>

#include <functional>

class TDM;
class TServerCore;

// What the line, the scheduler and a master give the diagnostics window.
// Each piece is optional: without it the request answers as "not available"
// (no children, no socket server, a failed initialisation or clock setting),
// and the line holds are only counted here.
struct TServerLineAccess
{
    std::function<void()> stopCOM;
    std::function<void(bool refresh)> startCOM;
    std::function<int()> lineHolds;
    std::function<void()> refreshPanels;
    std::function<bool(int panelId)> initPanels;
    // Sets a device's clock to the controller's time; the protocol library's
    // result, and the time set.
    std::function<int(TDA &da, QDateTime &timeSet)> setDeviceClock;
    // The line's RS-232 speed (the one the next opening starts from) and its RS-485 speed.
    std::function<int()> serialSpeed;
    std::function<void(int speed)> setSerialSpeed;
    std::function<int()> netSpeed;
    std::function<int()> childCount;
    std::function<int(int child)> childSerialSpeed;
    std::function<int(int child)> childNetSpeed;
    std::function<int(int child)> childController;
    std::function<int()> monitorConnections;
};

// The server's side of the diagnostics window over the core and the window's
// own choices (the controller box's text and items).
class TServerDiagHost : public TDiagHost
{
public:
    struct WindowState
    {
        std::function<QString()> controllerText;            // the box's text
        std::function<QString(int controller)> itemText;     // the box's item of a controller
        std::function<void(const QString &)> clearStatus1;   // status panel 1
    };

    TServerDiagHost(TDM &dm, TServerCore &core, WindowState window);

    void SetLineAccess(TServerLineAccess access) { m_line = std::move(access); }
    void StopCOM() override;
    void StartCOM(bool refresh) override;
    int LineHolds() const override;
    void RefreshPanelsSoon() override;
    bool InitPanels(int panelId) override;
    void SetSerialSpeed(int speed) override;
    int SerialSpeed(int child) const override;
    int NetSpeed(int child) const override;
    QString ControllerName(int child) const override;
    int ChildCount() const override;
    int MonitorConnections() const override;
    TControllerTree *Tree() override;
    TPanelKeys *PanelKeys() override;
    QString AccessLevelName(int id) const override;
    QString UserName(int id) const override;
    QStringList OtherPanels() override;
    void JournalPanelRead(int panelAddr) override;
    int SetDeviceClock(TDA &da) override;

private:
    TDM &m_dm;
    TServerCore &m_core;
    WindowState m_window;
    TServerLineAccess m_line;
    int m_holds = 0;
    // Read on first need.
};
