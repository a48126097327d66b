#pragma once
// Keeping the controller's panels in a known state: the hourly
// initialisation (work mode, type check, clock) and the re-test of panels
// that stopped answering.
#include "LineContext.h"

struct TParentPanel;

class TPanelInit
{
public:
    explicit TPanelInit(TLineContext &context) : m_ctx(context) {}

    // The active panels (all for 0, else the panel with that ID); false when
    // the work stopped or the line went down on the way.
    bool InitPanels(int curPanel);
    // The inactive panels (all for 0); a panel that answers again is brought back.
    bool RefreshPanels(int panelId);
    // Run after a panel came back; nothing more to do here yet.
    bool PanelInitDone(int panelId);

    // The type a panel keeps when it reports `reported` and `stored` is known:
    // some models answer as their base model.
    static int ResolvedPanelType(int reported, int stored);

private:
    enum class Step { Done, Skipped, Stopped };
    Step initPanel(TParentPanel &panel, int index);
    void checkPanelType(TParentPanel &panel, int reported);
    void setClock(TParentPanel &panel, int index);
    void setChildClocks(TParentPanel &panel, int index);
    void journalClock(const TParentPanel &panel, int commentType, const QDateTime &moment, const QString &comment);
    bool servesPanels() const;

    TLineContext &m_ctx;
};
