#pragma once
// The periodic check that switches keys on and off in the panels as their
// validity dates come and go, and uses up single-use keys whose day has
// passed; and the order of collected events by time.
#include "LineContext.h"
#include "PanelKeys.h"

class TKeyActivity
{
public:
    TKeyActivity(TLineWorkHost &host, TDM &dm, TSiteModel &model, TCommandQueue &queue);

    // Queues command 137 for a key that became valid and 138 for one that
    // stopped being valid; always true.
    bool CheckKeyActivity(const QDateTime &now);

private:
    void checkPanel(TParentPanel &panel, int index, const QDateTime &now);
    void useUp(TPanelKey &key, int index, const QDateTime &now);

    TLineWorkHost &m_host;
    TDM &m_dm;
    TSiteModel &m_model;
    TCommandQueue &m_queue;
};

// Whether a key is valid at a moment: it has a card, its validity began
// and its last day has not ended.
bool KeyValidAt(const TPanelKey &key, const QDateTime &moment);

// 1 when a is later than b, -1 when earlier, else 0.
int CompareEventTimes(const QDateTime &a, const QDateTime &b);
