#pragma once
// A camera without a source: it plays and stops and never gives a frame.
#include "Camera.h"

class TNoneCamera : public TCamera
{
    Q_OBJECT

public:
    using TCamera::TCamera;

    bool Init(const QString &, const QString &, const QString &, const QString &, int, int) override { return true; }
    bool Play(int, int) override { return true; }
    bool Stop(int, int) override { return true; }
    void Disconnect() override {}
    bool GetStopCadr(QByteArray &stream) override
    {
        stream.clear();
        return false;
    }
};
