#pragma once
// Service actions on the controller's line: the search for panels, a new
// panel address or segment, and the line speeds of the controller and of a
// panel. Each takes the host's line ('<' ... '>') and its exclusive use
// ('{' ... '}') around its exchanges and reports its result.
#include "DiagAsk.h"

#include <QString>

#include <functional>
#include <vector>

class TDiagDialogs;

class TServiceActions
{
public:
    using StatusFn = std::function<void(const QString &)>;
    TServiceActions(const TDiagAsk &ask, TDiagDialogs &dialogs, StatusFn status)
        : m_ask(ask), m_dialogs(dialogs), m_status(std::move(status))
    {
    }

    // The addresses of one controller's line that answer a probe (1..127;
    // 128..511 on a TCP line, without the multiples of 128). Runs inside an
    // open exclusive use; stops when the host answers '-' with non-zero.
    std::vector<int> Search(int connectionType);

    void SetAddress(int address, const QString &name);
    void SetSegment(int address, const QString &name);
    void SetSpeedRS232(const QString &name);
    void SetControllerNetSpeed(const QString &name, int connectionType);
    // Brings the panel to the network's speed (netSpeed, as the host reports it).
    void SetPanelNetSpeed(int address, const QString &name, int netSpeed);

private:
    enum class Result { NotTried, Failed, Done };
    struct Texts
    {
        QString failed, done;
    };
    // The common frame: the line taken, the confirmation, the exclusive use,
    // the exchanges, the re-read after success, and the closing requests and
    // message in every case.
    void run(const std::function<bool()> &confirm, const std::function<bool()> &exchange, const Texts &texts);
    bool writeNetSpeed(int address, int speed);
    bool writeSerialSpeed(int speed);
    bool writeAddress(int current, int target);
    bool accepted(char request, int speed) const;
    static Texts netSpeedTexts(int speed, const QString &name);

    const TDiagAsk &m_ask;
    TDiagDialogs &m_dialogs;
    StatusFn m_status;
};
