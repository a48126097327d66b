#pragma once
#include "ScanifyApi.h"
#include "VendorLibrary.h"

#include <QString>

// The document recognition kit's proxy library ("scproxy.dll", here
// "libscproxy.so" in the install folder) with its entries bound.
class TScanifyKit
{
public:
    // Loads the proxy from the folder; false when it is missing, does not
    // load or lacks an entry.
    bool Load(const QString &folder);
    bool IsLoaded() const { return m_library.IsLoaded(); }

    ScInitializeFn ScInitialize = nullptr;
    ScSetupContextFn ScSetupContext = nullptr;
    ScGetScanifyAPIVersionFn ScGetScanifyAPIVersion = nullptr;
    ScScannerGetTWAINSourceCountFn ScScannerGetTWAINSourceCount = nullptr;
    ScScannerGetTWAINSourceNameFn ScScannerGetTWAINSourceName = nullptr;
    ScScannerSelectTWAINSourceFn ScScannerSelectTWAINSource = nullptr;
    ScPackageCreateFn ScPackageCreate = nullptr;
    ScScannerOpenFn ScScannerOpen = nullptr;
    ScScannerSetConfigurationFn ScScannerSetConfiguration = nullptr;
    ScPackageScanFn ScPackageScan = nullptr;
    ScImageExportFn ScImageExport = nullptr;
    ScScannerCloseFn ScScannerClose = nullptr;
    ScPackageRecogFn ScPackageRecog = nullptr;
    ScPackageGetFirstDocFn ScPackageGetFirstDoc = nullptr;
    ScPackageGetDocInformationFn ScPackageGetDocInformation = nullptr;
    ScPackageGetFormInformationFn ScPackageGetFormInformation = nullptr;
    ScPackageGetFieldValueFn ScPackageGetFieldValue = nullptr;
    ScPackageGetInformationFn ScPackageGetInformation = nullptr;
    ScPackageDestroyFn ScPackageDestroy = nullptr;
    ScTerminateFn ScTerminate = nullptr;

private:
    bool bind();

    TVendorLibrary m_library;
};
