/*
 * Registers a program as a systemd service by writing a unit file and driving systemctl, and reads
 * that registration back. Installing turns the program path and arguments into a quoted command
 * line, fills a template with it, saves the unit, then has the manager reload and enable it.
 * Queries take the opposite path: they parse the saved line into words and compare those with what
 * an install would have written. The quoting and parsing must therefore stay exact inverses, and
 * both paths must build their arguments through ServiceArguments. The state lives in the unit file
 * and the service manager, not in the objects here.
 */
#include "ServiceInstaller.h"

#include "CommonPlaces.h"
#include "DatabaseConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace {

// InstalledArguments looks for this prefix at the very start of a line, so the template must not
// indent that line or put blanks around the equals sign.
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
        // Backslash and quote get a backslash, while percent and dollar are doubled: the word
        // 5%"$x is written as "5%%\"$$x". ParseExecLine undoes exactly these two forms, so a
        // change here needs its counterpart there.
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%' || c == '$')
            out += c; // systemd's own escapes: "%%" and "$$"
        out += c;
    }
    return out + '"';
}

// A line break inside a word would end the unit's line, and systemd would read the rest as a
// separate setting. Tabs belong to the same category and are refused too.
bool hasControlCharacter(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// An Environment= word: systemd expands specifiers there, not variables.
QString environmentWord(const QString &entry)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : entry) {
        // A dollar sign stays single here, unlike in quoted(): A=$5% becomes "A=$5%%".
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%')
            out += c;
        out += c;
    }
    return out + '"';
}

// The file name follows the letter directly, as in -D/srv/a.fdb. Just the first letter is tested,
// so no other switch can begin with D.
bool isDatabaseSwitch(const QString &argument)
{
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') && argument[1].toUpper() == 'D';
}

// Runs of blanks give no empty words. Quotes have no meaning here, so an argument that contains a
// blank has to come through the QStringList overload of RunAsService.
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

TServiceSite TServiceSite::OfThisProcess(const QString &database)
{
    TServiceSite site{database, {}};
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString value = qEnvironmentVariable(name);
        // Unset and empty variables both read as empty and are left out, so the unit does not
        // override the manager's own value with an empty one.
        if (!value.isEmpty())
            site.environment << QLatin1String(name) + '=' + value;
    }
    return site;
}

QString TServiceSite::DatabaseOf(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (isDatabaseSwitch(argument))
            return argument.mid(2);
    return DatabaseFileOf(GetDatabasePath());
}

TServiceInstaller TServiceInstaller::ForThisUser()
{
    // The effective user decides, so a run through sudo installs a system unit. Folder and flag
    // belong together: the flag adds --user to the systemctl calls and picks the install target,
    // and the manager addressed must be the one that searches this folder.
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

QString TServiceInstaller::unitName() const
{
    return GetServiceName(0) + QStringLiteral(".service");
}

QString TServiceInstaller::UnitPath() const
{
    return m_unitFolder + '/' + unitName();
}

QStringList TServiceInstaller::ImageArguments(const QStringList &arguments)
{
    QStringList image;
    for (const QString &argument : arguments)
        if (!isInstallSwitch(argument))
            image << argument;
    return image;
}

QStringList TServiceInstaller::ServiceArguments(const QStringList &arguments, const TServiceSite &site)
{
    QStringList service = ImageArguments(arguments);
    // A -D among the arguments wins over the site's database. With /srv/a.fdb as the site's,
    // "-INSTALL -k3" becomes "-k3 -D/srv/a.fdb".
    if (!site.database.isEmpty() && std::none_of(service.begin(), service.end(), isDatabaseSwitch))
        service << QStringLiteral("-D") + site.database;
    return service;
}

std::optional<QString> TServiceInstaller::ExecLine(const QString &program, const QStringList &arguments)
{
    QStringList words;
    for (const QString &word : QStringList{program} + arguments) {
        if (hasControlCharacter(word))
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
        // ExecLine quotes every word, so a bare word means the line was not written by it, and the
        // whole line is refused.
        if (line[i] != '"')
            return std::nullopt;
        QString word;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            // A backslash escapes whatever follows it, but a percent or dollar sign counts as an
            // escape just when doubled; a single one stands for itself.
            const bool escaped = line[i] == '\\' || ((line[i] == '%' || line[i] == '$') && i + 1 < line.size()
                                                     && line[i + 1] == line[i]);
            // The increment runs only for an escape and moves to the character that is kept. A
            // line ending right after a backslash has no such character and is refused.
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
    // Merging the channels puts what systemctl writes to its error stream into the text that
    // readAll returns for the message below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_systemctl, m_userUnits ? QStringList{QStringLiteral("--user")} + arguments : arguments);
    // This blocks the caller for up to 60 seconds. A systemctl still running then counts as
    // failed, and QProcess kills it on destruction.
    const bool finished = process.waitForStarted() && process.waitForFinished(60000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(m_systemctl, arguments.join(' '),
                                                 finished ? QString::fromLocal8Bit(process.readAll()).trimmed()
                                                          : process.errorString());
    return false;
}

bool TServiceInstaller::writeUnit(const QString &text, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the unit only on commit, so a failed write
    // leaves an earlier unit whole.
    QSaveFile file(UnitPath());
    if (QDir().mkpath(m_unitFolder) && file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0
        && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(UnitPath(), file.errorString());
    return false;
}

std::optional<QString> TServiceInstaller::unitText() const
{
    QFile file(UnitPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool TServiceInstaller::Install(const QString &program, const QStringList &arguments, const TServiceSite &site,
                                QString *error) const
{
    const auto exec = ExecLine(program, ServiceArguments(arguments, site));
    // Checked before anything is written, so a refusal leaves the disk and the manager untouched.
    if (!exec || std::any_of(site.environment.begin(), site.environment.end(), hasControlCharacter)) {
        if (error)
            *error = QStringLiteral("The service's command line holds a control character");
        return false;
    }
    QStringList environment;
    for (const QString &entry : site.environment)
        environment << QStringLiteral("Environment=") + environmentWord(entry);
    QString unit = unitTemplate();
    unit.replace(QLatin1String("@EXEC_START@"), *exec);
    // The placeholder is matched with its line break, so without entries the whole line
    // disappears; otherwise each entry gets a line of its own and the break is added back.
    unit.replace(QLatin1String("@ENVIRONMENT@\n"), environment.isEmpty() ? QString() : environment.join('\n') + '\n');
    unit.replace(QLatin1String("@WANTED_BY@"), m_userUnits ? QLatin1String("default.target")
                                                             : QLatin1String("multi-user.target"));
    // Must be read before writeUnit replaces the file; an empty optional means the rollback
    // removes the unit instead of restoring one.
    const std::optional<QString> earlier = unitText();
    if (!writeUnit(unit, error))
        return false;
    // The reload comes first, because the manager would otherwise enable the unit as it last read
    // it. The rollback calls pass no error pointer, which keeps the reason for this first failure.
    if (systemctl({QStringLiteral("daemon-reload")}, error)
        && systemctl({QStringLiteral("enable"), QStringLiteral("--now"), unitName()}, error))
        return true;
    // The manager did not take the unit: what was there before comes back.
    systemctl({QStringLiteral("disable"), unitName()}, nullptr);
    if (earlier)
        writeUnit(*earlier, nullptr);
    else
        QFile::remove(UnitPath());
    // Makes the manager drop the unit it refused and see the restored or removed file.
    systemctl({QStringLiteral("daemon-reload")}, nullptr);
    return false;
}

bool TServiceInstaller::Uninstall(QString *error) const
{
    if (!QFile::exists(UnitPath())) {
        if (error)
            *error = QStringLiteral("%1 is not installed").arg(GetServiceName(0));
        return false;
    }
    // The unit goes even when the manager cannot stop or disable the service.
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), unitName()}, nullptr);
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
    const std::optional<QString> unit = unitText();
    // The file is read first, so no systemctl process is started when there is no unit. The call
    // succeeds on exit code 0, which is-enabled returns for an enabled unit.
    if (!unit || !systemctl({QStringLiteral("is-enabled"), QStringLiteral("--quiet"), unitName()}, nullptr))
        return std::nullopt;
    for (const QString &line : unit->split('\n')) {
        if (!line.startsWith(execKey))
            continue;
        auto words = ParseExecLine(line.mid(execKey.size()));
        if (!words || words->isEmpty())
            return std::nullopt;
        // The first word is the program's path, which ServiceArguments does not include either.
        words->removeFirst();
        return words;
    }
    return std::nullopt;
}

bool IsServiceSwitch(const QString &argument, const QString &word)
{
    // The entire rest must equal the word, so -UNINSTALL is not taken for INSTALL, and a lone dash
    // matches nothing.
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')
           && argument.mid(1).compare(word, Qt::CaseInsensitive) == 0;
}

bool HasServiceSwitch(const QStringList &arguments, const QString &word)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [&word](const QString &argument) { return IsServiceSwitch(argument, word); });
}

bool RunAsService(const QStringList &arguments, const TServiceSite &site, QString *error,
                  const TServiceInstaller &installer)
{
    // Tested first, so removal wins when both switches are given.
    if (HasServiceSwitch(arguments, QStringLiteral("UNINSTALL")))
        return installer.Uninstall(error);
    if (HasServiceSwitch(arguments, QStringLiteral("INSTALL")))
        return installer.Install(QCoreApplication::applicationFilePath(), arguments, site, error);
    if (error)
        *error = QStringLiteral("Neither -INSTALL nor -UNINSTALL was given");
    return false;
}

bool RunAsService(const QString &arguments, const TServiceSite &site, QString *error,
                  const TServiceInstaller &installer)
{
    return RunAsService(words(arguments), site, error, installer);
}

bool IsServiceInstalled(const QString &arguments, const TServiceSite &site, const TServiceInstaller &installer)
{
    // An empty optional never equals a list, not even an empty one, so a missing service is never
    // reported as installed. Order and case count: "-k3 /COM2" does not match "/COM2 -k3".
    return installer.InstalledArguments() == TServiceInstaller::ServiceArguments(words(arguments), site);
}

bool IsServiceOnPort(int port, const TServiceInstaller &installer)
{
    const std::optional<QStringList> arguments = installer.InstalledArguments();
    // Whole arguments are compared, so port 1 looks for /COM1 and does not match /COM12.
    return arguments && arguments->contains(QStringLiteral("/COM%1").arg(port), Qt::CaseInsensitive);
}
