#pragma once
#include "FormComReader.h"

#include <QObject>

#include <functional>

class QAction;
class TDM;

// A main window's side of the desk card reader, the same in the card file
// and the configurator: the actions that show the reader window and mirror
// its Start and Stop, the window made on first use and kept for the rest of
// the program, and this workstation's scan-reader announcement.
class TDeskReaderActions : public QObject
{
    Q_OBJECT
public:
    // host: what the window gets of the program (its key intake, the right
    // to claim a scan reader, the key list); the database, the announcement
    // and the mirrored actions are filled in here.
    TDeskReaderActions(TDM &dm, QWidget *mainWindow, TFormComReader::Mode mode, TComReaderHost host);
    ~TDeskReaderActions() override;

    QAction *ActionExtReader, *ActionExtReaderStart, *ActionExtReaderStop;
    // The reader window once made; the configurator hands it its hardware tree.
    TFormComReader *FormComReader() const { return m_form; }
    std::function<void(TFormComReader &)> formCreated;

    void ActionExtReaderExecute(QAction *sender);
    // Tells the servers which controller reader this workstation scans with
    // (none unless the window's system page is chosen and the operator may).
    void TableObjectUsersAfterRefresh();

private:
    TFormComReader &form();

    TDM &m_dm;
    QWidget *m_mainWindow;
    TFormComReader::Mode m_mode;
    TComReaderHost m_host;
    TFormComReader *m_form = nullptr;
};
