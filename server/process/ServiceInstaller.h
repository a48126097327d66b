#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// What the service shares with the program that installs it, so that it
// opens the same database with the same settings: the database file (the
// unit's -D unless its arguments give one) and the environment entries
// ("NAME=value") that name the settings folders.
struct TServiceSite
{
    QString database;
    QStringList environment;

    // The database given and this process's settings, data and cache
    // folders (HOME and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME where
    // they are set): the data folder holds the event marks, which must be
    // the ones a start by hand uses.
    static TServiceSite OfThisProcess(const QString &database);
    // The database of the arguments' -D, else the alias's.
    static QString DatabaseOf(const QStringList &arguments);
};

// Installs the service as a systemd unit named after the service
// ("gardix-server.service"): a system unit when run by root, else a unit of
// the user's own service manager. The unit runs the program with the
// service's arguments; installing starts it, removing stops it.
class TServiceInstaller
{
public:
    // The unit folder and manager for the user running this program.
    static TServiceInstaller ForThisUser();
    TServiceInstaller(QString unitFolder, bool userUnits, QString systemctl = QStringLiteral("systemctl"));

    QString UnitPath() const;
    // Writes the unit (the install switches left out of its command line,
    // the site's database and environment added), enables and starts it.
    // False with a reason in error; a unit that the service manager did not
    // take is removed again (an earlier one put back), so that nothing
    // half-installed stops the window from serving the line.
    bool Install(const QString &program, const QStringList &arguments, const TServiceSite &site,
                 QString *error) const;
    // Stops and disables the service and removes its unit, even when the
    // service manager fails. False when no unit was installed or it cannot be removed.
    bool Uninstall(QString *error) const;
    // The arguments the installed unit runs the program with; none when not
    // installed: the service manager must have the unit enabled, a unit
    // file alone is no service.
    std::optional<QStringList> InstalledArguments() const;

    // The service's arguments without the install switches ("-INSTALL",
    // "/INSTALL", "-SILENT", "/SILENT", any case) and without "-UNINSTALL".
    static QStringList ImageArguments(const QStringList &arguments);
    // The arguments the unit runs the program with: the image's, and the
    // site's database where they name none.
    static QStringList ServiceArguments(const QStringList &arguments, const TServiceSite &site);
    // A unit's command line: every word quoted, so that no blank, quote,
    // backslash, '%' or '$' in a path or argument changes what runs.
    // None when a word holds a line break or another control character.
    static std::optional<QString> ExecLine(const QString &program, const QStringList &arguments);
    // The words of a command line written by ExecLine.
    static std::optional<QStringList> ParseExecLine(const QString &line);

private:
    bool systemctl(const QStringList &arguments, QString *error) const;
    bool writeUnit(const QString &text, QString *error) const;
    std::optional<QString> unitText() const;
    QString unitName() const;

    QString m_unitFolder;
    bool m_userUnits;
    QString m_systemctl;
};

// The service control that the Server's window uses, by the service's
// arguments as text ("-SERVICE -k3 /COM2", words separated by blanks), with
// the installer for this user unless given.
// Installs the service ("-INSTALL" among the words) or removes it
// ("-UNINSTALL"); false, with the reason in error, when that failed or
// neither was asked.
bool RunAsService(const QStringList &arguments, const TServiceSite &site, QString *error = nullptr,
                  const TServiceInstaller &installer = TServiceInstaller::ForThisUser());
bool RunAsService(const QString &arguments, const TServiceSite &site, QString *error,
                  const TServiceInstaller &installer = TServiceInstaller::ForThisUser());
// Whether the service is installed to run with exactly these arguments on the site.
bool IsServiceInstalled(const QString &arguments, const TServiceSite &site,
                        const TServiceInstaller &installer = TServiceInstaller::ForThisUser());
// Whether the installed service serves this serial port ("/COM<port>" among its arguments).
bool IsServiceOnPort(int port, const TServiceInstaller &installer = TServiceInstaller::ForThisUser());
// Whether an argument is the switch: '-' or '/', then the word in any case.
bool IsServiceSwitch(const QString &argument, const QString &word);
// Whether one of the arguments is the switch.
bool HasServiceSwitch(const QStringList &arguments, const QString &word);
