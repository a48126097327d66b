#pragma once
#include "NewRowsReader.h"

#include <QObject>

class TDM;

// A client program's reader of the close-or-restart request: at every
// change_eventinfo it reads the EVINFO rows written since its start and obeys
// the first request of event 45 that it must obey (countdown, restart when
// asked, end of the program). Rows written before the start are not read.
class TCloseAppsWatcher : public QObject
{
    Q_OBJECT
public:
    // canWrite: the program can write the request itself and so ignores its own.
    TCloseAppsWatcher(TDM &dm, bool canWrite, QObject *parent = nullptr);

    // Reads the new rows now (the data module's events call it).
    void ReadInfoEvents();

private:
    TDM &m_dm;
    bool m_canWrite;
    TNewRowsReader m_reader{QStringLiteral("EVINFO")};
};
