/*
 * Turns a database engine failure into a sentence for the operator in two steps: the failure is
 * first sorted into a TEngineFault, then the fault is looked up in a fixed set of words. Tool
 * output is sorted by matching its English text against an ordered table; a failed open is sorted
 * by status codes, and only an I/O error falls back on the system's error number or the same text
 * table. A lock folder failure goes round the sorting, because its words carry the folder's name.
 * A failure that fits nothing gives an empty string, which callers must expect.
 */
#include "EngineTexts.h"

#include <QRegularExpression>

#include <ibase.h>

#include <array>
#include <cerrno>
#include <initializer_list>

namespace {

// What went wrong, as the operator must hear it.
enum class TEngineFault {
    DiskFull,
    NoAccess,
    ReadOnly,
    LoginRefused,
    FileExists,
    BrokenBackup,
    DatabaseBusy,
    DatabaseShut,
    FileNotFound,
    CannotOpen,
    ServerUnreachable,
    WrongVersion,
    NotADatabase,
};

QString wordsOf(TEngineFault fault)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // fault left without words.
    switch (fault) {
    case TEngineFault::DiskFull:
        return QStringLiteral("На диске не хватает места. Освободите место на диске (или укажите файл на другом "
                              "диске) и повторите операцию.");
    case TEngineFault::NoAccess:
        return QStringLiteral("Нет доступа к файлу или папке: у сервера базы данных нет прав на запись или чтение. "
                              "Укажите другую папку или дайте серверу права на эту.");
    case TEngineFault::ReadOnly:
        return QStringLiteral("В базу данных нельзя записывать: её файл или диск доступен только для чтения. "
                              "Перенесите базу данных на диск, открытый для записи, или дайте серверу базы данных "
                              "право на запись в файл.");
    case TEngineFault::LoginRefused:
        return QStringLiteral("Сервер базы данных не принял имя пользователя и пароль.");
    case TEngineFault::FileExists:
        return QStringLiteral("Такой файл уже есть. Укажите другое имя файла или удалите имеющийся.");
    case TEngineFault::BrokenBackup:
        return QStringLiteral("Архив поврежден или неполон: восстановить из него базу данных нельзя. "
                              "Укажите другой архив.");
    case TEngineFault::DatabaseBusy:
        return QStringLiteral("База данных занята: с ней работают другие программы или она закрыта для работы. "
                              "Закройте программы комплекса и повторите операцию.");
    case TEngineFault::DatabaseShut:
        return QStringLiteral("База данных закрыта для работы: её остановили для обслуживания. Дождитесь конца "
                              "обслуживания и повторите попытку.");
    case TEngineFault::FileNotFound:
        return QStringLiteral("Файл не найден. Проверьте путь к файлу.");
    case TEngineFault::CannotOpen:
        return QStringLiteral("Файл базы данных не удаётся открыть. Проверьте путь к файлу, диск и права на файл.");
    case TEngineFault::ServerUnreachable:
        return QStringLiteral("Сервер базы данных не отвечает: компьютер с сервером недоступен по сети или сервер "
                              "не запущен. Проверьте сеть, имя компьютера и сервер и повторите попытку.");
    case TEngineFault::WrongVersion:
        return QStringLiteral("База данных другой версии: этот сервер базы данных её не открывает. Откройте её "
                              "сервером её версии или перенесите её через архив.");
    case TEngineFault::NotADatabase:
        return QStringLiteral("Файл не является базой данных или поврежден. Проверьте путь к базе данных.");
    }
    return {};
}

struct TEngineText
{
    // Alternatives of a regular expression, found anywhere in the text; kept in Latin-1 because
    // textFault converts them with fromLatin1.
    const char *pattern; // over the engine's text, ignoring case
    TEngineFault fault;
};

// The first row that matches wins: a missing file that the engine reports
// with the reason "Permission denied" is a matter of access.
constexpr std::array<TEngineText, 7> engineTexts = {{
    {"free disk space exhausted|no space left on device|disk full|insufficient disk space", TEngineFault::DiskFull},
    {"permission denied|no permission|access denied|read-only file system", TEngineFault::NoAccess},
    {"user name and password are not defined|login failed|authentication failed", TEngineFault::LoginRefused},
    {"already exists", TEngineFault::FileExists},
    {"expected .*(attribute|record|encountered)|unexpected end of file|wrong length record|(do not|don.t) recognize|"
     "bad attribute|invalid (backup|format)|backup file .*corrupt|not a valid backup|unexpected i/o error while reading|"
     "decompress",
     TEngineFault::BrokenBackup},
    {"lock time-out|lock conflict|deadlock|in use|shutdown|is locked", TEngineFault::DatabaseBusy},
    {"no such file or directory|cannot open backup file", TEngineFault::FileNotFound},
}};

// Tries the rows from the top and stops at the first hit. The table is coarser than the status
// codes: a text with "shutdown" gives DatabaseBusy, whose words also cover a closed database,
// while openFault can tell DatabaseShut apart by its code.
std::optional<TEngineFault> textFault(const QString &engineText)
{
    for (const TEngineText &row : engineTexts) {
        const QRegularExpression pattern(QString::fromLatin1(row.pattern), QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(engineText).hasMatch())
            return row.fault;
    }
    return std::nullopt;
}

// True when at least one of the codes is present, as the main code or further along the status
// list. Both places are searched because the telling code may follow a more general one.
bool hasCode(const TExceptionInfo &info, std::initializer_list<ISC_STATUS> codes)
{
    for (const ISC_STATUS code : codes)
        if (info.ibErrorCode == code || info.statusCodes.contains(long(code)))
            return true;
    return false;
}

// A file the engine could not open or read: why, by the system's error.
TEngineFault fileFault(int osError)
{
    switch (osError) {
    case ENOENT:
    // Part of the path is a file where a folder is needed, so for the operator the path is wrong
    // just as with ENOENT.
    case ENOTDIR:
        return TEngineFault::FileNotFound;
    case EACCES:
    case EPERM:
    // A read-only file system counts as missing access, as it does in the text table; the ReadOnly
    // fault comes only from IsReadOnlyDatabase.
    case EROFS:
        return TEngineFault::NoAccess;
    case EAGAIN:
    case EBUSY:
        return TEngineFault::DatabaseBusy; // locked by another engine
    // Other error numbers still mean that the file did not open, so the general advice on path,
    // disk and rights applies.
    default:
        return TEngineFault::CannotOpen;
    }
}

std::optional<TEngineFault> openFault(const TExceptionInfo &info)
{
    // The order matters: a refused login and an unreachable server come
    // before anything the file could say.
    if (hasCode(info, {isc_login, isc_login_same_as_role_name}))
        return TEngineFault::LoginRefused;
    // Decided by the codes alone: an error number that comes with a failed connection is about the
    // network, and fileFault would take it for the file's.
    if (hasCode(info, {isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_unavailable,
                       isc_net_init_error}))
        return TEngineFault::ServerUnreachable;
    // Asked before the I/O branch, so that a database recognised as read-only gets the advice on
    // write access instead of words chosen by the error number.
    if (IsReadOnlyDatabase(info))
        return TEngineFault::ReadOnly;
    if (hasCode(info, {isc_shutdown, isc_shutinprog, isc_att_shutdown}))
        return TEngineFault::DatabaseShut;
    if (hasCode(info, {isc_wrong_ods}))
        return TEngineFault::WrongVersion;
    if (hasCode(info, {isc_bad_db_format}))
        return TEngineFault::NotADatabase;
    // A server sends the system's reason as text only.
    if (hasCode(info, {isc_io_error}))
        return info.osError != 0 ? fileFault(info.osError) : textFault(info.message).value_or(TEngineFault::CannotOpen);
    // Reached only when no I/O code is present; a file locked by another engine that comes as an
    // I/O error with EAGAIN has already become DatabaseBusy through fileFault.
    if (hasCode(info, {isc_lock_timeout, isc_lock_conflict, isc_deadlock}))
        return TEngineFault::DatabaseBusy;
    return std::nullopt;
}

} // namespace

QString TranslateEngineText(const QString &engineText)
{
    const std::optional<TEngineFault> fault = textFault(engineText);
    return fault ? wordsOf(*fault) : QString();
}

namespace {

// The embedded engine keeps its locks in a folder shared by every program on
// the machine (its group's): a user outside the group cannot open a thing.
// The engine's text names the folder.
QString lockFolderWords(const TExceptionInfo &info)
{
    static const QRegularExpression folder(QStringLiteral("directory\\s+(\\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The word after "directory" is the folder: "directory /tmp/firebird" gives "/tmp/firebird".
    // Without a match captured(1) is empty, and the sentence is then built without a name or a
    // stray blank.
    const QString name = folder.match(info.message).captured(1);
    return QStringLiteral("Нет доступа к папке блокировок ядра базы данных%1: у пользователя нет права записи в "
                          "неё. Добавьте пользователя в группу, которой принадлежит папка (обычно firebird), "
                          "или дайте ему право записи в неё.")
        .arg(name.isEmpty() ? QString() : QStringLiteral(" %1").arg(name));
}

} // namespace

QString TranslateOpenError(const TExceptionInfo &info)
{
    // Tested before openFault, whose general words could name neither the folder nor the group
    // that the user has to join.
    if (hasCode(info, {isc_lock_dir_access}))
        return lockFolderWords(info);
    const std::optional<TEngineFault> fault = openFault(info);
    return fault ? wordsOf(*fault) : QString();
}
