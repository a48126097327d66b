/*
 * Loads two report libraries, binds their exports to function pointers and runs reports through
 * them. A report call goes through a runner that checks its pointer, stores what the report is
 * about in members, raises the busy count and calls the library. While that call runs, the library
 * asks for data through callBack, which passes the request to answer(), and the members set by the
 * runner decide who replies. That state must therefore be in place before the library is entered.
 * Texts cross the boundary as Windows-1251 bytes.
 */
#include "TFRT.h"

#include "AppState.h"
#include "DMTables.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Hosting.h"
#include "TDBGridEh.h"
#include "Win1251.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMainWindow>
#include <QScopedValueRollback>

const char *const TFRT::LodrinFile = "libLodrin.so";
const char *const TFRT::ZentorFile = "libZentor.so";

namespace {

TFRT *instance = nullptr;
QString instanceFolder;
// Neither this object nor the selection below is owned here: both are plain pointers that stay in
// use until another value, or null, is set.
TWorkTimeAccounting *workTimeAccounting = nullptr;
TReportSelection *programSelection = nullptr;

// lpData is the TFRT pointer the runners pass as their last argument, so it has to outlive the
// library call. The letter is the low byte of lParam: 0x0146 gives 0x46, the request "F". Standard
// exceptions end here, because they must not unwind through the library's frames; the library then
// gets 0.
intptr_t callBack(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
{
    auto *tools = reinterpret_cast<TFRT *>(lpData);
    try {
        return tools->answer(static_cast<char>(lParam & 0xFF), lpInfo);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Report tools:" << error.what();
        return 0;
    }
}

// The window that owns a library's window: the active form of a hosted
// program, else the main window when one shows.
QWidget *ownerWindow()
{
    if (IsHosted())
        return QApplication::activeWindow();
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QMainWindow *>(widget))
            return widget;
    // This can be null, when no window of the program is active.
    return QApplication::activeWindow();
}

void *programIcon()
{
    // Static because the library receives its address, which has to stay valid after the return.
    // Assigning on each call picks up a changed window icon while the address stays the same.
    static QIcon icon;
    icon = QApplication::windowIcon();
    return &icon;
}

// Loads one library by absolute path; the text says why it is not there.
QString load(QLibrary &library, const QString &folder, const char *file)
{
    // An empty result means success. The library's file name is set only once the file is known to
    // exist.
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(file));
    if (!QFileInfo::exists(path))
        return QStringLiteral("Не найдена библиотека %1").arg(path);
    library.setFileName(path);
    if (!library.load())
        return QStringLiteral("Не удалось загрузить библиотеку %1: %2").arg(path, library.errorString());
    return QString();
}

template<typename Function> Function bind(QLibrary &library, const char *name)
{
    // The isLoaded() test matters because QLibrary::resolve() would itself try to load the
    // library. Null stands for both a library that is not loaded and a missing export, and callers
    // test just for that.
    return library.isLoaded() ? reinterpret_cast<Function>(library.resolve(name)) : nullptr;
}

// Holds the tools busy and the dataset on its row, controls off, for one grid report.
class GridReportScope
{
public:
    GridReportScope(int &tag, DataSet *dataSet) : m_tag(tag), m_dataSet(dataSet)
    {
        ++m_tag;
        m_position = GetPositionBookmark(dataSet);
        dataSet->disableControls();
    }
    ~GridReportScope()
    {
        // The row is restored while controls are still disabled, so attached controls do not
        // follow the jump back from wherever the report's "F" and "N" requests left the dataset.
        GotoPositionBookmark(m_dataSet, m_position);
        m_dataSet->enableControls();
        --m_tag;
    }

private:
    int &m_tag;
    DataSet *m_dataSet;
    PositionBookmark m_position;
};

} // namespace

TFRT::TFRT(QObject *parent, const QString &libraryFolder) : QObject(parent)
{
    setObjectName(QStringLiteral("FRT"));
    loadLibraries(libraryFolder.isEmpty() ? QCoreApplication::applicationDirPath() : libraryFolder);
}

TFRT::~TFRT()
{
    // Has to come before the unloading: m_close points into the library's code.
    CloseReport();
    m_lodrin.unload();
    m_zentor.unload();
    // A TFRT constructed directly is not the shared instance, so its end must not clear the
    // pointer. When the shared one goes, the next Instance() call builds a new one.
    if (instance == this)
        instance = nullptr;
}

void TFRT::loadLibraries(const QString &folder)
{
    m_reportProblem = load(m_lodrin, folder, LodrinFile);
    m_show = bind<TLodrinReport>(m_lodrin, "ShowReport");
    m_print = bind<TLodrinReport>(m_lodrin, "PrintReport");
    m_design = bind<TLodrinReport>(m_lodrin, "DesignReport");
    m_close = bind<TLodrinClose>(m_lodrin, "CloseReport");
    m_name = bind<TLodrinText>(m_lodrin, "GetReportName");
    m_hint = bind<TLodrinText>(m_lodrin, "GetReportHint");
    m_picture = bind<TLodrinText>(m_lodrin, "GetReportPicture");
    m_maket = bind<TLodrinMode>(m_lodrin, "ShowMaket");
    m_workTab = bind<TLodrinMode>(m_lodrin, "ShowWorkTab");
    m_workVed = bind<TLodrinMode>(m_lodrin, "ShowWorkVed");
    // Checked only after a successful load, so the loading error is not overwritten. The other
    // exports get no message: their pointers stay null and only their own methods stop working.
    if (m_reportProblem.isEmpty() && !m_show)
        m_reportProblem = QStringLiteral("Библиотека %1 не содержит функции ShowReport").arg(m_lodrin.fileName());

    m_exportProblem = load(m_zentor, folder, ZentorFile);
    m_export = bind<TLodrinReport>(m_zentor, "ExportReport");
    if (m_exportProblem.isEmpty() && !m_export)
        m_exportProblem = QStringLiteral("Библиотека %1 не содержит функции ExportReport").arg(m_zentor.fileName());
}

TFRT *TFRT::Instance()
{
    // The folder is read only here, so SetInstanceFolder() has no effect on an instance that
    // already exists.
    if (!instance)
        instance = new TFRT(QCoreApplication::instance(), instanceFolder);
    return instance;
}

void TFRT::SetInstanceFolder(const QString &folder)
{
    instanceFolder = folder;
}

void TFRT::SetWorkTimeAccounting(TWorkTimeAccounting *workTime)
{
    workTimeAccounting = workTime;
}

void TFRT::SetReportSelection(TReportSelection *selection)
{
    programSelection = selection;
}

TReportSelection *TFRT::reportSelection()
{
    return programSelection;
}

TWorkTimeAccounting *TFRT::workTime()
{
    return workTimeAccounting;
}

bool TFRT::Exists()
{
    return instance != nullptr;
}

void TFRT::FreeIfIdle()
{
    // The count is above 0 while a runner is inside a library; deleting then would unload code
    // that is still executing. Pointers kept from Instance() dangle after this.
    if (instance && instance->tag() == 0)
        delete instance;
}

bool TFRT::ShowReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                      const QList<TColumnEh *> *columnList)
{
    return runGridReport(m_show, rKey, grid, title, statusBar, columnList, QString());
}

bool TFRT::PrintReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                       const QList<TColumnEh *> *columnList)
{
    return runGridReport(m_print, rKey, grid, title, statusBar, columnList, QString());
}

bool TFRT::ExportReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                        const QList<TColumnEh *> *columnList, const QString &fileName)
{
    return runGridReport(m_export, rKey, grid, title, statusBar, columnList, fileName);
}

bool TFRT::runGridReport(TLodrinReport report, const QString &rKey, TDBGridEh *grid, const QString &title,
                         QWidget *statusBar, const QList<TColumnEh *> *columnList, const QString &fileName)
{
    if (!report || !grid || !grid->dataSource())
        return false;
    m_grid = grid;
    m_dataSet = grid->dataSource();
    m_statusBar = statusBar;
    m_columnList = columnList;
    // Only the export leaves pictures out; reportedColumn() reads this flag to decide whether a
    // blob column takes part.
    m_withPictures = report != m_export;
    int32_t result = 0;
    {
        // The inner block ends the scope, and so restores the row, before the members are cleared.
        // The byte arrays live in it too, since the library gets bare pointers to them.
        GridReportScope scope(m_tag, m_dataSet);
        const QByteArray key = toWin1251(rKey), caption = toWin1251(title), file = toWin1251(fileName);
        result = report(ownerWindow(), programIcon(), key.constData(), caption.constData(),
                        fileName.isEmpty() ? nullptr : file.constData(), callBack, reinterpret_cast<intptr_t>(this));
    }
    m_grid = nullptr;
    // A dataset left here would make database() prefer its connection to m_database in a later
    // template report. With m_grid null, requests that need a grid get the default answer.
    m_dataSet = nullptr;
    m_columnList = nullptr;
    return result != 0;
}

bool TFRT::runTemplateReport(TLodrinReport report, const QString &rKey, const QString &title,
                             const QString &fileName, QWidget *statusBar)
{
    if (!report)
        return false;
    m_statusBar = statusBar;
    // Puts the old count back on every way out: 0 becomes 1 and then 0 again, or 1 becomes 2 and
    // then 1 inside another call.
    const QScopedValueRollback busy(m_tag, m_tag + 1);
    const QByteArray key = toWin1251(rKey), caption = toWin1251(title), file = toWin1251(fileName);
    // An empty name goes as null, because constData() of an empty array is a valid pointer to an
    // empty string.
    return report(ownerWindow(), programIcon(), key.constData(), caption.constData(),
                  fileName.isEmpty() ? nullptr : file.constData(), callBack, reinterpret_cast<intptr_t>(this)) != 0;
}

void TFRT::CloseReport()
{
    if (m_close)
        m_close();
}

bool TFRT::ShowLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar)
{
    return runTemplateReport(m_show, rKey, title, fileName, statusBar);
}

bool TFRT::PrintLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar)
{
    return runTemplateReport(m_print, rKey, title, fileName, statusBar);
}

bool TFRT::DesignLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar)
{
    return runTemplateReport(m_design, rKey, title, fileName, statusBar);
}

QString TFRT::askText(TLodrinText text, const QString &rKey, const QString &title, const QString &fileName)
{
    if (!text)
        return title;
    const QByteArray key = toWin1251(rKey), caption = toWin1251(title), file = toWin1251(fileName);
    const char *answer = text(key.constData(), caption.constData(), file.constData());
    // The bytes are copied into a QString at once, so the library's buffer is not needed
    // afterwards. A null answer gives an empty string, not the title.
    return answer ? fromWin1251(QByteArray(answer)) : QString();
}

QString TFRT::GetLodrinName(const QString &rKey, const QString &title, const QString &fileName)
{
    return askText(m_name, rKey, title, fileName);
}

QString TFRT::GetLodrinHint(const QString &rKey, const QString &title, const QString &fileName)
{
    return askText(m_hint, rKey, title, fileName);
}

QString TFRT::GetLodrinPicture(const QString &rKey, const QString &title, const QString &fileName)
{
    return askText(m_picture, rKey, title, fileName);
}

bool TFRT::PreviewMaket(const QString &rKey, const QString &title, bool isData, bool isPrint)
{
    if (!m_maket || !m_tables)
        return false;
    DataSet *objects = m_tables->TableMaketObjects;
    // answer() tests this flag before the work-time and grid routes, so requests go to
    // maketAnswer() until the rollback.
    const QScopedValueRollback inMaket(m_inMaket, true);
    const QScopedValueRollback fromDB(m_isFromDB, isData);
    const QScopedValueRollback busy(m_tag, m_tag + 1);
    // Clears the object and look left by an earlier preview, so the new one does not start from
    // them.
    m_maketObject = {};
    m_maketLook = TDataRec{};
    const PositionBookmark position = GetPositionBookmark(objects);
    objects->disableControls();
    const QByteArray key = toWin1251(rKey), caption = toWin1251(title);
    const int32_t result = m_maket(ownerWindow(), programIcon(), key.constData(), caption.constData(), isPrint ? 1 : 0, callBack,
                                   reinterpret_cast<intptr_t>(this));
    GotoPositionBookmark(objects, position);
    objects->enableControls();
    return result != 0;
}

bool TFRT::PreviewWorkTab(const QString &rKey, const QString &title, int mode)
{
    return runWorkTime(m_workTab, rKey, title, mode);
}

bool TFRT::PreviewWorkVed(const QString &rKey, const QString &title, int mode)
{
    return runWorkTime(m_workVed, rKey, title, mode);
}

bool TFRT::runWorkTime(TLodrinMode report, const QString &rKey, const QString &title, int mode)
{
    if (!report || !workTime())
        return false;
    const QScopedValueRollback inWorkTime(m_inWorkTime, true);
    const QScopedValueRollback busy(m_tag, m_tag + 1);
    // Card and graph start at 0, so planned times do not use the choice of a previous sheet.
    m_curPCard = m_curPGraph = 0;
    const QByteArray key = toWin1251(rKey), caption = toWin1251(title);
    const int32_t result = report(ownerWindow(), programIcon(), key.constData(), caption.constData(), mode, callBack,
                                  reinterpret_cast<intptr_t>(this));
    // The packet is dropped only after the library returns, as it may still be reading it during
    // the call.
    m_packet.clear();
    return result != 0;
}
