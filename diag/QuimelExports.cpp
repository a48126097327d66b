// The six exports of the diagnostics library. One window at a time, kept
// from ShowDiag until CloseDiag or until the user closes it; no exception
// ever leaves an export: a failure answers 0.
#include "DiagAsk.h"
#include "FormHardInfo.h"
#include "Win1251.h"

#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <cstring>

#define QUIMEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t Done = -1, Failed = 0;

// The single window; cleared when the window goes, however it goes.
QPointer<TFormHardInfo> &window()
{
    static QPointer<TFormHardInfo> form;
    return form;
}

// The host's callback, kept from the ShowDiag that created the window.
TDiagAsk &storedAsk()
{
    static TDiagAsk ask;
    return ask;
}

QString text(const char *bytes) { return bytes ? fromWin1251(QByteArray(bytes, int(std::strlen(bytes)))) : QString(); }

template <class Body>
int32_t guarded(Body body)
{
    try {
        body();
        return Done;
    } catch (...) {
        return Failed;
    }
}

// The host's window owns ours; its icon is ours too.
void adoptHost(void *hApp, void *hIcon)
{
    if (TFormHardInfo *form = window()) {
        if (hIcon)
            form->setWindowIcon(*static_cast<const QIcon *>(hIcon));
        Q_UNUSED(hApp);
    }
}

} // namespace

QUIMEL_EXPORT int32_t ShowDiag(void *hApp, void *hIcon, const char *RKey, const char *Title, int32_t Controller,
                               int32_t ControllerType, TDiagCallBack CallBackFunc, intptr_t CallBackInfo)
{
    return guarded([&] {
        if (!window()) {
            storedAsk() = TDiagAsk(CallBackFunc, CallBackInfo);
            window() = new TFormHardInfo(text(RKey), text(Title), storedAsk(), static_cast<QWidget *>(hApp));
        }
        adoptHost(hApp, hIcon);
        window()->UpdateDiag(Controller, ControllerType);
        window()->show();
        window()->raise();
    });
}

QUIMEL_EXPORT int32_t CloseDiag()
{
    return guarded([] {
        TFormHardInfo *form = window();
        window() = nullptr;
        delete form;
    });
}

QUIMEL_EXPORT int32_t UpdateDiag(int32_t Controller, int32_t ControllerType)
{
    return guarded([&] {
        if (TFormHardInfo *form = window())
            form->UpdateDiag(Controller, ControllerType);
    });
}

QUIMEL_EXPORT int32_t AddHardInfo(int32_t DA, int32_t NOk, int32_t NErr, const char *DevName)
{
    return guarded([&] {
        if (TFormHardInfo *form = window())
            form->AddHardInfo(DA, NOk, NErr, text(DevName));
    });
}

// The kind travels in the low byte of a 32-bit slot.
QUIMEL_EXPORT int32_t AddTimeOutInfo(uint8_t DA, int32_t TimeOut)
{
    return guarded([&] {
        if (TFormHardInfo *form = window())
            form->AddTimeOutInfo(DA, TimeOut);
    });
}

QUIMEL_EXPORT int32_t StatusInfo(const char *S)
{
    return guarded([&] {
        if (TFormHardInfo *form = window())
            form->SetStatus(text(S));
    });
}
