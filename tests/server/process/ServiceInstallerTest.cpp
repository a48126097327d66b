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

class InstallerFixture : public ::testing::Test
{
protected:
    void SetUp() override { setManagerExitCode(0); }

    void setManagerExitCode(int code)
    {
        QFile script(manager());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit %2\n").arg(log()).arg(code).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString manager() const { return dir.filePath(QStringLiteral("systemctl")); }
    QString log() const { return dir.filePath(QStringLiteral("calls.log")); }
    QString units() const { return settings.path() + QStringLiteral("/units"); }
    TServiceInstaller installer() const { return TServiceInstaller(units(), true, manager()); }

    QStringList calls() const
    {
        QFile file(log());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString unitText() const
    {
        QFile file(installer().UnitPath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    PrivateSettings settings;
    QTemporaryDir dir;
};

} // namespace

TEST(ServiceInstaller, CommandLineWordsAreQuotedSoThatNothingInThemIsInterpreted)
{
    const QStringList words{QStringLiteral("/opt/gardix dir/Server"), QStringLiteral("-D/data/my \"site\".gdb"),
                            QStringLiteral("-C100%h"), QStringLiteral("$HOME"), QStringLiteral("${PATH}"),
                            QStringLiteral(";"), QStringLiteral("back\\slash"), QStringLiteral("-CСклад"),
                            QString()};
    const auto line = TServiceInstaller::ExecLine(words.first(), words.mid(1));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->section(' ', 0, 1), QStringLiteral("\"/opt/gardix dir/Server\""));
    EXPECT_TRUE(line->contains(QStringLiteral("\"-C100%%h\"")));
    EXPECT_TRUE(line->contains(QStringLiteral("\"$$HOME\"")));
    EXPECT_TRUE(line->contains(QStringLiteral("\"-D/data/my \\\"site\\\".gdb\"")));
    EXPECT_EQ(TServiceInstaller::ParseExecLine(*line), words);

    EXPECT_FALSE(TServiceInstaller::ExecLine(QStringLiteral("/bin/Server"), {QStringLiteral("-k1\nExecStartPre=/bin/x")}))
        << "a line break would add a line to the unit";
    EXPECT_FALSE(TServiceInstaller::ParseExecLine(QStringLiteral("\"open")));
    EXPECT_FALSE(TServiceInstaller::ParseExecLine(QStringLiteral("bare")));
}

TEST(ServiceInstaller, ImageLeavesTheInstallSwitchesOut)
{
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
                                    {QStringLiteral("-SERVICE"), QStringLiteral("-k3"), QStringLiteral("/COM2"),
                                     QStringLiteral("-INSTALL"), QStringLiteral("/SILENT")},
                                    &error))
        << qPrintable(error);
    EXPECT_TRUE(installer().UnitPath().endsWith(QStringLiteral("/units/gardix-server.service")));
    const QString unit = unitText();
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=\"/opt/gardix/Server\" \"-SERVICE\" \"-k3\" \"/COM2\"\n")))
        << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("\nWantedBy=default.target")));
    EXPECT_EQ(installer().InstalledArguments(),
              (QStringList{QStringLiteral("-SERVICE"), QStringLiteral("-k3"), QStringLiteral("/COM2")}));
    EXPECT_TRUE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), installer()));
    EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3"), installer())) << "another choice";
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("--user daemon-reload"),
                                    QStringLiteral("--user enable --now gardix-server.service")}));

    // The unit goes even when the manager fails to stop the service.
    setManagerExitCode(1);
    ASSERT_TRUE(installer().Uninstall(&error)) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(installer().UnitPath()));
    EXPECT_FALSE(installer().InstalledArguments());
    EXPECT_EQ(calls().mid(2), (QStringList{QStringLiteral("--user disable --now gardix-server.service"),
                                           QStringLiteral("--user daemon-reload")}));
    EXPECT_FALSE(installer().Uninstall(&error)) << "nothing left to remove";
    EXPECT_FALSE(IsServiceInstalled(QStringLiteral("-SERVICE -k3 /COM2"), installer()));
    EXPECT_FALSE(RunAsService({QStringLiteral("-SERVICE"), QStringLiteral("-k3")}, &error, installer()))
        << "neither install nor uninstall asked";
}

TEST_F(InstallerFixture, FailingServiceManagerFailsTheInstall)
{
    setManagerExitCode(1);
    QString error;
    EXPECT_FALSE(installer().Install(QStringLiteral("/opt/gardix/Server"), {QStringLiteral("-SERVICE")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("daemon-reload"))) << qPrintable(error);
    const TServiceInstaller unwritable(QStringLiteral("/proc/gardix-units"), true, manager());
    EXPECT_FALSE(unwritable.Install(QStringLiteral("/opt/gardix/Server"), {QStringLiteral("-SERVICE")}, &error));
}

TEST_F(InstallerFixture, ServiceModeInstallsAndUninstallsByItsSwitches)
{
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-k4"),
                                 QStringLiteral(" -INSTALL"), QStringLiteral("-INSTALL"), QStringLiteral("-SILENT")},
                                installer()),
              0);
    EXPECT_EQ(installer().InstalledArguments(), (QStringList{QStringLiteral("-SERVICE"), QStringLiteral("-k4"),
                                                             QStringLiteral(" -INSTALL")}));
    EXPECT_TRUE(unitText().contains(QStringLiteral("ExecStart=\"%1\"").arg(program)));
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("/UNINSTALL"),
                                 QStringLiteral("/SILENT")},
                                installer()),
              0);
    EXPECT_FALSE(QFile::exists(installer().UnitPath()));
    EXPECT_EQ(RunServiceWatcher({program, QStringLiteral("-SERVICE"), QStringLiteral("-UNINSTALL")}, installer()), 1);
}
