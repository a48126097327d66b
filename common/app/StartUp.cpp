/*
 * Fills the global state a program needs before its first form and looks up journal row colours.
 * InitApplicationFirstPass sets the root key first, because findProgram builds the program's key
 * from it, and resets the event tables last; GetJournalRowColor then reads those tables.
 */
#include "StartUp.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPlaces.h"
#include "QtTexts.h"
#include "Restart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Walks the application table until a name comes back empty. Without a match the index, title and
// key stay as they were, while the reports folder is set in either case.
void findProgram()
{
    const QString internal = GetAppInternalName(QCoreApplication::applicationFilePath());
    ReportsFolder = QCoreApplication::applicationDirPath() + '/' + internal + QStringLiteral(".rep/");
    for (int i = 0;; ++i) {
        const QString display = GetAppName(CommonLibID(), i, 0);
        if (display.isEmpty())
            return;
        if (GetAppName(CommonLibID(), i, 1) == internal) {
            AppIndex = i;
            AppTitle = display;
            AppRegKey = RootRegKey + internal;
            return;
        }
    }
}

void clearEventTables()
{
    const int events = GetNEventsW();
    EventTables = TEventTables();
    EventTables.colors.resize(events);
    EventTables.names.resize(events);
    EventTables.priorities.resize(events);
    EventTables.viewTimes.resize(events);
    EventTables.checkTimes.resize(events);
    EventTables.sounds.resize(events);
    EventTables.commentColors.resize(GetNCommentsW());
    // Portable-reader comment types stand out in every journal.
    const struct { int type; QRgb bgr; } presets[] = {
        {192, 0x8080FF}, {193, 0x80C080}, {194, 0xE0E0C0}, {195, 0xC0C0C0}};
    // The presets hold blue in the high byte: 0x8080FF gives red 255, green 128 and blue 128.
    for (const auto &preset : presets)
        if (preset.type < EventTables.commentColors.size())
            EventTables.commentColors[preset.type] =
                QColor(preset.bgr & 0xFF, (preset.bgr >> 8) & 0xFF, (preset.bgr >> 16) & 0xFF);
}

} // namespace

bool ApplyStyleFile(const QString &styleFile)
{
    if (GetStyleName(CommonLibID(), styleFile).isEmpty())
        return false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    // A style file being rewritten by the installer may be busy for a moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QFile file(styleFile);
        if (file.open(QIODevice::ReadOnly)) {
            app->setStyleSheet(QString::fromUtf8(file.readAll()));
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

void InitApplicationFirstPass()
{
    // Waiting comes first, so the start moment lies after the predecessor's end or the wait's time
    // limit.
    AwaitPredecessor();
    AppStartMoment = QDateTime::currentDateTime();
    RootRegKey = GetRKeyMainW();
    AppRegKey = RootRegKey;
    RestartLogin = TLoginHandOver();
    CurrentUserRights.clear();
    LoadQtTexts();
    // An exception skips the remaining steps of this block, but clearEventTables below still runs.
    try {
        CacheFolder = GetAppFolder(GetAliasNameW(), QStringLiteral("Cache"));
        findProgram();
        ApplyStyleFile(GetAppFolder(GetAliasNameW()) + QStringLiteral("GardixStyle.vsf"));
    } catch (...) {
    }
    clearEventTables();
}

QColor GetJournalRowColor(int event, int commentType)
{
    const TEventTables &tables = EventTables;
    QColor colour = event >= 0 && event < tables.colors.size() ? tables.colors[event] : QColor();
    // Only the low 12 bits count: 0x10C0 gives 192. A black or invalid comment colour counts as
    // unset and leaves the event's colour.
    const int low = commentType & 0x0FFF;
    if (low < tables.commentColors.size() && tables.commentColors[low].isValid() && tables.commentColors[low] != Qt::black)
        colour = tables.commentColors[low];
    return colour;
}
