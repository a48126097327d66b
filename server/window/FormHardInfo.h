#pragma once
#include "DiagCallback.h"
#include "DiagExports.h"

#include <QLibrary>
#include <QObject>
#include <QString>

class QIcon;
class QWidget;
class TDiagHost;

// The bridge to the diagnostics library: loads it from the program's own
// folder (never from a search path), binds its six exports by name and
// forwards the server's measurements; the library's questions come back
// through the callback. A missing library or export makes its calls do nothing.
//
// The library runs in this process on the same Qt: ShowDiag's owner window
// is the QWidget * of the main form and its icon a const QIcon *.
class TFormHardInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *LibraryFile = "libQuimel.so";

    // folder: where the library lies; empty: the program's own folder.
    explicit TFormHardInfo(TDiagHost &host, const QString &folder = QString(), QObject *parent = nullptr);
    // Closes the window, then frees the library.
    ~TFormHardInfo() override;

    bool IsLoaded() const { return m_library.isLoaded(); }
    QString LibraryPath() const { return m_library.fileName(); }
    TDiagCallback &Callback() { return m_callback; }

    // The owner window and its icon handed to the library.
    void SetOwner(QWidget *window, const QIcon *icon);

    bool Show(int controller, int controllerType);
    bool Close();
    bool Update(int controller, int controllerType);
    bool AddHardInfo(int da, int nOk, int nErr, const QString &devName);
    bool AddTimeOutInfo(TTOType da, int timeOut);
    bool Status(const QString &text);
    // A status text with a value: a positive value is negated; a value other
    // than 0 then goes to the time-out chart (the window takes it as the
    // progress of a portable reader).
    void HardInfoStatus(const QString &text, int value);

private:
    void bind();
    static intptr_t diagCallback(void *wnd, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData);

    QLibrary m_library;
    TDiagCallback m_callback;
    QWidget *m_owner = nullptr;
    const QIcon *m_icon = nullptr;
    TShowDiag dllShowDiag = nullptr;
    TCloseDiag dllCloseDiag = nullptr;
    TUpdateDiag dllUpdateDiag = nullptr;
    TAddHardInfo dllAddHardInfo = nullptr;
    TAddTimeOutInfo dllAddTimeOutInfo = nullptr;
    TStatusInfo dllStatusInfo = nullptr;
};
