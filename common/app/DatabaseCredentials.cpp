/*
 * Saves and reloads one database login per database path, as comma text with a user_name and a
 * password entry. Both directions try the keyring first and turn to the settings under RootRegKey
 * when it is unavailable or its job fails, so RootRegKey has to be filled before that fallback is
 * reached.
 */
#include "DatabaseCredentials.h"

#include "AppState.h"
#include "CommaText.h"
#include "Reg.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const char *const keyringService = "Gardix";

// A keyring is reachable only through a session bus; without one (servers,
// CI, a console login) the private settings file is the store.
bool keyringAvailable()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
           && qEnvironmentVariableIsEmpty("GARDIX_NO_KEYRING");
}

QString encode(const TDatabaseCredentials &credentials)
{
    return ToCommaText({QStringLiteral("user_name=") + credentials.user,
                        QStringLiteral("password=") + credentials.password});
}

std::optional<TDatabaseCredentials> decode(const QString &text)
{
    TDatabaseCredentials credentials;
    bool any = false;
    for (const QString &line : FromCommaText(text)) {
        const QString name = line.section('=', 0, 0);
        // Everything after the first '=' counts, so password=a=b yields "a=b".
        const QString value = line.section('=', 1);
        if (name == QLatin1String("user_name"))
            credentials.user = value, any = true;
        else if (name == QLatin1String("password"))
            credentials.password = value, any = true;
    }
    // An empty value still counts as found; only text with neither name gives nothing.
    return any ? std::optional(credentials) : std::nullopt;
}

template <typename Job>
bool runJob(Job &job)
{
    QEventLoop loop;
    // Connected before start() so that the finish cannot be missed, which would leave exec()
    // waiting forever.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

std::optional<TDatabaseCredentials> LoadDatabaseCredentials(const QString &databasePath)
{
    if (keyringAvailable()) {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(keyringService));
        // The job lives on the stack and is read after it finishes, so it must not delete itself.
        job.setAutoDelete(false);
        job.setKey(databasePath);
        // A successful read is final even if it decodes to nothing; only a failed job goes on to
        // the settings.
        if (runJob(job))
            return decode(job.textData());
    }
    TReg reg;
    if (!reg.OpenKey(RootRegKey, false) || !reg.ValueExists(databasePath))
        return std::nullopt;
    return decode(reg.ReadString(databasePath));
}

bool StoreDatabaseCredentials(const QString &databasePath, const TDatabaseCredentials &credentials)
{
    if (keyringAvailable()) {
        QKeychain::WritePasswordJob job(QString::fromLatin1(keyringService));
        job.setAutoDelete(false);
        job.setKey(databasePath);
        job.setTextData(encode(credentials));
        if (runJob(job))
            return true;
    }
    TReg reg;
    if (!reg.OpenKey(RootRegKey, true))
        return false;
    reg.WriteString(databasePath, encode(credentials));
    return true;
}
