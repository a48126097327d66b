#pragma once
// The Scanify API of the document recognition kit, as its proxy library
// exports it: C entries, handles pointer-sized, text zero-terminated in the
// system's 8-bit code page, records of fixed sizes.
#include <cstdint>

using ScHandle = std::intptr_t;

// Where a recognised value lies on the page, and how sure the kit is of it.
struct ScFieldValueAttr
{
    uint32_t nFlags;
    ScHandle hImage;
    int32_t rcValue[4]; // left, top, right, bottom in image pixels
    ScHandle hImage2;
    int32_t rcValue2[4];
    char reserved[256 - 4 - 2 * sizeof(ScHandle) - 2 * 16 - 4];
};
static_assert(sizeof(ScFieldValueAttr) == 256);

constexpr uint32_t ScFlagDoubt = 4;
constexpr uint32_t ScFlagError = 8;

struct ScFormInfo
{
    char szId[64];
    char szShortName[64];
    char szLongName[256];
    int32_t nFieldsCount, nWidth, nHeight, nDpiX, nDpiY;
    char reserved[1024 - 64 - 64 - 256 - 5 * 4];
};
static_assert(sizeof(ScFormInfo) == 1024);

struct ScDocInfo
{
    int32_t nForm;
    char reserved[256];
};
static_assert(sizeof(ScDocInfo) == 260);

struct ScPackageInfo
{
    char szName[256]; // the folder of the package's files
    int32_t nDocsCount, nFormsCount;
    char reserved[1024 - 256 - 2 * 4];
};
static_assert(sizeof(ScPackageInfo) == 1024);

struct ScExportOptions
{
    int32_t nSaveFormat; // 16: JPEG
    int32_t nJpegQuality;
    char reserved[256];
};

enum ScScannerKind : int32_t { ScTwainSource = 1, ScImageFile = 2 };

extern "C" {
using ScInitializeFn = ScHandle (*)(const void *options);
using ScSetupContextFn = int (*)(ScHandle instance, const char *contextFile);
using ScGetScanifyAPIVersionFn = const char *(*)();
using ScScannerGetTWAINSourceCountFn = int (*)(ScHandle instance);
using ScScannerGetTWAINSourceNameFn = const char *(*)(ScHandle instance, int index);
using ScScannerSelectTWAINSourceFn = int (*)(ScHandle instance, std::intptr_t window);
using ScPackageCreateFn = ScHandle (*)(ScHandle instance, const char *name);
using ScScannerOpenFn = ScHandle (*)(ScHandle instance, int32_t kind, const char *source);
using ScScannerSetConfigurationFn = int (*)(ScHandle device, const char *configuration);
using ScPackageScanFn = ScHandle (*)(ScHandle package, ScHandle device, const void *options);
using ScImageExportFn = int (*)(ScHandle image, const char *path, const ScExportOptions *options);
using ScScannerCloseFn = int (*)(ScHandle device);
using ScPackageRecogFn = int (*)(ScHandle package, void *progress);
using ScPackageGetFirstDocFn = ScHandle (*)(ScHandle package);
using ScPackageGetDocInformationFn = int (*)(ScHandle document, ScDocInfo *info);
using ScPackageGetFormInformationFn = int (*)(ScHandle package, int32_t form, ScFormInfo *info);
using ScPackageGetFieldValueFn = const char *(*)(ScHandle document, const char *fieldId, ScFieldValueAttr *attr);
using ScPackageGetInformationFn = const char *(*)(ScHandle package, ScPackageInfo *info);
using ScPackageDestroyFn = void (*)(ScHandle *package);
using ScTerminateFn = int (*)(ScHandle instance, const void *options);
}
