#pragma once
// Reading what the panels of the line hold (queued commands 10, 11, 12 and
// 15): each panel is announced to the clients while it is read, and panels
// of type 30 hand over the keys stored in them, which join the KEYS table.
#include "LineContext.h"

#include <QList>

#include <cstdint>
#include <functional>

class TPanelReader
{
public:
    // betweenPanels: a polling tick while every panel is read.
    TPanelReader(TLineWorkHost &host, TDM &dm, TSiteModel &model, std::function<void()> betweenPanels);

    // pObject: a panel ID, or 0 for every active panel. Information rows tell
    // the clients how it went; the result is always 0.
    int Read(int command, int pObject, int info);

    // Keys stored in a type-30 panel that KEYS does not know yet are added;
    // false when a request or a mode change failed.
    bool ImportType30Keys(int panelIndex);

private:
    bool addKeys(const QList<uint32_t> &codes);

    TLineWorkHost &m_host;
    TDM &m_dm;
    TSiteModel &m_model;
    std::function<void()> m_betweenPanels;
};
