#pragma once
// A camera that serves JPEG snapshots over HTTP. While it plays it fetches
// the picture again and again in the background (one request at a time,
// each with a time-out), so that a still frame is at hand the moment an
// event asks for one; a camera that stopped answering soon has no frame to
// give instead of holding anybody up.
#include "Camera.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QAuthenticator;
class QNetworkReply;

class TSnapshotCamera : public TCamera
{
    Q_OBJECT

public:
    struct TTiming
    {
        int refreshMs = 1000;   // pause between two fetches
        int timeoutMs = 3000;   // a fetch that takes longer is given up
        int frameLifeMs = 3000; // an older picture is no still frame of "now"
    };

    // Compression values of the video controls mean nothing to a snapshot
    // source and are ignored. pathTemplate: the picture's path on the camera, "%1" standing for the
    // camera number ("/snapshot.jpg", "/cgi-bin/snap?cam=%1").
    explicit TSnapshotCamera(const QString &pathTemplate, TTiming timing, QObject *parent = nullptr);

    bool Init(const QString &ip, const QString &login, const QString &password, const QString &archPassword,
              int param, int videomode) override;
    bool Play(int camId, int compress) override;
    bool Stop(int camId, int compress) override;
    void Disconnect() override;
    bool GetStopCadr(QByteArray &stream) override;

    QUrl SnapshotUrl() const;

private:
    void fetch();
    void onFinished(QNetworkReply *reply);
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void scheduleNext();

    QString m_pathTemplate;
    TTiming m_timing;
    QString m_host;
    int m_port = 0;
    QString m_login;
    QString m_password;
    int m_camId = 0;
    bool m_playing = false;
    QNetworkAccessManager m_net;
    QTimer m_refresh;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_frame;
    QElapsedTimer m_frameAge;
};
