#pragma once
#include <QLibrary>
#include <QString>

// A vendor's closed library (reader drivers, the document recognition kit):
// a shared library in the install folder, loaded only from its absolute
// path, with its entry points bound by name.
class TVendorLibrary
{
public:
    // The file of a vendor's library in the install folder ("pr08A.dll" is
    // "libpr08A.so" there).
    static QString FileOf(const QString &dllName, const QString &folder);

    ~TVendorLibrary() { Unload(); }
    // Loads that exact file; false when it is missing or does not load
    // (error() says why).
    bool Load(const QString &path);
    void Unload();
    bool IsLoaded() const { return m_library.isLoaded(); }
    QString error() const { return m_error; }

    // The entry of that name, none when absent or nothing is loaded.
    template<typename Function> Function Entry(const char *name)
    {
        return m_library.isLoaded() ? reinterpret_cast<Function>(m_library.resolve(name)) : nullptr;
    }

private:
    QLibrary m_library;
    QString m_error;
};
