// The engine's English failures in our words: the texts of its tools, and
// the failures to open a database as the real engine (embedded and the
// server of the test environment) reports them.
#include "EngineTexts.h"

#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBService.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(EngineTexts, TheFailuresAnOperatorMeetsAreToldInOurWords)
{
    // Several of these messages share the opening "I/O error during", so the cause must be found
    // in the later lines: "No space left on device", "Permission denied" and "No such file or
    // directory" each lead to different words.
    const struct
    {
        const char *engine;
        const char *begins; // empty: none of ours
    } cases[] = {
        {"gbak: ERROR:free disk space exhausted", "На диске не хватает места."},
        {"I/O error during \"write\" operation for file \"/srv/a.fbk\"\n-Error while trying to write to file\n"
         "-No space left on device", "На диске не хватает места."},
        {"I/O error during \"open O_CREAT\" operation for file \"/srv/a.gdb\"\n-Error while trying to create file\n"
         "-Permission denied", "Нет доступа к файлу или папке"},
        {"database /srv/a.gdb already exists.  To replace it, use the -REP switch", "Такой файл уже есть."},
        {"gbak: ERROR:expected backup description record", "Архив поврежден или неполон"},
        {"gbak: ERROR:unexpected end of file on backup file", "Архив поврежден или неполон"},
        {"lock time-out on wait transaction\n-object /srv/a.gdb is in use", "База данных занята"},
        {"database /srv/a.gdb shutdown", "База данных занята"},
        {"I/O error during \"open\" operation for file \"/srv/a.fbk\"\n-No such file or directory",
         "Файл не найден."},
        {"Your user name and password are not defined. Ask your database administrator to set up a Firebird login.",
         "Сервер базы данных не принял"},
        {"arithmetic exception, numeric overflow, or string truncation", ""},
    };
    for (const auto &c : cases) {
        const QString words = TranslateEngineText(QString::fromUtf8(c.engine));
        // An empty expectation turns the check around: the translator must return nothing, so that
        // the caller can tell an unknown failure from a translated one.
        if (*c.begins)
            EXPECT_TRUE(words.startsWith(QString::fromUtf8(c.begins))) << c.engine << " -> " << words.toStdString();
        else
            EXPECT_TRUE(words.isEmpty()) << c.engine << " -> " << words.toStdString();
    }
}

// An I/O error says why only through the system's error number; the codes
// after the first decide as much as the first.
TEST(EngineTexts, AnOpenErrorIsToldByItsCodes)
{
    // The same pair of codes gives three answers: ENOENT means the file was not found, EACCES that
    // access is denied, and 0 only that the file cannot be opened. EAGAIN on an access error means
    // that the database is in use.
    const struct
    {
        QList<long> codes;
        int osError;
        const char *begins; // empty: none of ours
    } cases[] = {
        {{isc_io_error, isc_io_open_err}, ENOENT, "Файл не найден."},
        {{isc_io_error, isc_io_open_err}, EACCES, "Нет доступа к файлу или папке"},
        {{isc_io_error, isc_io_access_err}, EAGAIN, "База данных занята"},
        {{isc_io_error, isc_io_read_err}, EIO, "Файл базы данных не удаётся открыть."},
        {{isc_io_error, isc_io_open_err}, 0, "Файл базы данных не удаётся открыть."},
        {{isc_login}, 0, "Сервер базы данных не принял"},
        {{isc_network_error, isc_net_connect_err}, ECONNREFUSED, "Сервер базы данных не отвечает"},
        {{isc_network_error, isc_net_lookup_err}, 0, "Сервер базы данных не отвечает"},
        {{isc_shutdown}, 0, "База данных закрыта для работы"},
        {{isc_wrong_ods}, 0, "База данных другой версии"},
        {{isc_bad_db_format}, 0, "Файл не является базой данных"},
        {{isc_lock_timeout}, 0, "База данных занята"},
        {{isc_arith_except}, 0, ""},
    };
    for (const auto &c : cases) {
        TExceptionInfo info;
        // The first code is stored both on its own and at the head of the list, the same form in
        // which wordsOpening passes on a real error.
        info.ibErrorCode = c.codes.first();
        info.statusCodes = c.codes;
        info.osError = c.osError;
        const QString words = TranslateOpenError(info);
        if (*c.begins)
            EXPECT_TRUE(words.startsWith(QString::fromUtf8(c.begins))) << c.codes.last() << " -> " << words.toStdString();
        else
            EXPECT_TRUE(words.isEmpty()) << c.codes.last() << " -> " << words.toStdString();
    }
}

// The embedded engine's lock folder out of the user's reach: the folder is named.
TEST(EngineTexts, ALockFolderOutOfReachIsNamed)
{
    TExceptionInfo info;
    info.ibErrorCode = isc_lock_dir_access;
    info.statusCodes = {isc_lock_dir_access};
    // The folder appears only in the message, so the translation has to take it from there; the
    // codes do not carry it.
    info.message = QStringLiteral("Can not access lock files directory /tmp/firebird/");
    const QString words = TranslateOpenError(info);
    EXPECT_TRUE(words.startsWith(QStringLiteral("Нет доступа к папке блокировок ядра базы данных /tmp/firebird/:")))
        << words.toStdString();
}

// What opening the path gives as the operator's words ("" when it opened).
std::string wordsOpening(const FBConnectParams &params)
{
    // The embedded engine has to be prepared before the first attachment in the process, and each
    // test may be the first to run.
    PrepareEmbeddedFirebird();
    FBDatabase db;
    try {
        db.attach(params);
    } catch (const EFBError &error) {
        // The members are filled by position, so this order must follow the declaration of
        // TExceptionInfo.
        TExceptionInfo info{QStringLiteral("EFBError"), error.message(), int(error.sqlCode()), error.ibErrorCode(),
                            error.statusCodes(), error.osError()};
        const QString words = TranslateOpenError(info);
        // An untranslated failure returns the engine's own message in brackets. It cannot match an
        // expected beginning, and the failed assertion then shows what the engine really said.
        return words.isEmpty() ? "(none for: " + error.message().toStdString() + ")" : words.toStdString();
    }
    db.detach();
    return "";
}

FBConnectParams embedded(const QString &path)
{
    return {path, QStringLiteral("SYSDBA"), {}, {}, QStringLiteral("UTF8")};
}

TEST(EngineTexts, TheEmbeddedEnginesOpenFailuresAreOurs)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.gdb"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // The file exists and can be read but holds no database header, so opening it must fail on its
    // content and not on a missing file.
    notes.write(QByteArray(16384, 'x'));
    notes.close();
    TestDatabase shut{TestDatabase::Empty};
    // The test's own attachment is closed first, because the full shutdown below would otherwise
    // have to break it off.
    shut.db().detach();
    FBService service({{}, QStringLiteral("SYSDBA"), {}});
    // Full shutdown admits no attachment at all, not even from SYSDBA, which is the user that the
    // later opening logs in as. The timeout of 0 forces the shutdown without waiting for others to
    // leave.
    service.start(FBPropertiesRequest(shut.path())
                      .byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full)
                      .number(isc_spb_prp_force_shutdown, 0));
    // Starting a service only launches the task. Without this wait the opening below could still
    // find the database online.
    service.waitUntilDone();
    EXPECT_THAT(wordsOpening(embedded(dir.filePath(QStringLiteral("missing.gdb")))),
                ::testing::StartsWith("Файл не найден."));
    // A missing folder on the way to the file gets the same words as a missing file.
    EXPECT_THAT(wordsOpening(embedded(dir.filePath(QStringLiteral("no/such/folder.gdb")))),
                ::testing::StartsWith("Файл не найден."));
    EXPECT_THAT(wordsOpening(embedded(text)), ::testing::StartsWith("Файл не является базой данных"));
    EXPECT_THAT(wordsOpening(embedded(shut.path())), ::testing::StartsWith("База данных закрыта для работы"));
    TestDatabase readOnly{TestDatabase::Empty};
    readOnly.db().detach();
    // Write permission is taken away only after the detach, so the database is complete on disk
    // and the new attachment is the one that meets the restriction.
    ASSERT_TRUE(QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_THAT(wordsOpening(embedded(readOnly.path())), ::testing::StartsWith("В базу данных нельзя записывать"));
}

TEST(EngineTexts, TheServersOpenFailuresAreOurs)
{
    const QString host = qEnvironmentVariable("GARDIX_TEST_SERVER");
    if (host.isEmpty())
        GTEST_SKIP() << "no Firebird server for tests (GARDIX_TEST_SERVER)";
    FBConnectParams params = TestDatabase::serverParams(QStringLiteral("engine-texts"));
    // No database has been created under this name, so a correct login gets as far as looking for
    // the file.
    EXPECT_THAT(wordsOpening(params), ::testing::StartsWith("Файл не найден."));
    // The path still names a missing file, yet the answer is now about the login: the server
    // judges the password before it looks for the database.
    params.password = QStringLiteral("not-the-password");
    EXPECT_THAT(wordsOpening(params), ::testing::StartsWith("Сервер базы данных не принял"));
    // A file that the server's own account may only read.
    FBConnectParams readOnly = TestDatabase::serverCopyOfTemplate(QStringLiteral("engine-texts-read-only"));
    // Everything after the first colon is the file on the server: "host:/srv/a.gdb" gives
    // "/srv/a.gdb". Changing its permissions from here requires that the server's folder is
    // reachable under the same path on this machine.
    const QString file = readOnly.path.section(':', 1);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_THAT(wordsOpening(readOnly), ::testing::StartsWith("В базу данных нельзя записывать"));
    // On Linux, deleting a file needs write access to its folder and not to the file, so the
    // read-only copy can be removed.
    QFile::remove(file);
    // Nothing listens on port 1 of this machine.
    params.path = host + QStringLiteral("/1:") + params.path.section(':', 1);
    EXPECT_THAT(wordsOpening(params), ::testing::StartsWith("Сервер базы данных не отвечает"));
}

} // namespace
