/*
 * Finds a vendor library's file, loads it through QLibrary and keeps the reason of a failure in
 * m_error. Entry resolves names only after a successful Load, and pointers taken from it must not
 * be called once the library is unloaded.
 */
#include "VendorLibrary.h"

#include <QDir>
#include <QFileInfo>

QString TVendorLibrary::FileOf(const QString &dllName, const QString &folder)
{
    QString base = dllName;
    // The suffix is matched in any case, but the base keeps its own.
    if (base.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        base.chop(QStringLiteral(".dll").size());
    return QDir(folder).absoluteFilePath(QStringLiteral("lib%1.so").arg(base));
}

bool TVendorLibrary::Load(const QString &path)
{
    m_error.clear();
    // Only that exact file: QLibrary would otherwise try other names and the search path.
    if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isFile()) {
        m_error = QStringLiteral("no file %1").arg(path);
        return false;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    return true;
}

void TVendorLibrary::Unload()
{
    if (m_library.isLoaded())
        m_library.unload();
}
