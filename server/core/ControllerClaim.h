#pragma once
// One controller is served by one Server at a time, also by Servers of two
// machines on one database server: a Server claims its controller with a
// row of the database's registrations (OUSERS) naming its machine, process
// and attachment. Claims are checked and written under a short lock of the
// controller's row, so that two Servers starting at once take turns. A
// claim whose Server is gone is taken over: on this machine when no process
// of this program has its number, on another when its attachment is gone
// from the database server (which ends the attachments of killed processes).
#include <QDateTime>
#include <QString>

#include <optional>

class FBDatabase;

class TControllerClaim
{
public:
    // Who serves the controller.
    struct THolder
    {
        QString computer; // the holder's machine
        qint64 process = 0;
        QDateTime since;
    };

    explicit TControllerClaim(FBDatabase &db) : m_db(db) {}

    // Claims the controller for this process (computer: its COMPS id;
    // since: the program's start), giving up a claim of another controller;
    // the other Server that serves it when one does.
    std::optional<THolder> Claim(int controller, int computer, const QDateTime &since);
    // Writes the claim again where a clean-up of the registrations took it
    // away; the other Server that claimed the controller meanwhile, which
    // then serves it alone (this claim is given up).
    std::optional<THolder> Renew(int computer);
    // Gives the claim up (nothing without one).
    void Release();
    int Controller() const { return m_controller; }

    // The holder in the operator's words.
    static QString RefusalText(const QString &controllerName, const THolder &holder);

private:
    bool alive(const QString &claim) const;
    bool stillWritten() const;

    FBDatabase &m_db;
    int m_controller = 0;
    QDateTime m_since;
};
