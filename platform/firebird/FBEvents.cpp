#include "FBEvents.h"

#include "EFBError.h"
#include "FBDatabase.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

// One registration, shared with Firebird's thread.
struct FBEvents::Context
{
    quintptr token = 0;
    std::mutex mutex;
    QPointer<FBEvents> owner;
    int generation = 0;
    // The engine's first answer, which registration waits for.
    bool priming = true;
    std::condition_variable primed;
    QByteArray firstAnswer;
};

namespace {

// Firebird may call back for a registration this side has given up. So the
// call-back is given a token, never a pointer, and finds the registration
// here only while it lives; a call-back still running keeps its copy alive.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<quintptr, std::shared_ptr<void>> live;
    quintptr lastToken = 0;
};

// Never destroyed: Firebird's thread may still call back while the process ends.
Registry &registry()
{
    static auto *const instance = new Registry;
    return *instance;
}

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

void FBEvents::enlist(const std::shared_ptr<Context> &context)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    context->token = ++r.lastToken;
    r.live.emplace(context->token, context);
}

std::shared_ptr<FBEvents::Context> FBEvents::find(quintptr token)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.live.find(token);
    return it == r.live.end() ? nullptr : std::static_pointer_cast<Context>(it->second);
}

void FBEvents::delist(quintptr token)
{
    Registry &r = registry();
    std::shared_ptr<void> last; // freed after the registry's lock is let go
    std::lock_guard lock(r.mutex);
    const auto it = r.live.find(token);
    if (it != r.live.end()) {
        last = std::move(it->second);
        r.live.erase(it);
    }
}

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
    m_context = std::make_shared<Context>();
    m_context->owner = this;
    m_context->generation = ++m_generation;
    enlist(m_context);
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
    ISC_STATUS_ARRAY status;
    isc_que_events(status, m_database->handle(), &m_id, short(m_buffer.size()),
                   reinterpret_cast<const ISC_UCHAR *>(m_buffer.constData()), &FBEvents::callback,
                   reinterpret_cast<void *>(m_context->token));
    EFBError::check(status);
}

// The registration is dropped here, not cancelled in the engine: a cancel
// that meets an alert being delivered crashes the embedded engine, and the
// remote client then calls back twice. A registration fires once, so the
// engine lets it go at its next alert, which finds no token, or at detach.
void FBEvents::unregisterEvents()
{
    if (!m_context)
        return;
    {
        std::lock_guard lock(m_context->mutex);
        m_context->owner = nullptr;
    }
    delist(m_context->token);
    m_context.reset();
}

void FBEvents::callback(void *token, ISC_USHORT length, const ISC_UCHAR *updated)
{
    const std::shared_ptr<Context> context = find(reinterpret_cast<quintptr>(token));
    if (!context || !updated)
        return;
    std::lock_guard lock(context->mutex);
    if (!context->owner)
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
