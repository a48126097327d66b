#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

#include <ibase.h>

#include "FBDatabase.h"

// Listens for database events (POST_EVENT) on one attachment. Firebird calls
// back on a thread of its own; every alert is handed to the thread that owns
// this object (the main thread) and arrives there as eventAlert, once per
// event name with the number of posts since the last alert. Posts become
// visible when the posting transaction commits.
class FBEvents : public QObject
{
    Q_OBJECT
public:
    explicit FBEvents(FBDatabase *database, QObject *parent = nullptr);
    ~FBEvents() override;

    // The names to listen for; changing them while registered re-registers.
    void setEvents(const QStringList &names);
    QStringList events() const { return m_names; }

    // Returns once the engine has taken the registration: every post
    // committed afterwards is reported.
    void registerEvents();
    void unregisterEvents();
    bool isRegistered() const { return m_context != nullptr; }

signals:
    void eventAlert(const QString &name, int count);

private:
    struct Context;
    static void callback(void *token, ISC_USHORT length, const ISC_UCHAR *updated);
    // Registrations Firebird may still call back for, by token.
    static void enlist(const std::shared_ptr<Context> &context);
    static std::shared_ptr<Context> find(quintptr token);
    static void delist(quintptr token);
    void queue();
    void awaitFirstAnswer();
    void deliver(const QByteArray &result, int generation);

    QPointer<FBDatabase> m_database;
    QStringList m_names;
    QByteArray m_buffer; // event names with the counts last seen
    ISC_LONG m_id = 0;
    std::shared_ptr<Context> m_context;
    int m_generation = 0;
};
