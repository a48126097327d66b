#include "ServerOperations.h"

#include "ArchiveChecksum.h"
#include "DatabasePath.h"
#include "EFBError.h"
#include "DynSQL.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "StatusList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Where the installed Firebird server keeps its configuration (Debian's package).
const char *const installedServerConf = "/etc/firebird/3.0/firebird.conf";

// The restore's fixed settings: pages filled completely, text stored as
// UNICODE_FSS mended to the storage character set, the page size and cache
// of a newly created database.
constexpr int restorePageBuffers = 4096;
constexpr int restorePageSize = 8192;
const char *const storageCharset = "WIN1251";

bool isLoopback(const QString &host)
{
    return host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
           || host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1");
}

// The last words of a backup and of a restore that went through: the engine
// may end a restore of an archive that breaks off without an error.
const char *const backupEnd = "closing file, committing, and finishing";
const char *const restoreEnd = "finishing, closing, and going home";

void copyOutput(FBService &service, TStatusList &status)
{
    service.readLines([&](const QString &line) { status.ShowToolLine(line); });
}

// Copies the output; raises when the server never reported the end, with
// the tool's own error lines ("gbak: ERROR:...") after our words, so that
// the reason can be told.
void copyOutputUntil(FBService &service, const char *end, const char *failure, TStatusList &status)
{
    bool ended = false;
    QStringList errors;
    service.readLines([&](const QString &line) {
        status.ShowToolLine(line);
        ended = ended || line.contains(QLatin1String(end));
        if (line.contains(QLatin1String("ERROR"), Qt::CaseSensitive))
            errors << line.trimmed();
    });
    if (!ended)
        throw EFBError((QStringList{QString::fromUtf8(failure)} + errors).join(QLatin1Char('\n')));
}

void runWithOutput(const TServiceTarget &target, const FBServiceRequest &request, TStatusList &status)
{
    FBService service(target.service);
    service.start(request);
    copyOutput(service, status);
    status.ShowStatus(QStringLiteral("OK"));
}

void setProperty(const TServiceTarget &target, const FBServiceRequest &request)
{
    FBService service(target.service);
    service.start(request);
    service.waitUntilDone();
}

// A file name beside the database that no file has yet.
QString freshNameBeside(const QString &database)
{
    const int slash = qMax(database.lastIndexOf('/'), database.lastIndexOf('\\'));
    return database.left(slash + 1) + QStringLiteral("restore-%1.gdb").arg(QUuid::createUuid().toString(QUuid::Id128));
}

void restoreInto(const TServiceTarget &target, const QString &archive, const QString &database, quint32 options,
                 TStatusList &status)
{
    FBRestoreOptions restore;
    restore.options = options | isc_spb_res_use_all_space;
    restore.fixFssCharset = QString::fromLatin1(storageCharset);
    restore.pageBuffers = restorePageBuffers;
    restore.pageSize = restorePageSize;
    auto service = std::make_unique<FBService>(target.service);
    try {
        service->start(FBRestoreRequest(archive, database, restore));
    } catch (const EFBError &) {
        // A server that refuses the character-set repair restores without it.
        restore.fixFssCharset.clear();
        service = std::make_unique<FBService>(target.service);
        service->start(FBRestoreRequest(archive, database, restore));
    }
    copyOutputUntil(*service, restoreEnd, "Восстановление не завершено: архив неполон или поврежден.", status);
}

FBConnectParams paramsOn(const TServiceTarget &target, const QString &database)
{
    FBConnectParams params;
    params.path = target.service.host.isEmpty() ? database : target.service.host + ':' + database;
    params.user = target.service.user;
    params.password = target.service.password;
    return params;
}

// Removes what a failed restore left of its new file: on this machine as a
// file, elsewhere through the server.
void discard(const TServiceTarget &target, const QString &database)
{
    if (isLoopback(target.service.host) && (QFile::remove(database) || !QFile::exists(database)))
        return;
    try {
        FBDatabase leftover;
        leftover.attach(paramsOn(target, database));
        leftover.drop();
    } catch (const EFBError &) {
        // Nothing was left, or the server refuses: the database itself is untouched either way.
    }
}

// Replaces a file in one step (both on this machine, in one folder).
bool renameOver(const QString &from, const QString &to, QString &error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Puts the restored file in place of the database. On this machine it is
// renamed over it in one step; a server elsewhere restores the proven
// archive once more over the database, and the copy goes afterwards.
void replaceDatabase(const TServiceTarget &target, const QString &archive, const QString &restored,
                     TStatusList &status)
{
    const QString live = target.databaseName;
    QString error;
    if (isLoopback(target.service.host) && renameOver(restored, live, error))
        return;
    try {
        restoreInto(target, archive, live, isc_spb_res_replace, status);
    } catch (const EFBError &failure) {
        throw std::runtime_error(QStringLiteral("Архив восстановлен в файл %1, но заменить им файл базы данных %2 "
                                                "не удалось: %3")
                                     .arg(restored, live, failure.message())
                                     .toStdString());
    }
    FBDatabase copy;
    copy.attach(paramsOn(target, restored));
    copy.drop();
}

// The other attachments of the database, as OtherAttachments lists them.
// None when it does not open (not there yet, damaged): nobody can be
// working on it then.
std::optional<QStringList> otherAttachments(const TServiceTarget &target)
{
    FBDatabase database;
    try {
        database.attach(paramsOn(target, target.databaseName));
    } catch (const EFBError &) {
        return std::nullopt;
    }
    const QStringList attachments = OtherAttachments(database);
    database.detach();
    return attachments;
}

std::runtime_error attachmentsLeft(const QStringList &attachments)
{
    return std::runtime_error(
        QStringLiteral("Восстановление не выполнено: с базой данных ещё работают другие подключения:\n%1\n"
                       "Их изменения пропали бы. Закройте эти программы и повторите восстановление. "
                       "База данных не изменена.")
            .arg(attachments.join('\n'))
            .toStdString());
}

// Shuts the database down for the swap: the engine refuses while any
// attachment is left, and lets none come until it is online again. A program
// still attached would go on writing into the replaced file, and its rows
// would be lost without a word.
// Whether it went offline; a database that does not open is left as it is.
bool takeOffline(const TServiceTarget &target, TStatusList &status)
{
    const auto others = otherAttachments(target);
    if (!others)
        return false;
    if (!others->isEmpty())
        throw attachmentsLeft(*others);
    status.ShowStatus(QStringLiteral("Отключение базы данных для замены..."));
    try {
        setProperty(target, FBPropertiesRequest(target.databaseName)
                                .byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_single)
                                .number(isc_spb_prp_attachments_shutdown, 0));
    } catch (const EFBError &) {
        // Someone attached between the look and the shutdown.
        if (const auto late = otherAttachments(target); late && !late->isEmpty())
            throw attachmentsLeft(*late);
        throw;
    }
    return true;
}

void bringOnline(const TServiceTarget &target)
{
    setProperty(target, FBPropertiesRequest(target.databaseName)
                            .byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal));
}

void backupInto(const TServiceTarget &target, const QString &archive, TStatusList &status)
{
    FBService service(target.service);
    service.start(FBBackupRequest(target.databaseName, archive, isc_spb_bkp_no_garbage_collect));
    copyOutputUntil(service, backupEnd, "Архивирование не завершено.", status);
}

QString freshArchivePart(const QString &archive)
{
    return archive + QStringLiteral(".%1.part").arg(QUuid::createUuid().toString(QUuid::Id128));
}

// The folder and the file-name pattern of what freshArchivePart and
// freshNameBeside make.
struct TLeftoverPattern
{
    QString folder;
    QRegularExpression name;
};

TLeftoverPattern archivePartPattern(const QString &archive)
{
    const QFileInfo file(archive);
    return {file.absolutePath(), QRegularExpression(QStringLiteral("^%1\\.[0-9a-f]{32}\\.part$")
                                                        .arg(QRegularExpression::escape(file.fileName())))};
}

TLeftoverPattern restoreFilePattern(const QString &database)
{
    return {QFileInfo(database).absolutePath(), QRegularExpression(QStringLiteral("^restore-[0-9a-f]{32}\\.gdb$"))};
}

// True when no process holds the file open as a database: the engine keeps
// a lock on every database file it has open, a restore's new file included.
bool isUnlocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

// Removes what a killed backup or restore left behind: files of the pattern
// that nobody has open.
void removeAbandonedFiles(const TLeftoverPattern &pattern, TStatusList &status)
{
    const QFileInfoList files = QDir(pattern.folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        if (!pattern.name.match(file.fileName()).hasMatch() || !isUnlocked(file.filePath()))
            continue;
        if (QFile::remove(file.filePath()))
            status.ShowStatus(QStringLiteral("Удален файл прерванной операции: %1").arg(file.filePath()));
    }
}

// Held while a backup of this user writes into an archive: a second backup
// into the same archive is told that one runs, and the part files found
// while it is held are all left by killed backups. The lock goes with the
// process, however it ends; its file stays in the user's runtime folder.
class TArchiveLock
{
public:
    explicit TArchiveLock(const QString &archive)
    {
        const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QFileInfo(archive).absoluteFilePath()),
                                                        QCryptographicHash::Sha1)
                                   .toHex();
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                 .filePath(QStringLiteral("gardix-backup-%1.lock").arg(QString::fromLatin1(key)));
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw std::runtime_error(QStringLiteral("Не удалось начать архивирование: %1")
                                         .arg(QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            throw std::runtime_error(
                QStringLiteral("Архивирование в файл %1 уже выполняется. Дождитесь его окончания.")
                    .arg(archive)
                    .toStdString());
        }
    }
    ~TArchiveLock() { ::close(m_fd); }
    TArchiveLock(const TArchiveLock &) = delete;
    TArchiveLock &operator=(const TArchiveLock &) = delete;

private:
    int m_fd = -1;
};

// Makes an empty file that only its owner may read.
void createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("Не удалось создать файл %1: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    ::close(fd);
}

// The first line of what the validation reports when it found damage, and
// its refusal while the database has other attachments.
const char *const validationSummary = "Summary of validation errors";
const char *const validationBusy = "secondary server attachments cannot validate";

// Copies the validation's summary into the status list and adds up its
// error counts ("Number of record level errors : 5"); warnings are not damage.
int validationErrors(const QString &summary, TStatusList &status)
{
    static const QRegularExpression count(QStringLiteral("errors\\s*:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    int errors = 0;
    for (const QString &line : summary.split('\n', Qt::SkipEmptyParts)) {
        status.ShowStatus(line.trimmed());
        if (const auto match = count.match(line); match.hasMatch())
            errors += match.captured(1).toInt();
    }
    return errors;
}

} // namespace

QStringList OtherAttachments(FBDatabase &database)
{
    QStringList attachments;
    RunOneOff(&database,
              QStringLiteral("SELECT TRIM(MON$USER), TRIM(MON$REMOTE_ADDRESS), TRIM(MON$REMOTE_PROCESS), "
                             "MON$REMOTE_PID FROM MON$ATTACHMENTS "
                             "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"),
              {}, [&](FBStatement &s) {
                  QString line = s.asString(0) + QStringLiteral(", ")
                                 + (s.asString(1).isEmpty() ? QStringLiteral("этот компьютер") : s.asString(1));
                  // An engine of a program that names no process leaves it out.
                  if (!s.asString(2).isEmpty())
                      line += QStringLiteral(", программа %1 (процесс %2)").arg(s.asString(2), s.asString(3));
                  attachments << line;
              });
    return attachments;
}

TServiceTarget ServiceTargetOf(FBDatabase &database)
{
    TServiceTarget target;
    const FBConnectParams &params = database.params();
    // The server is the host that the connection reached; the site name the
    // server reports for itself need not resolve from this machine.
    target.service.host = DatabaseHost(params.path);
    target.service.user = params.user;
    target.service.password = params.password;
    target.databaseName = ReadDatabaseId(database).fileName;
    return target;
}

int ValidateStructure(const TServiceTarget &target, TStatusList &status)
{
    status.ShowStatus(QStringLiteral("Проверка структуры базы данных..."));
    FBService service(target.service);
    int errors = 0;
    bool damaged = false;
    try {
        // The full validation of the repair action reads every record and
        // mends nothing: the online validation reads no record's contents.
        service.start(FBRepairRequest(target.databaseName,
                                      isc_spb_rpr_check_db | isc_spb_rpr_validate_db | isc_spb_rpr_full));
        copyOutput(service, status);
    } catch (const EFBError &failure) {
        // The engine ends a validation that found damage with its summary as
        // the service's failure (at its start or in its output); any other
        // failure means it did not run.
        if (failure.message().contains(QLatin1String(validationBusy)))
            throw std::runtime_error(
                QStringLiteral("Проверка структуры не выполнена: с базой данных работают другие подключения "
                               "(программы комплекса или другие). Закройте их и повторите проверку.\n%1")
                    .arg(failure.message())
                    .toStdString());
        if (!failure.message().contains(QLatin1String(validationSummary)))
            throw;
        // The summary comes only with damage, though now and then without
        // the lines that count it.
        damaged = true;
        errors = validationErrors(failure.message(), status);
    }
    if (!damaged)
        status.ShowStatus(QStringLiteral("Проверка структуры: ошибок не найдено."));
    else if (errors > 0)
        status.ShowStatus(QStringLiteral("Проверка структуры: найдены ошибки (%1).").arg(errors));
    else
        status.ShowStatus(QStringLiteral("Проверка структуры: найдены ошибки."));
    status.ShowStatus(QStringLiteral("OK"));
    return damaged ? std::max(errors, 1) : 0;
}

void SweepDatabase(const TServiceTarget &target, TStatusList &status)
{
    status.ShowStatus(QStringLiteral("Сборка мусора в базе данных (sweep)..."));
    runWithOutput(target, FBRepairRequest(target.databaseName, isc_spb_rpr_sweep_db), status);
    status.ShowStatus(QStringLiteral("Файл базы данных при этом не уменьшается: для сжатия выполните "
                                     "'Архивирование'+'Восстановление из архива'."));
}

void SetDatabaseProperties(const TServiceTarget &target, bool forcedWrites, TStatusList &status)
{
    status.ShowStatus(QStringLiteral("Оптимизация параметров базы данных..."));
    setProperty(target, FBPropertiesRequest(target.databaseName)
                            .byte(isc_spb_prp_access_mode, isc_spb_prp_am_readwrite));
    status.ShowStatus(QStringLiteral("SET SWEEP INTERVAL = 0"));
    setProperty(target, FBPropertiesRequest(target.databaseName).number(isc_spb_prp_sweep_interval, 0));
    status.ShowStatus(QStringLiteral("OK"));
    status.ShowStatus(forcedWrites ? QStringLiteral("SET FORCED WRITES = TRUE")
                                   : QStringLiteral("SET FORCED WRITES = FALSE"));
    setProperty(target, FBPropertiesRequest(target.databaseName)
                            .byte(isc_spb_prp_write_mode, forcedWrites ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async));
    status.ShowStatus(QStringLiteral("OK"));
}

void BackupDatabase(const TServiceTarget &target, const QString &archive, TStatusList &status)
{
    // A server elsewhere writes the archive on its own disk, out of our reach
    // for a rename: there the archive is written in place.
    if (!isLoopback(target.service.host)) {
        backupInto(target, archive, status);
        status.ShowStatus(QStringLiteral("OK"));
        return;
    }
    // One part at most beside the archive: this backup's own.
    const TArchiveLock lock(archive);
    removeAbandonedFiles(archivePartPattern(archive), status);
    const QString part = freshArchivePart(archive);
    // The engine of this process writes into the file it finds, so a file
    // made here first keeps the mode: the archive holds the whole database.
    if (target.service.host.isEmpty())
        createPrivateFile(part);
    try {
        backupInto(target, part, status);
        QString error;
        ForgetArchiveChecksum(archive);
        if (!renameOver(part, archive, error))
            throw std::runtime_error(
                QStringLiteral("Не удалось заменить архив %1 новым: %2").arg(archive, error).toStdString());
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    WriteArchiveChecksum(archive, status);
    status.ShowStatus(QStringLiteral("OK"));
}

void RestoreDatabase(const TServiceTarget &target, const QString &archive, TStatusList &status)
{
    // An archive on this machine proves itself first: the engine would
    // restore a damaged one without a word.
    if (isLoopback(target.service.host)) {
        VerifyArchiveChecksum(archive, status);
        removeAbandonedFiles(restoreFilePattern(target.databaseName), status);
    }
    const QString restored = freshNameBeside(target.databaseName);
    bool offline = false;
    try {
        restoreInto(target, archive, restored, isc_spb_res_create, status);
        offline = takeOffline(target, status);
    } catch (...) {
        discard(target, restored);
        throw;
    }
    try {
        replaceDatabase(target, archive, restored, status);
    } catch (...) {
        // The old database stays in place: it goes back to work as it was.
        if (offline) {
            try {
                bringOnline(target);
            } catch (const EFBError &) {
            }
        }
        throw;
    }
    status.ShowStatus(QStringLiteral("OK"));
}

namespace {

void removeLocalArchive(const TServiceTarget &target, const QString &archive)
{
    if (!isLoopback(target.service.host))
        return;
    QFile::remove(archive);
    ForgetArchiveChecksum(archive);
}

} // namespace

QString CopyDatabase(const TServiceTarget &target, TStatusList &status)
{
    const QString copy = freshNameBeside(target.databaseName);
    const QString archive = copy.left(copy.size() - 3) + QStringLiteral("fbk");
    try {
        BackupDatabase(target, archive, status);
        restoreInto(target, archive, copy, isc_spb_res_create, status);
    } catch (...) {
        discard(target, copy);
        removeLocalArchive(target, archive);
        throw;
    }
    removeLocalArchive(target, archive);
    return copy;
}

void DiscardCopy(const TServiceTarget &target, const QString &copy)
{
    discard(target, copy);
}

FBConnectParams ConnectParamsOn(const TServiceTarget &target, const QString &database)
{
    return paramsOn(target, database);
}

const std::array<TConfSetting, 13> &ServerTuning()
{
    // The engine runs in SuperClassic, embedded in every program: each
    // connection has a page cache of its own and each process its own sort
    // space. Three values stay scaled to that, for a cache of 204800 pages
    // (1.6 GB) per connection and 6.25 GB of sort space per process would
    // exhaust the memory of a machine with a few programs open. The
    // SortMem and MaxFileSystemCache names belong to older engines, which
    // read them; this one knows them by no name and leaves them alone.
    static const std::array<TConfSetting, 13> tuning = {{
        {"DefaultDbCachePages", " = 2048"}, // 16 MB of 8 KB pages for every connection
        {"SortMemBlockSize", " = 104857600"},
        {"SortMemUpperLimit", " = 6710886400"},
        {"MaxFileSystemCache", " = 655360000"},
        {"TempBlockSize", " = 1048576"},
        {"TempCacheLimit", " = 67108864"}, // 64 MB of sort space for every process
        {"MaxUnflushedWrites", " = -1"},
        {"MaxUnflushedWriteTime", " = -1"},
        {"ConnectionTimeout", " = 10"},
        {"DeadlockTimeout", " = 5"},
        {"RemoteServicePort", " = 3050"},
        {"RemoteAuxPort", " = 3051"},
        {"LockHashSlots", " = 30011"},
    }};
    return tuning;
}

QStringList TuneFirebirdConf(const QStringList &lines, QStringList *written)
{
    QStringList result = lines;
    for (QString &line : result)
        for (const TConfSetting &setting : ServerTuning()) {
            const QString key = QString::fromLatin1(setting.key);
            // A longer name that begins with the key is another setting.
            const QRegularExpression commented(QStringLiteral("#%1(?![A-Za-z0-9_])").arg(key));
            if (!commented.match(line).hasMatch())
                continue;
            line = key + QString::fromLatin1(setting.value);
            if (written)
                *written << line;
        }
    return result;
}

QString ServerConfigurationPath(const QString &databasePath)
{
    const QString host = DatabaseHost(databasePath);
    if (host.isEmpty())
        return PrepareEmbeddedFirebird() + QStringLiteral("/firebird.conf");
    if (isLoopback(host))
        return QString::fromLatin1(installedServerConf);
    throw std::runtime_error(
        QStringLiteral("Конфигурация SQL-сервера %1 настраивается на компьютере этого сервера.").arg(host).toStdString());
}

void ConfigureServer(const QString &confPath, TStatusList &status)
{
    status.ShowStatus(QStringLiteral("Оптимизация параметров SQL-Сервера..."));
    status.ShowStatus(QStringLiteral("Чтение файла %1...").arg(confPath));
    QFile file(confPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(confPath, file.errorString()).toStdString());
    const QByteArray original = file.readAll();
    file.close();
    QStringList lines = QString::fromUtf8(original).split('\n');
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak)
        lines.removeLast();
    const auto save = [](const QString &path, const QByteArray &content) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
            throw std::runtime_error(
                QStringLiteral("Не удалось записать файл %1: %2").arg(path, out.errorString()).toStdString());
    };
    QStringList written;
    const QStringList tuned = TuneFirebirdConf(lines, &written);
    // The embedded engine's file names only its server mode, a tuned one
    // no setting left to set: the operator is told, and the file stays.
    if (written.isEmpty()) {
        status.ShowStatus(QStringLiteral("В файле %1 нет параметров для настройки: настраивать нечего, файл не изменён.")
                              .arg(confPath));
        return;
    }
    save(confPath + QStringLiteral(".bak"), original);
    for (const QString &line : std::as_const(written))
        status.ShowStatus(line);
    status.ShowStatus(QStringLiteral("Запись файла %1...").arg(confPath));
    save(confPath, (tuned.join('\n') + (endsWithBreak ? QStringLiteral("\n") : QString())).toUtf8());
    status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    status.ShowStatus(QStringLiteral("Настроено параметров: %1; прежний файл сохранён как %2.bak.")
                          .arg(written.size())
                          .arg(confPath));
}
