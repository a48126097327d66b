/*
 * Writer and reader meet through handOverFile, which turns the same token into the same path on
 * both sides. The fields are streamed as a qint32 and then a QString, so a change to one side
 * needs the same change to the other.
 */
#include "LoginHandOver.h"

#include "RuntimeFolder.h"

#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const char *const tokenVariable = "GARDIX_LOGIN_HANDOVER";

QString handOverFile(const QString &token)
{
    return PrivateRuntimeFolder() + QStringLiteral("/login-") + token;
}

} // namespace

std::optional<QProcessEnvironment> HandOverLogin(const TLoginHandOver &login)
{
    if (PrivateRuntimeFolder().isEmpty())
        return std::nullopt;
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    QFile file(handOverFile(token));
    // NewOnly makes the open fail when the name already exists, so another hand-over is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QDataStream out(&file);
    out << qint32(login.userId) << login.password;
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(tokenVariable), token);
    return environment;
}

std::optional<TLoginHandOver> TakeHandedLogin()
{
    static bool taken = false;
    const QString token = qEnvironmentVariable(tokenVariable);
    if (taken || token.isEmpty())
        return std::nullopt;
    taken = true;
    // Removed from the environment so that processes started later do not inherit a used token.
    qunsetenv(tokenVariable);
    // A 64-bit number in base 16 has 1 to 16 digits; a value such as "../x" is refused before it
    // reaches the path.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{1,16}$"));
    if (!hex.match(token).hasMatch())
        return std::nullopt;
    QFile file(handOverFile(token));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    qint32 userId = 0;
    TLoginHandOver login;
    in >> userId >> login.password;
    // Deleted before the status check, so a truncated file goes too.
    file.remove();
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    login.userId = userId;
    return login;
}
