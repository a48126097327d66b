#pragma once
// Sends a panel's configuration image: the first pass writes it, the second
// reads it back and compares, then the panel is restarted so that it takes
// the new configuration. The outcome is success, or failure at the first
// request, write or difference.
#include "ConfigImage.h"
#include "PanelData.h"

#include <QString>

#include <functional>

class TCommandQueue;
class TSiteModel;

class TConfigWriter
{
public:
    // Status texts (writing, checking) with the panel's name.
    using StatusSink = std::function<void(const QString &)>;

    TConfigWriter(TControllerPort &port, TSiteModel &model, TCommandQueue &queue, int panelIndex, StatusSink status);

    // user: who asked (the guard-user upload is queued in their name);
    // queuePos: the caller's place in the queue, moved back for every
    // command removed before it.
    bool Send(const TConfigImage &image, int user, int &queuePos, qint64 nowMs);
    // One pass: writing (check false) or reading back and comparing.
    bool Pass(const TConfigImage &image, bool check, int user, int &queuePos, qint64 nowMs);
    // What failed: "area N", "request N" or "restart"; empty after success.
    const QString &Failure() const { return m_failure; }

private:
    bool step(const TImageStep &step, const QByteArray &bytes, int panelType, bool check);
    void requeueGuardUsers(int user, int &queuePos, qint64 nowMs);

    TControllerPort &m_port;
    TSiteModel &m_model;
    TCommandQueue &m_queue;
    int m_panelIndex;
    StatusSink m_status;
    QString m_failure;
};
