/*
 * Loads the recognition kit's proxy library and resolves its C entries into typed function
 * pointers, all or nothing: the pointers may be called only after Load has returned true.
 */
#include "ScanifyKit.h"

bool TScanifyKit::Load(const QString &folder)
{
    if (!m_library.Load(TVendorLibrary::FileOf(QStringLiteral("scproxy.dll"), folder)))
        return false;
    if (bind())
        return true;
    // One missing entry rejects the whole library, so a half-bound kit does not stay loaded.
    m_library.Unload();
    return false;
}

bool TScanifyKit::bind()
{
    bool complete = true;
    // The parameter is a reference, so its decltype is stripped to ask Entry for the plain pointer
    // type. A null result turns complete false for good, though the remaining names are still
    // looked up.
    const auto entry = [this, &complete](auto &function, const char *name) {
        function = m_library.Entry<std::remove_reference_t<decltype(function)>>(name);
        complete = complete && function;
    };
    entry(ScInitialize, "ScInitialize");
    entry(ScSetupContext, "ScSetupContext");
    entry(ScGetScanifyAPIVersion, "ScGetScanifyAPIVersion");
    entry(ScScannerGetTWAINSourceCount, "ScScannerGetTWAINSourceCount");
    entry(ScScannerGetTWAINSourceName, "ScScannerGetTWAINSourceName");
    entry(ScScannerSelectTWAINSource, "ScScannerSelectTWAINSource");
    entry(ScPackageCreate, "ScPackageCreate");
    entry(ScScannerOpen, "ScScannerOpen");
    entry(ScScannerSetConfiguration, "ScScannerSetConfiguration");
    entry(ScPackageScan, "ScPackageScan");
    entry(ScImageExport, "ScImageExport");
    entry(ScScannerClose, "ScScannerClose");
    entry(ScPackageRecog, "ScPackageRecog");
    entry(ScPackageGetFirstDoc, "ScPackageGetFirstDoc");
    entry(ScPackageGetDocInformation, "ScPackageGetDocInformation");
    entry(ScPackageGetFormInformation, "ScPackageGetFormInformation");
    entry(ScPackageGetFieldValue, "ScPackageGetFieldValue");
    entry(ScPackageGetInformation, "ScPackageGetInformation");
    entry(ScPackageDestroy, "ScPackageDestroy");
    entry(ScTerminate, "ScTerminate");
    return complete;
}
