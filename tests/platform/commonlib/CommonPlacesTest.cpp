/*
 * Runs the functions for folders, file names, reports and database paths against a real file
 * system. The fixture makes a temporary folder the XDG data and configuration home, and the
 * expected paths are built from that same folder. These variables belong to the whole process, so
 * they are set before each test and unset after it. QTemporaryDir deletes the folder together with
 * the fixture object.
 */
#include "CommonNames.h"
#include "CommonPlaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Points the desktop's data and configuration folders into a fresh folder.
class CommonPlaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs against the user's real
        // folders.
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    QString path(const QString &relative) const { return m_home.filePath(relative); }

    QTemporaryDir m_home;
};

void touch(const QString &path)
{
    // QFile does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

TEST_F(CommonPlaces, AppFolderIsMadeUnderTheDataFolderAndEndsWithADelimiter)
{
    const QString folder = GetAppFolder(GetALIAS_NAME(CommonAppMain), QStringLiteral("cache"));
    EXPECT_EQ(folder, path(QStringLiteral("data/Gardix/cache/")));
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(CommonPlaces, AliasPathDefaultsToTheDataFolderAndIsKept)
{
    EXPECT_EQ(GetALIAS_PAR(CommonAppMain, QStringLiteral("PATH")), path(QStringLiteral("data/Gardix/Gardix.gdb")));
    SetALIAS_PAR(CommonAppMain, QStringLiteral("PATH"), QStringLiteral("server:/srv/gardix.gdb"));
    // The value set for the main program is read back through the other program and with the key
    // in lower case: both share one setting, and the case of the key does not matter.
    EXPECT_EQ(GetALIAS_PAR(CommonAppKandrel, QStringLiteral("path")), QStringLiteral("server:/srv/gardix.gdb"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("config/gardix/alias.ini"))));
}

TEST_F(CommonPlaces, TemporaryNamesAreNotTaken)
{
    const QString first = GetTempFileName(path(QString()), QStringLiteral("Табель"), QStringLiteral("xls"));
    EXPECT_EQ(first, path(QStringLiteral("Табель.xls")));
    // Asking for a name does not reserve it. Only once the file exists does the next call move on
    // to the suffix _2.
    touch(first);
    EXPECT_EQ(GetTempFileName(path(QString()), QStringLiteral("Табель"), QStringLiteral("xls")),
              path(QStringLiteral("Табель_2.xls")));
}

// Another user may plant a link at the predictable name in a shared
// temporary folder: it is neither followed nor written, and the file made
// is new and the owner's alone.
TEST_F(CommonPlaces, PrivateTemporaryFilesAreNewAndTheOwnersAlone)
{
    const QString victim = path(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // The plain name is taken by the link and _2 by an ordinary file, so _3 is the first free
    // name.
    ASSERT_TRUE(QFile::link(victim, path(QStringLiteral("Табель.xlsx"))));
    touch(path(QStringLiteral("Табель_2.xlsx")));

    const QString made = CreatePrivateTempFile(path(QString()), QStringLiteral("Табель"), QStringLiteral("xlsx"));
    EXPECT_EQ(made, path(QStringLiteral("Табель_3.xlsx")));
    EXPECT_EQ(QFileInfo(made).size(), 0);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(made.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The content behind the link is unchanged, so creating the file did not truncate the link's
    // target.
    EXPECT_EQ(file.readAll(), QByteArray("keep"));

    // A folder that does not exist is not created; the failure is told by an empty name.
    EXPECT_EQ(CreatePrivateTempFile(path(QStringLiteral("missing")), QStringLiteral("Табель"), QStringLiteral("xlsx")), QString());
}

TEST_F(CommonPlaces, ReportsAreListedAsCommaTextWithBackslashes)
{
    const QString root = path(QStringLiteral("reports"));
    touch(root + QStringLiteral("/Журнал.fr3"));
    touch(root + QStringLiteral("/Карты/Выдача за день.fr3"));
    touch(root + QStringLiteral("/notes.txt"));
    // The second entry contains spaces and is therefore quoted, its folder separator becomes a
    // backslash, and the .txt file is left out.
    EXPECT_EQ(GetAppReports(root), QStringLiteral("Журнал.fr3,\"Карты\\Выдача за день.fr3\""));
    EXPECT_TRUE(DeleteDirectory(root));
    EXPECT_FALSE(QDir(root).exists());
}

TEST_F(CommonPlaces, DatabaseProtocolByPath)
{
    EXPECT_EQ(GetNetProtocol(QStringLiteral("server:/srv/gardix.gdb"), QString()), 0);
    EXPECT_EQ(GetNetProtocol(QStringLiteral("/var/lib/gardix/gardix.gdb"), QString()), 3);
    // A colon after a slash belongs to the file name, so this path stays local and is not read as
    // a host followed by a path.
    EXPECT_EQ(GetNetProtocol(QStringLiteral("/var/lib/gardix/site:2.gdb"), QString()), 3);
}
