#pragma once
// A program around the panel writer that never pauses, ignores status texts
// and keeps the information rows it is given. Its port is the protocol
// library's unless a test sets another.
#include "LineContext.h"

#include <QDateTime>

#include <utility>
#include <vector>

class QuietHost : public TLineWorkHost
{
public:
    explicit QuietHost(QDateTime now = QDateTime::currentDateTime()) : m_now(std::move(now)) {}

    bool IsPaused() const override { return false; }
    void SendToParent(int, int) override {}
    void PostStateRow(int, int, int, int) override {}
    void StoreControllerType(int) override {}
    void LineOpened() override {}
    void LineLost() override {}
    qint64 Ticks() const override { return 0; }
    void Status(const QString &) override {}
    QDateTime ControllerTime() const override { return m_now; }
    void PostInfoEvent(int event, const QVariant &pObject, int, int) override
    {
        rows.push_back({event, pObject.toInt()});
    }
    void DispatchCommand(int, int, int, int) override {}
    void LetThrough(const TKeyRef &, int, int) override {}
    TControllerPort &Port() override { return *port; }
    void CommandGivenUp(const TQueuedCommand &) override {}

    // (event, object) of each information row.
    std::vector<std::pair<int, int>> rows;
    TGardixPort gardix;
    TControllerPort *port = &gardix;

private:
    QDateTime m_now;
};
