#include "FBEvents.h"

#include "EFBError.h"
#include "FBDatabase.h"

#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Shared with Firebird's thread. It outlives this object while a call-back
// is still due: the call-back then frees it.
struct FBEvents::Context
{
    std::mutex mutex;
    QPointer<FBEvents> owner;
    bool pending = false;
    bool orphan = false;
    int generation = 0;
    // The engine's first answer, which registration waits for.
    bool priming = true;
    std::condition_variable primed;
    QByteArray firstAnswer;
};

namespace {

// The event parameter block: version, then each name with a 4-byte count.
QByteArray eventBlock(const QStringList &names)
{
    QByteArray block(1, char(1)); // EPB_version1
    for (const QString &name : names) {
        const QByteArray bytes = name.toUtf8();
        if (bytes.size() > 255)
            throw EFBError("Event name too long: " + name);
        block.append(char(bytes.size()));
        block.append(bytes);
        block.append(4, '\0');
    }
    return block;
}

quint32 countAt(const QByteArray &block, int offset)
{
    return quint32(isc_vax_integer(block.constData() + offset, 4));
}

} // namespace

FBEvents::FBEvents(FBDatabase *database, QObject *parent) : QObject(parent), m_database(database)
{
    connect(database, &FBDatabase::aboutToDisconnect, this, &FBEvents::unregisterEvents);
}

FBEvents::~FBEvents()
{
    unregisterEvents();
}

void FBEvents::setEvents(const QStringList &names)
{
    const bool registered = isRegistered();
    unregisterEvents();
    m_names = names;
    if (registered)
        registerEvents();
}

void FBEvents::registerEvents()
{
    if (isRegistered() || m_names.isEmpty())
        return;
    if (!m_database || !m_database->isConnected())
        throw EFBError("Database not assigned");
    m_buffer = eventBlock(m_names);
    m_context = new Context;
    m_context->owner = this;
    m_context->generation = ++m_generation;
    queue();
    awaitFirstAnswer();
}

// The engine answers a new registration at once with the counts as they
// stand; waiting for that answer here means that every post committed after
// registerEvents returns is reported.
void FBEvents::awaitFirstAnswer()
{
    std::unique_lock lock(m_context->mutex);
    const bool answered = m_context->primed.wait_for(lock, std::chrono::seconds(10),
                                                     [this] { return !m_context->priming; });
    if (!answered || m_context->firstAnswer.size() != m_buffer.size()) {
        lock.unlock();
        unregisterEvents();
        throw EFBError("Database events: no answer to the registration");
    }
    m_buffer = m_context->firstAnswer;
    lock.unlock();
    queue();
}

void FBEvents::queue()
{
    {
        std::lock_guard lock(m_context->mutex);
        m_context->pending = true;
    }
    ISC_STATUS_ARRAY status;
    isc_que_events(status, m_database->handle(), &m_id, short(m_buffer.size()),
                   reinterpret_cast<const ISC_UCHAR *>(m_buffer.constData()), &FBEvents::callback, m_context);
    if (status[0] == isc_arg_gds && status[1] != 0) {
        std::lock_guard lock(m_context->mutex);
        m_context->pending = false;
        EFBError::check(status);
    }
}

void FBEvents::unregisterEvents()
{
    if (!m_context)
        return;
    if (m_database && m_database->isConnected()) {
        ISC_STATUS_ARRAY status;
        isc_cancel_events(status, m_database->handle(), &m_id);
    }
    bool freeNow = false;
    {
        std::lock_guard lock(m_context->mutex);
        m_context->owner = nullptr;
        m_context->orphan = m_context->pending;
        freeNow = !m_context->pending;
    }
    if (freeNow)
        delete m_context;
    m_context = nullptr;
}

void FBEvents::callback(void *arg, ISC_USHORT length, const ISC_UCHAR *updated)
{
    auto *context = static_cast<Context *>(arg);
    std::unique_lock lock(context->mutex);
    context->pending = false;
    if (context->orphan) {
        lock.unlock();
        delete context;
        return;
    }
    if (!context->owner || !updated)
        return;
    const QByteArray result(reinterpret_cast<const char *>(updated), length);
    if (context->priming) {
        context->priming = false;
        context->firstAnswer = result;
        context->primed.notify_all();
        return;
    }
    QPointer<FBEvents> owner = context->owner;
    const int generation = context->generation;
    QMetaObject::invokeMethod(
        owner, [owner, result, generation] {
            if (owner)
                owner->deliver(result, generation);
        },
        Qt::QueuedConnection);
}

void FBEvents::deliver(const QByteArray &result, int generation)
{
    // An answer to an earlier registration is stale.
    if (!m_context || generation != m_generation || result.size() != m_buffer.size())
        return;
    const QByteArray previous = m_buffer;
    m_buffer = result;
    queue();
    int offset = 1;
    for (const QString &name : std::as_const(m_names)) {
        offset += 1 + uchar(previous[offset]);
        const quint32 posts = countAt(result, offset) - countAt(previous, offset);
        if (posts > 0)
            emit eventAlert(name, int(posts));
        offset += 4;
    }
}
