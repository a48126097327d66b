/*
 * Loads the diagnostics library if it lies in the expected folder and passes calls on to its C
 * exports. The constructor resolves the exports into function pointers; each forwarding method
 * tests its own pointer first, converts texts to Windows-1251 and turns the result into a bool.
 * Questions from the library take the opposite way: diagCallback recovers this object from the
 * value given to ShowDiag and hands the request to m_callback.
 */
#include "FormHardInfo.h"

#include "AppState.h"
#include "Win1251.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool done(int32_t result) { return result != 0; }

} // namespace

TFormHardInfo::TFormHardInfo(TDiagHost &host, const QString &folder, QObject *parent)
    : QObject(parent), m_callback(host)
{
    setObjectName(QStringLiteral("FormHardInfo"));
    const QString base = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString path = QDir(QFileInfo(base).absoluteFilePath()).absoluteFilePath(QLatin1String(LibraryFile));
    // Only that exact file: QLibrary would otherwise try other names and the search path.
    if (QFileInfo(path).isFile()) {
        m_library.setFileName(path);
        if (m_library.load())
            bind();
    }
}

TFormHardInfo::~TFormHardInfo()
{
    // Close has to come first: the window's code and the export pointers are valid just as long as
    // the library is loaded.
    Close();
    if (m_library.isLoaded())
        m_library.unload();
}

void TFormHardInfo::bind()
{
    // resolve returns null for a name it does not find, so a library lacking one export still
    // serves the others.
    dllShowDiag = reinterpret_cast<TShowDiag>(m_library.resolve("ShowDiag"));
    dllCloseDiag = reinterpret_cast<TCloseDiag>(m_library.resolve("CloseDiag"));
    dllUpdateDiag = reinterpret_cast<TUpdateDiag>(m_library.resolve("UpdateDiag"));
    dllAddHardInfo = reinterpret_cast<TAddHardInfo>(m_library.resolve("AddHardInfo"));
    dllAddTimeOutInfo = reinterpret_cast<TAddTimeOutInfo>(m_library.resolve("AddTimeOutInfo"));
    dllStatusInfo = reinterpret_cast<TStatusInfo>(m_library.resolve("StatusInfo"));
}

void TFormHardInfo::SetOwner(QWidget *window, const QIcon *icon)
{
    m_owner = window;
    m_icon = icon;
    m_callback.SetMainWindow(window);
}

bool TFormHardInfo::Show(int controller, int controllerType)
{
    if (!dllShowDiag)
        return false;
    // The user ID in the key gives each user a separate place for the window's settings. Both byte
    // arrays are named locals so that their pointers hold until ShowDiag returns.
    const QByteArray rKey = toWin1251(AppRegKey + QStringLiteral("\\FormHardInfo\\") + QString::number(CurrentUserID));
    const QByteArray title = toWin1251(QStringLiteral("Диагностика аппаратуры"));
    // The address of this object travels as the last argument and comes back to diagCallback as
    // lpData, so the object must outlive the window.
    return done(dllShowDiag(m_owner, const_cast<QIcon *>(m_icon), rKey.constData(), title.constData(), controller,
                            controllerType, &TFormHardInfo::diagCallback, reinterpret_cast<intptr_t>(this)));
}

bool TFormHardInfo::Close() { return dllCloseDiag && done(dllCloseDiag()); }

bool TFormHardInfo::Update(int controller, int controllerType)
{
    return dllUpdateDiag && done(dllUpdateDiag(controller, controllerType));
}

bool TFormHardInfo::AddHardInfo(int da, int nOk, int nErr, const QString &devName)
{
    // The converted text is a temporary that lives until the end of this statement, long enough
    // for the call itself.
    return dllAddHardInfo && done(dllAddHardInfo(da, nOk, nErr, toWin1251(devName).constData()));
}

bool TFormHardInfo::AddTimeOutInfo(TTOType da, int timeOut)
{
    return dllAddTimeOutInfo && done(dllAddTimeOutInfo(da, timeOut));
}

bool TFormHardInfo::Status(const QString &text)
{
    return dllStatusInfo && done(dllStatusInfo(toWin1251(text).constData()));
}

void TFormHardInfo::HardInfoStatus(const QString &text, int value)
{
    Status(text);
    if (value > 0)
        value = -value;
    if (value != 0)
        AddTimeOutInfo(toCOM, value);
}

// No exception may cross back into the library.
intptr_t TFormHardInfo::diagCallback(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
{
    try {
        // The request letter sits in the low byte of lParam.
        return reinterpret_cast<TFormHardInfo *>(lpData)->m_callback.Answer(char(lParam & 0xFF), lpInfo);
    } catch (...) {
        return 0;
    }
}
