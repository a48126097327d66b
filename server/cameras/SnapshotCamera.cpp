/*
 * Keeps the latest JPEG of an HTTP camera in memory, so a still frame is handed out without
 * waiting. Playing starts a loop: a request goes out, its end stores the picture if it is usable,
 * and a single-shot timer starts the next request. The playing flag, the pending reply and the
 * frame are shared by these steps, and stopping resets all three. Everything runs on signals, so
 * an event loop is needed.
 */
#include "SnapshotCamera.h"

#include <QAuthenticator>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Every JPEG starts with the start-of-image marker; anything else (an error
// page, a half picture) is no frame.
bool isJpeg(const QByteArray &data)
{
    // The casts matter where char is signed: there the byte 0xFF reads as -1 and would never equal
    // 0xFF.
    return data.size() > 4 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8;
}

// Marks a reply whose credentials were already given once: a camera that
// refuses them gets no second try (and no endless loop).
constexpr char CredentialsGiven[] = "gardixCredentialsGiven";

} // namespace

TSnapshotCamera::TSnapshotCamera(const QString &pathTemplate, TTiming timing, QObject *parent)
    : TCamera(parent), m_pathTemplate(pathTemplate), m_timing(timing)
{
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &TSnapshotCamera::fetch);
    connect(&m_net, &QNetworkAccessManager::finished, this, &TSnapshotCamera::onFinished);
    connect(&m_net, &QNetworkAccessManager::authenticationRequired, this,
            &TSnapshotCamera::onAuthenticationRequired);
}

bool TSnapshotCamera::Init(const QString &ip, const QString &login, const QString &password, const QString &,
                           int param, int)
{
    const QString host = ip.trimmed();
    // Compared before the fields are overwritten; the same settings given again leave the running
    // loop and its frame alone.
    const bool changed = host != m_host || param != m_port || login != m_login || password != m_password;
    m_host = host;
    m_port = param;
    m_login = login;
    m_password = password;
    if (changed && m_playing) {
        Stop(m_camId, -1);
        Play(m_camId, -1);
    }
    return SnapshotUrl().isValid();
}

QUrl TSnapshotCamera::SnapshotUrl() const
{
    if (m_host.isEmpty())
        return QUrl();
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(m_host);
    if (m_port > 0 && m_port <= 65535)
        base.setPort(m_port);
    if (!base.isValid())
        return QUrl();
    // Camera 2 turns "/cgi-bin/snap?cam=%1" into "/cgi-bin/snap?cam=2" on the host.
    return base.resolved(QUrl(QString(m_pathTemplate).replace(QLatin1String("%1"), QString::number(m_camId))));
}

bool TSnapshotCamera::Play(int camId, int)
{
    if (camId > 0 && camId != m_camId) {
        Stop(camId, -1);
        m_camId = camId;
    }
    if (!m_playing) {
        m_playing = true;
        fetch();
    }
    return true;
}

bool TSnapshotCamera::Stop(int camId, int)
{
    // Cleared before the abort, which emits finished at once: onFinished then drops m_reply and
    // scheduleNext starts no timer.
    m_playing = false;
    m_refresh.stop();
    if (m_reply)
        m_reply->abort();
    m_frame.clear();
    m_camId = camId;
    return true;
}

void TSnapshotCamera::Disconnect()
{
    Stop(m_camId, -1);
}

bool TSnapshotCamera::GetStopCadr(QByteArray &stream)
{
    // Failed fetches leave the old frame in place, so it bridges them until its age passes
    // frameLifeMs: with 3000, it is given at 3000 ms and refused at 3001.
    const bool fresh = !m_frame.isEmpty() && m_frameAge.isValid() && m_frameAge.elapsed() <= m_timing.frameLifeMs;
    stream = fresh ? m_frame : QByteArray();
    return fresh;
}

void TSnapshotCamera::fetch()
{
    if (!m_playing || m_reply)
        return;
    const QUrl url = SnapshotUrl();
    if (!url.isValid()) {
        scheduleNext();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timing.timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_net.get(request);
}

void TSnapshotCamera::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Returning with the authenticator unfilled lets the request end with an error, and the loop
    // goes on from onFinished.
    if (reply->property(CredentialsGiven).toBool() || m_login.isEmpty())
        return;
    reply->setProperty(CredentialsGiven, true);
    authenticator->setUser(m_login);
    authenticator->setPassword(m_password);
}

void TSnapshotCamera::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Released before the next fetch, which does nothing while a reply is pending.
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->error() == QNetworkReply::NoError && status == 200 ? reply->readAll() : QByteArray();
    if (m_playing && isJpeg(body)) {
        m_frame = body;
        m_frameAge.start();
    }
    scheduleNext();
}

void TSnapshotCamera::scheduleNext()
{
    // The pause counts from the end of a fetch: with 1000 ms and a 400 ms answer, requests start
    // about 1400 ms apart.
    if (m_playing)
        m_refresh.start(m_timing.refreshMs);
}
