// A fake document recognition kit under the proxy's file name. It "scans" an
// image file: recognition reads the file's side note "<image>.fields", lines
// "form=<id>", "photo=<file in the image's folder>" and "<field id>=<value>|<flags>|l,t,r,b".
// FAKE_SCANIFY_SOURCES gives the number of scanner sources (none by default).
#include "ScanifyApi.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Stands in for the recognition kit behind its C interface, with plain files instead of hardware.
// A handle to a package, its image or its document is one and the same Package pointer cast to an
// integer. ScScannerOpen remembers the file name, ScPackageScan copies it into the package, and
// ScPackageRecog reads the side note into the value map, so the form and field getters have data
// only after those calls in that order. The returned strings live in the package or in file-level
// variables.
struct Package
{
    std::string image, folder, form;
    std::map<std::string, std::string> values;
    std::string answer;
};

// Passes the path from ScScannerOpen to the next ScPackageScan, since the scanner handle itself
// carries no data.
std::string scannedFile;
std::string sourceName;

} // namespace

extern "C" {

ScHandle ScInitialize(const void *)
{
    return 1;
}
int ScSetupContext(ScHandle, const char *)
{
    return 1;
}
const char *ScGetScanifyAPIVersion()
{
    return "Fake Scanify 1.0 build 7";
}
int ScScannerGetTWAINSourceCount(ScHandle)
{
    const char *count = std::getenv("FAKE_SCANIFY_SOURCES");
    return count ? std::atoi(count) : 0;
}
const char *ScScannerGetTWAINSourceName(ScHandle, int index)
{
    // A negative index names the same source as index 0: both give "Сканер 1".
    sourceName = "Сканер " + std::to_string(index < 0 ? 1 : index + 1);
    return sourceName.c_str();
}
int ScScannerSelectTWAINSource(ScHandle, std::intptr_t)
{
    return 0;
}
ScHandle ScPackageCreate(ScHandle, const char *)
{
    return reinterpret_cast<ScHandle>(new Package);
}
ScHandle ScScannerOpen(ScHandle, int32_t kind, const char *source)
{
    // Only image files open. Another kind, such as a real scanner, gets handle 0, which lets a
    // test see a failed open.
    if (kind != ScImageFile || !source)
        return 0;
    scannedFile = source;
    return 7;
}
int ScScannerSetConfiguration(ScHandle, const char *configuration)
{
    return std::strcmp(configuration, "ScanPassportAndDriveLic") == 0;
}
ScHandle ScPackageScan(ScHandle package, ScHandle, const void *)
{
    auto *p = reinterpret_cast<Package *>(package);
    p->image = scannedFile;
    p->folder = p->image.substr(0, p->image.rfind('/'));
    return package;
}
int ScImageExport(ScHandle image, const char *path, const ScExportOptions *options)
{
    // Other export options fail here, so a caller that changes format or quality is noticed. The
    // bytes are copied unchanged, which lets tests compare file sizes.
    if (options->nSaveFormat != 16 || options->nJpegQuality != 90)
        return 0;
    std::ifstream in(reinterpret_cast<Package *>(image)->image, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}
int ScScannerClose(ScHandle)
{
    return 1;
}
int ScPackageRecog(ScHandle package, void *)
{
    auto *p = reinterpret_cast<Package *>(package);
    std::ifstream in(p->image + ".fields");
    std::string line;
    // Splits at the first "=" and skips lines without one: "PP_Sex=муж.|12" stores "муж.|12" under
    // PP_Sex.
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            p->values[line.substr(0, eq)] = line.substr(eq + 1);
    p->form = p->values["form"];
    // Reading to the end sets eof. A note that could not be opened never does, so recognition then
    // reports 0.
    return bool(in.eof());
}
ScHandle ScPackageGetFirstDoc(ScHandle package)
{
    return package;
}
int ScPackageGetDocInformation(ScHandle, ScDocInfo *info)
{
    info->nForm = 3;
    return 1;
}
int ScPackageGetFormInformation(ScHandle package, int32_t, ScFormInfo *info)
{
    std::strncpy(info->szId, reinterpret_cast<Package *>(package)->form.c_str(), sizeof info->szId - 1);
    info->nWidth = 1000;
    info->nHeight = 1400;
    return 1;
}
const char *ScPackageGetFieldValue(ScHandle document, const char *fieldId, ScFieldValueAttr *attr)
{
    auto *p = reinterpret_cast<Package *>(document);
    // "Павлович|4|100,200,400,240" gives the text, flags 4 and the four edges. An unknown field
    // gives an empty text, and missing flags or edges count as 0.
    std::istringstream parts(p->values[fieldId]);
    std::string flags, rect;
    std::getline(parts, p->answer, '|');
    std::getline(parts, flags, '|');
    std::getline(parts, rect);
    if (attr) {
        *attr = {};
        attr->nFlags = uint32_t(std::atoi(flags.c_str()));
        std::sscanf(rect.c_str(), "%d,%d,%d,%d", &attr->rcValue[0], &attr->rcValue[1], &attr->rcValue[2],
                    &attr->rcValue[3]);
    }
    return p->answer.c_str();
}
const char *ScPackageGetInformation(ScHandle package, ScPackageInfo *info)
{
    auto *p = reinterpret_cast<Package *>(package);
    std::strncpy(info->szName, p->folder.c_str(), sizeof info->szName - 1);
    return info->szName;
}
void ScPackageDestroy(ScHandle *package)
{
    delete reinterpret_cast<Package *>(*package);
    *package = 0;
}
int ScTerminate(ScHandle, const void *)
{
    return 1;
}
}
