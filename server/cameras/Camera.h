#pragma once
// What the Server asks of a camera: set it up, start and stop it, and give
// the still frame of the moment. The vendors' video controls are not on
// this system; the cameras here are a snapshot source over HTTP and a camera
// that gives no frames.
#include <QByteArray>
#include <QObject>
#include <QString>

class TCamera : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Address, login and passwords of the camera or its video server; param
    // is the HTTP port (0: the default). False when the address is unusable.
    virtual bool Init(const QString &ip, const QString &login, const QString &password,
                      const QString &archPassword, int param, int videomode) = 0;
    // Starts (or moves to camera camId, when positive) the picture; compress
    // is kept when not negative.
    virtual bool Play(int camId, int compress) = 0;
    virtual bool Stop(int camId, int compress) = 0;
    // Drops the connection; errors are ignored.
    virtual void Disconnect() = 0;
    // The still frame of this moment (JPEG bytes) into stream, at once: no
    // wait for the camera. False, with stream empty, when none is at hand.
    virtual bool GetStopCadr(QByteArray &stream) = 0;
};
