// Installing the service as a systemd unit. The service manager is a
// stand-in script that logs how it was called; the unit goes to a private
// configuration folder.
#include "PrivateSettings.h"
#include "RunServiceWatcher.h"
#include "ServiceInstaller.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a real TServiceInstaller against a private units folder and a shell script in place of
// systemctl. State passes from one step to the next through files: the unit, the call log and the
// marker "enabled". A test drives the installer, then reads those files back with unitText(),
// calls() and QFile::exists().
class InstallerFixture : public ::testing::Test
{
protected:
    // The script must exist before the first installer call; an empty step makes one that refuses
    // nothing.
    void SetUp() override { setManagerFailing({}); }

    // The stand-in service manager logs its calls and keeps what is enabled
    // in a marker, as the manager's is-enabled answers; it fails the calls
    // whose words hold the step given ("*": every call).
    void setManagerFailing(const QString &step)
    {
        // WriteOnly truncates, so each call replaces the whole script. The log and the marker are
        // separate files and survive the switch, so a test can change the failing step halfway and
        // still see the earlier calls.
        QFile script(manager());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The order of the script's lines matters. The is-enabled query exits first, so it is
        // neither logged nor made to fail, even with "*". Logging comes before the failure, so
        // refused calls are recorded too. The marker changes last, so a refused enable or disable
        // leaves it as it was. An empty step would give the pattern "**", which matches every
        // call, hence the placeholder word.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "case \"$*\" in *is-enabled*) test -e '%1'; exit $?;; esac\n"
                                    "echo \"$*\" >> '%2'\n"
                                    "case \"$*\" in *%3*) echo 'Failed to connect to bus'; exit 1;; esac\n"
                                    "case \"$*\" in *' enable '*) touch '%1';; *' disable '*) rm -f '%1';; esac\n")
                         .arg(dir.filePath(QStringLiteral("enabled")), log(),
                              step.isEmpty() ? QStringLiteral("@never@") : step)
                         .toUtf8());
        script.close();
        // Without the execute bit the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString manager() const { return dir.filePath(QStringLiteral("systemctl")); }
    QString log() const { return dir.filePath(QStringLiteral("calls.log")); }
    QString units() const { return settings.path() + QStringLiteral("/units"); }
    // Builds a new installer each time, so what a test reads back comes from the files and the
    // script, not from members set by an earlier Install().
    TServiceInstaller installer() const { return TServiceInstaller(units(), true, manager()); }

    // One entry per logged call, oldest first. Before the first call there is no log, the open
    // fails and the list is empty.
    QStringList calls() const
    {
        QFile file(log());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A missing unit gives an empty text, so the contains() checks fail instead of the test
    // breaking off.
    QString unitText() const
    {
        QFile file(installer().UnitPath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    PrivateSettings settings;
    QTemporaryDir dir;
};

const QStringList ServiceWords{QStringLiteral("-SERVICE"), QStringLiteral("-k3"), QStringLiteral("/COM2")};
// The space in the database path makes the -D word depend on quoting in ExecStart.
const TServiceSite Site{QStringLiteral("/data/site 1.gdb"),
                        {QStringLiteral("HOME=/home/guard"), QStringLiteral("XDG_CONFIG_HOME=/home/guard/.config")}};

} // namespace

TEST(ServiceInstaller, CommandLineWordsAreQuotedSoThatNothingInThemIsInterpreted)
{
    // Each word holds something a unit line could treat specially: a space, quotes, a % specifier,
    // $ variables, a lone command separator, a backslash, non-ASCII letters and, last, an empty
    // argument.
    const QStringList words{QStringLiteral("/opt/gardix dir/Server"), QStringLiteral("-D/data/my \"site\".gdb"),
                            QStringLiteral("-C100%h"), QStringLiteral("$HOME"), QStringLiteral("${PATH}"),
                            QStringLiteral(";"), QStringLiteral("back\\slash"), QStringLiteral("-CСклад"),
                            QString()};
    const auto line = TServiceInstaller::ExecLine(words.first(), words.mid(1));
    ASSERT_TRUE(line);
    // The path holds one space, so fields 0 and 1 joined again are the whole quoted program.
    EXPECT_EQ(line->section(' ', 0, 1), QStringLiteral("\"/opt/gardix dir/Server\""));
    EXPECT_TRUE(line->contains(QStringLiteral("\"-C100%%h\"")));
    EXPECT_TRUE(line->contains(QStringLiteral("\"$$HOME\"")));
    EXPECT_TRUE(line->contains(QStringLiteral("\"-D/data/my \\\"site\\\".gdb\"")));
    // The round trip covers all nine words; the empty one must come back as a word of its own and
    // not vanish.
    EXPECT_EQ(TServiceInstaller::ParseExecLine(*line), words);

    EXPECT_FALSE(TServiceInstaller::ExecLine(QStringLiteral("/bin/Server"), {QStringLiteral("-k1\nExecStartPre=/bin/x")}))
        << "a line break would add a line to the unit";
    EXPECT_FALSE(TServiceInstaller::ParseExecLine(QStringLiteral("\"open")));
    EXPECT_FALSE(TServiceInstaller::ParseExecLine(QStringLiteral("bare")));
}

TEST(ServiceInstaller, ImageLeavesTheInstallSwitchesOut)
{
    // Switches match with either prefix and in any letter case, but as whole words: five of the
    // nine go, while -INSTALLED stays.
    EXPECT_EQ(TServiceInstaller::ImageArguments({QStringLiteral("-SERVICE"), QStringLiteral("-k3"),
                                                 QStringLiteral("/COM2"), QStringLiteral("-INSTALL"),
                                                 QStringLiteral("/silent"), QStringLiteral("/Install"),
                                                 QStringLiteral("-SILENT"), QStringLiteral("-UNINSTALL"),
                                                 QStringLiteral("-INSTALLED")}),
              (QStringList{QStringLiteral("-SERVICE"), QStringLiteral("-k3"), QStringLiteral("/COM2"),
                           QStringLiteral("-INSTALLED")}));
}

TEST_F(InstallerFixture, InstallWritesStartsAndReportsTheUnitUninstallRemovesIt)
{
    QString error;
    ASSERT_TRUE(installer().Install(QStringLiteral("/opt/gardix/Server"),
                                    ServiceWords + QStringList{QStringLiteral("-INSTALL"), QStringLiteral("/SILENT")},
                                    Site, &error))
        << qPrintable(error);
    EXPECT_TRUE(installer().UnitPath().endsWith(QStringLiteral("/units/gardix-server.service")));
    const QString unit = unitText();
    // The line breaks at both ends pin the complete line: the install switches are gone and the
    // site's database is appended as the last word.
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=\"/opt/gardix/Server\" \"-SERVICE\" \"-k3\" \"/COM2\" "
                                             "\"-D/data/site 1.gdb\"\n")))
        << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("\nEnvironment=\"HOME=/home/guard\"\n"
                                             "Environment=\"XDG_CONFIG_HOME=/home/guard/.config\"\n")))
        << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("\nWantedBy=default.target")));
    EXPECT_EQ(installer().InstalledArguments(), ServiceWords + QStringList{QStringLiteral("-D/data/site 1.gdb")});
    // The choice is given without a -D word; the database to compare comes from Site, as the two
    // refusals below show by changing one part each.
    EXPECT_TRUE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), Site, installer()));
    EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3"), Site, installer())) << "another choice";
    EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), TServiceSite{QStringLiteral("/other.gdb"), {}},
                                    installer()))
        << "another database";
    // The reload comes first so that the manager knows the new unit when it is told to enable it.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("--user daemon-reload"),
                                    QStringLiteral("--user enable --now gardix-server.service")}));

    // The unit goes even when the manager fails to stop the service.
    setManagerFailing(QStringLiteral("*"));
    ASSERT_TRUE(installer().Uninstall(&error)) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(installer().UnitPath()));
    // The refused disable left the marker in place, so is-enabled still says yes; the empty answer
    // comes from the missing unit file.
    EXPECT_FALSE(installer().InstalledArguments());
    // Skips the two calls of the install. The reload is still tried after the disable has failed.
    EXPECT_EQ(calls().mid(2), (QStringList{QStringLiteral("--user disable --now gardix-server.service"),
                                           QStringLiteral("--user daemon-reload")}));
    EXPECT_FALSE(installer().Uninstall(&error)) << "nothing left to remove";
    EXPECT_FALSE(RunAsService(ServiceWords, Site, &error, installer())) << "neither install nor uninstall asked";
}

// An install that the service manager refuses leaves no unit behind (an
// earlier unit comes back), so that the window goes on serving the line.
TEST_F(InstallerFixture, AnInstallTheManagerRefusesLeavesNothingBehind)
{
    // Covers a refusal at either of the two calls an install makes. The pattern *enable* does not
    // match a disable call, so that one would still succeed.
    for (const QString &step : {QStringLiteral("daemon-reload"), QStringLiteral("enable")}) {
        SCOPED_TRACE(step.toStdString());
        setManagerFailing(step);
        QString error;
        EXPECT_FALSE(installer().Install(QStringLiteral("/opt/gardix/Server"), ServiceWords, Site, &error));
        // The error must name the refused step and carry what the manager printed.
        EXPECT_TRUE(error.contains(step) && error.contains(QStringLiteral("Failed to connect to bus")))
            << qPrintable(error);
        EXPECT_FALSE(QFile::exists(installer().UnitPath()));
        EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), Site, installer()));
    }

    setManagerFailing({});
    QString error;
    ASSERT_TRUE(installer().Install(QStringLiteral("/opt/gardix/Server"), ServiceWords, Site, &error));
    const QString earlier = unitText();
    setManagerFailing(QStringLiteral("daemon-reload"));
    // The arguments differ from the first install, so the text can equal the earlier one only if
    // that unit is back in place.
    EXPECT_FALSE(installer().Install(QStringLiteral("/opt/gardix/Server"), {QStringLiteral("-SERVICE")}, Site, &error));
    EXPECT_EQ(unitText(), earlier);

    // Folders cannot be created under /proc, even by root, so the write fails whatever user runs
    // the test.
    const TServiceInstaller unwritable(QStringLiteral("/proc/gardix-units"), true, manager());
    EXPECT_FALSE(unwritable.Install(QStringLiteral("/opt/gardix/Server"), {QStringLiteral("-SERVICE")}, Site, &error));
}

// A unit file that the service manager does not have enabled is no service:
// the window keeps serving the line itself.
TEST_F(InstallerFixture, AUnitTheManagerDoesNotRunIsNotInstalled)
{
    QString error;
    ASSERT_TRUE(installer().Install(QStringLiteral("/opt/gardix/Server"), ServiceWords, Site, &error));
    // Removing the marker acts as a disable done outside the installer; the assertion also proves
    // that the install had enabled the unit.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("enabled"))));
    EXPECT_TRUE(QFile::exists(installer().UnitPath()));
    EXPECT_FALSE(installer().InstalledArguments());
    EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), Site, installer()));
    // Port 2 is the /COM2 of ServiceWords, which the unit file still names.
    EXPECT_FALSE(IsServiceOnPort(2, installer()));
}

TEST_F(InstallerFixture, ServiceModeInstallsAndUninstallsByItsSwitches)
{
    const QString program = QCoreApplication::applicationFilePath();
    // The word " -INSTALL" with its leading space is an ordinary argument, not a switch, and must
    // reach the unit unchanged. A -D word is given, so no second one may be added.
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-k4"),
                                 QStringLiteral(" -INSTALL"), QStringLiteral("-D/data/site.gdb"),
                                 QStringLiteral("-INSTALL"), QStringLiteral("-SILENT")},
                                installer()),
              0);
    EXPECT_EQ(installer().InstalledArguments(), (QStringList{QStringLiteral("-SERVICE"), QStringLiteral("-k4"),
                                                             QStringLiteral(" -INSTALL"),
                                                             QStringLiteral("-D/data/site.gdb")}))
        << "the database given, once";
    EXPECT_TRUE(unitText().contains(QStringLiteral("ExecStart=\"%1\"").arg(program)));
    // For XDG_DATA_HOME the line expected is Environment="XDG_DATA_HOME=<settings
    // path>/XDG_DATA_HOME"; %1 is filled in twice.
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        EXPECT_TRUE(unitText().contains(QStringLiteral("\nEnvironment=\"%1=%2/%1\"").arg(QLatin1String(folder), settings.path())))
            << "the settings, event marks and cache of the user who installed it: " << folder;
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("/UNINSTALL"),
                                 QStringLiteral("/SILENT")},
                                installer()),
              0);
    EXPECT_FALSE(QFile::exists(installer().UnitPath()));
    // The unit is already gone, so a second uninstall ends with exit code 1.
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-UNINSTALL")}, installer()), 1);

    // Without a database of its own the service takes the alias's, as the
    // program would; a refused install fails and leaves nothing.
    setManagerFailing(QStringLiteral("daemon-reload"));
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-k1"), QStringLiteral("/COM1"),
                                 QStringLiteral("-INSTALL"), QStringLiteral("-SILENT")},
                                installer()),
              1);
    EXPECT_FALSE(QFile::exists(installer().UnitPath()));
    setManagerFailing({});
    ASSERT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-k1"), QStringLiteral("-INSTALL")},
                                installer()),
              0);
    const auto installed = installer().InstalledArguments();
    // Stops here if nothing is installed, since the next line reads through the result.
    ASSERT_TRUE(installed);
    // The expected database is worked out by DatabaseOf() from an empty word list, so the check
    // does not depend on a fixed path.
    EXPECT_EQ(installed->last(), QStringLiteral("-D") + TServiceSite::DatabaseOf({}));
}
