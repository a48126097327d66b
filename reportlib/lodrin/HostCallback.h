#pragma once
#include "Zentor.h"

#include <QImage>
#include <QString>
#include <QVariant>

class QThread;

// The host's callback as the report library calls it: one request letter
// and its argument at a time, with the CallBackInfo the export received.
// Without a callback every request answers 0. A failure inside the host's
// callback travels out of the request to the export, which answers 0.
// The host is called on the thread that gave the callback (its window
// thread) only: a request made on another thread, by a report laid out on a
// worker, is handed over to that thread, which must be running its event
// loop, and waits for the answer.
class HostCallback
{
public:
    HostCallback(TCallBack callBack = nullptr, intptr_t callBackInfo = 0);

    bool hasCallBack() const { return m_callBack != nullptr; }
    intptr_t ask(char letter, uintptr_t argument = 0) const;
    // A text answer (nil, or a number a host gives by mistake: empty), copied at once.
    QString askText(char letter, uintptr_t argument = 0) const;
    // "-": the host processes its messages; true when the report is to stop.
    bool stopRequested() const { return ask('-') != 0; }
    // Sends a text argument (request "S", "T", "G"); the answer as it came.
    intptr_t tell(char letter, const QString &text) const;

    // A variant answer (TVarData) as a value: nil and -1 give an invalid
    // QVariant, Null a null one, texts and numbers themselves, dates a QDateTime.
    static QVariant variantValue(intptr_t answer);
    // A picture answer (TPictureData); null for nil or an image that does not load.
    static QImage pictureValue(intptr_t answer);

private:
    template <class Request> intptr_t onHostThread(Request request) const;

    TCallBack m_callBack;
    intptr_t m_info;
    QThread *m_thread;
};
