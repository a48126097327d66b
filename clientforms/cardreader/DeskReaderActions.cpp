/*
 * Puts the desk card reader's three actions into a main window and passes their triggers on to the
 * reader window, which form() builds at the first trigger. The window receives a copy of the host
 * data completed with the database, the mirrored Start and Stop, and a callback. Through that
 * callback, starting the system reader comes back here to save this workstation's announcement.
 */
#include "DeskReaderActions.h"

#include "AppState.h"
#include "DM.h"
#include "WaitCursor.h"

#include <QAction>
#include <QScopeGuard>

namespace {
constexpr int scanReaderObjectType = -50;
}

TDeskReaderActions::TDeskReaderActions(TDM &dm, QWidget *mainWindow, TFormComReader::Mode mode, TComReaderHost host)
    : QObject(mainWindow), m_dm(dm), m_mainWindow(mainWindow), m_mode(mode), m_host(std::move(host))
{
    auto make = [this](const char *name, const QString &text, const QString &hint) {
        auto *action = new QAction(text, m_mainWindow);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, [this, action] { ActionExtReaderExecute(action); });
        return action;
    };
    ActionExtReader = make("ActionExtReader", QStringLiteral("Внешний считыватель..."),
                           QStringLiteral("Использовать внешний считыватель"));
    ActionExtReaderStart = make("ActionExtReaderStart", QStringLiteral("Пуск "), QStringLiteral("Запустить опрос считывателя"));
    ActionExtReaderStart->setShortcut(Qt::Key_F9);
    ActionExtReaderStop = make("ActionExtReaderStop", QStringLiteral("Стоп"), QStringLiteral("Остановить опрос считывателя"));
    ActionExtReaderStop->setEnabled(false);
}

TDeskReaderActions::~TDeskReaderActions()
{
    // The window's destructor stops reading and then updates the mirrored Start and Stop, so both
    // actions must still exist here.
    delete m_form;
}

TFormComReader &TDeskReaderActions::form()
{
    if (!m_form) {
        BeginWait();
        auto end = qScopeGuard([] { EndWait(); });
        TComReaderHost host = m_host;
        host.database = &m_dm.Database;
        host.announceScanReader = [this] { TableObjectUsersAfterRefresh(); };
        host.hostStart = ActionExtReaderStart;
        host.hostStop = ActionExtReaderStop;
        m_form = new TFormComReader(host, m_mode, m_mainWindow);
        if (formCreated)
            formCreated(*m_form);
    }
    return *m_form;
}

void TDeskReaderActions::ActionExtReaderExecute(QAction *sender)
{
    TFormComReader &reader = form();
    // The window compares the sender with its own actions and takes anything but its own Start as
    // a stop, so the host's action is swapped for the window's.
    if (sender == ActionExtReaderStart)
        reader.ActionExtReaderExecute(reader.ActionExtReaderStart);
    else if (sender == ActionExtReaderStop)
        reader.ActionExtReaderExecute(reader.ActionExtReaderStop);
    else {
        reader.show();
        reader.raise();
    }
}

void TDeskReaderActions::TableObjectUsersAfterRefresh()
{
    if (!m_dm.TimerRefreshTables.isActive())
        return;
    BeginWait();
    auto end = qScopeGuard([] { EndWait(); });
    // The reader is saved as a negative id: 17 becomes -17, and 0, no reader, stays 0.
    const int device = m_form ? m_form->AnnouncedReader() : 0;
    m_dm.SaveObjectState(-device, scanReaderObjectType, CurrentUserID, m_dm.ComputerID(), AppStartMoment);
}
