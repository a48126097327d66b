#include "ServiceInstaller.h"

#include "CommonPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace {

const QString execKey = QStringLiteral("ExecStart=");

bool isInstallSwitch(const QString &argument)
{
    for (const char *word : {"INSTALL", "SILENT", "UNINSTALL"})
        if (IsServiceSwitch(argument, QLatin1String(word)))
            return true;
    return false;
}

QString quoted(const QString &word)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%' || c == '$')
            out += c; // systemd's own escapes: "%%" and "$$"
        out += c;
    }
    return out + '"';
}

QStringList words(const QString &arguments)
{
    return arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString unitTemplate()
{
    QFile file(QStringLiteral(":/gardix/gardix-server.service.in"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

TServiceInstaller TServiceInstaller::ForThisUser()
{
    if (geteuid() == 0)
        return TServiceInstaller(QStringLiteral("/etc/systemd/system"), false);
    return TServiceInstaller(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                 + QStringLiteral("/systemd/user"),
                             true);
}

TServiceInstaller::TServiceInstaller(QString unitFolder, bool userUnits, QString systemctl)
    : m_unitFolder(std::move(unitFolder)), m_userUnits(userUnits), m_systemctl(std::move(systemctl))
{
}

QString TServiceInstaller::UnitPath() const
{
    return m_unitFolder + '/' + GetServiceName(0) + QStringLiteral(".service");
}

QStringList TServiceInstaller::ImageArguments(const QStringList &arguments)
{
    QStringList image;
    for (const QString &argument : arguments)
        if (!isInstallSwitch(argument))
            image << argument;
    return image;
}

std::optional<QString> TServiceInstaller::ExecLine(const QString &program, const QStringList &arguments)
{
    QStringList words;
    for (const QString &word : QStringList{program} + arguments) {
        for (const QChar c : word)
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
        words << quoted(word);
    }
    return words.join(' ');
}

std::optional<QStringList> TServiceInstaller::ParseExecLine(const QString &line)
{
    QStringList words;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] != '"')
            return std::nullopt;
        QString word;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            const bool escaped = line[i] == '\\' || ((line[i] == '%' || line[i] == '$') && i + 1 < line.size()
                                                     && line[i + 1] == line[i]);
            if (escaped && ++i == line.size())
                return std::nullopt;
            word += line[i];
        }
        if (i == line.size())
            return std::nullopt;
        ++i;
        words << word;
    }
    return words;
}

bool TServiceInstaller::systemctl(const QStringList &arguments, QString *error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_systemctl, m_userUnits ? QStringList{QStringLiteral("--user")} + arguments : arguments);
    const bool finished = process.waitForStarted() && process.waitForFinished(60000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(m_systemctl, arguments.join(' '),
                                                 finished ? QString::fromLocal8Bit(process.readAll()).trimmed()
                                                          : process.errorString());
    return false;
}

bool TServiceInstaller::Install(const QString &program, const QStringList &arguments, QString *error) const
{
    const auto exec = ExecLine(program, ImageArguments(arguments));
    if (!exec) {
        if (error)
            *error = QStringLiteral("The service's command line holds a control character");
        return false;
    }
    QString unit = unitTemplate();
    unit.replace(QLatin1String("@EXEC_START@"), *exec);
    unit.replace(QLatin1String("@WANTED_BY@"), m_userUnits ? QLatin1String("default.target")
                                                             : QLatin1String("multi-user.target"));
    QSaveFile file(UnitPath());
    if (!QDir().mkpath(m_unitFolder) || !file.open(QIODevice::WriteOnly) || file.write(unit.toUtf8()) < 0
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(UnitPath(), file.errorString());
        return false;
    }
    const QString unitName = GetServiceName(0) + QStringLiteral(".service");
    return systemctl({QStringLiteral("daemon-reload")}, error)
           && systemctl({QStringLiteral("enable"), QStringLiteral("--now"), unitName}, error);
}

bool TServiceInstaller::Uninstall(QString *error) const
{
    if (!QFile::exists(UnitPath())) {
        if (error)
            *error = QStringLiteral("%1 is not installed").arg(GetServiceName(0));
        return false;
    }
    const QString unitName = GetServiceName(0) + QStringLiteral(".service");
    // The unit goes even when the manager cannot stop or disable the service.
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), unitName}, nullptr);
    if (!QFile::remove(UnitPath())) {
        if (error)
            *error = QStringLiteral("%1 cannot be removed").arg(UnitPath());
        return false;
    }
    systemctl({QStringLiteral("daemon-reload")}, nullptr);
    return true;
}

std::optional<QStringList> TServiceInstaller::InstalledArguments() const
{
    QFile file(UnitPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!line.startsWith(execKey))
            continue;
        auto words = ParseExecLine(line.mid(execKey.size()));
        if (!words || words->isEmpty())
            return std::nullopt;
        words->removeFirst();
        return words;
    }
    return std::nullopt;
}

bool IsServiceSwitch(const QString &argument, const QString &word)
{
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')
           && argument.mid(1).compare(word, Qt::CaseInsensitive) == 0;
}

bool HasServiceSwitch(const QStringList &arguments, const QString &word)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [&word](const QString &argument) { return IsServiceSwitch(argument, word); });
}

bool RunAsService(const QStringList &arguments, QString *error, const TServiceInstaller &installer)
{
    if (HasServiceSwitch(arguments, QStringLiteral("UNINSTALL")))
        return installer.Uninstall(error);
    if (HasServiceSwitch(arguments, QStringLiteral("INSTALL")))
        return installer.Install(QCoreApplication::applicationFilePath(), arguments, error);
    if (error)
        *error = QStringLiteral("Neither -INSTALL nor -UNINSTALL was given");
    return false;
}

bool RunAsService(const QString &arguments)
{
    QString error;
    if (RunAsService(words(arguments), &error))
        return true;
    qWarning("Server: %s", qPrintable(error));
    return false;
}

bool IsServiceInstalled(const QString &arguments, const TServiceInstaller &installer)
{
    return installer.InstalledArguments() == words(arguments);
}

bool IsServiceOnPort(int port, const TServiceInstaller &installer)
{
    const std::optional<QStringList> arguments = installer.InstalledArguments();
    return arguments && arguments->contains(QStringLiteral("/COM%1").arg(port), Qt::CaseInsensitive);
}
