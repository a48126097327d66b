/*
 * Tests two stores with the same way of use: open a key, then read and write named values under
 * it. TReg keeps them in a file, so its tests read through a second object or look at the file's
 * mode. TMemRegistry keeps them in memory as sections of text, loaded with SetAsString and given
 * back by AsString, so its tests compare whole texts.
 */
#include "Reg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "PrivateSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The settings are built before each test's body and destroyed after it, so they outlive every
// TReg the test makes.
class RegistryStore : public ::testing::Test
{
protected:
    PrivateSettings settings;
};

TEST_F(RegistryStore, TypedValuesSurviveAnotherObjectAndKeepTheirNames)
{
    {
        // Lives in a block of its own: it is gone before the second object opens, which must then
        // find the values in the store.
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\1"), true));
        reg.WriteInteger(QStringLiteral("Width"), 812);
        reg.WriteBool(QStringLiteral("Visible"), true);
        // A value's name may hold slashes and dots; it must come back whole and not be split into
        // keys.
        reg.WriteString(QStringLiteral("/srv/base/gardix.gdb"), QStringLiteral("зашифровано"));
        reg.WriteFloat(QStringLiteral("Scale"), 1.25);
        reg.WriteDateTime(QStringLiteral("Seen"), QDateTime(QDate(2026, 12, 1), QTime(9, 5)));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("GridCards"), true)) << "relative to the current key";
        reg.WriteInteger(QStringLiteral("CRC"), -5);
    }
    TReg reg;
    // With false a missing key is not created, and the call reports it.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Missing"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\1"), false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Width")), 812);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Visible")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("/srv/base/gardix.gdb")), QStringLiteral("зашифровано"));
    EXPECT_DOUBLE_EQ(reg.ReadFloat(QStringLiteral("Scale")), 1.25);
    EXPECT_EQ(reg.ReadDateTime(QStringLiteral("Seen")), QDateTime(QDate(2026, 12, 1), QTime(9, 5)));
    // Only the key directly below is listed; the value name with slashes does not appear as a key.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"GridCards"});
    EXPECT_TRUE(reg.GetValueNames().contains(QStringLiteral("/srv/base/gardix.gdb")));
    // Reading a missing value throws and does not pass for a 0.
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Height")), ERegistryException);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\1\\GridCards"), false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("CRC")), -5);
}

// The mask drops the file type and keeps the permission and special bits. If stat fails, the check
// has already reported it and the zeroed struct gives 0.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
    return status.st_mode & 07777;
}

// With no umask to narrow them, the modes seen while the object lives are
// the modes every step created the folder and the file with: nothing
// tightens them afterwards.
TEST_F(RegistryStore, TheUsersFileIsPrivateFromItsCreation)
{
    // The umask belongs to the whole process, so the old one is kept to be put back.
    const mode_t umaskBefore = ::umask(0);
    const QString file = TReg::StoreFile(TReg::RootKey::CurrentUser);
    {
        TReg reg;
        // The constructor alone has created the file: no key is open yet.
        EXPECT_EQ(modeOf(file), 0600u) << "before the first write";
        EXPECT_EQ(modeOf(QFileInfo(file).path()), 0700u);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Gardix"), true));
        reg.WriteString(QStringLiteral("/srv/base/gardix.gdb"), QStringLiteral("user_name=SYSDBA,password=x"));
        reg.CloseKey(); // written out
        EXPECT_EQ(modeOf(file), 0600u) << "rewritten";
        reg.WriteString(QStringLiteral("/srv/other.gdb"), QStringLiteral("y"));
    }
    // Looks again after the object's end, which covers the value written after CloseKey.
    EXPECT_EQ(modeOf(file), 0600u);
    ::umask(umaskBefore);
}

// A store an older release left readable is closed before it is written.
TEST_F(RegistryStore, AWiderStoreIsTightenedOnOpening)
{
    // Folder and file are made by hand before any TReg exists, with modes set by chmod, which the
    // umask does not narrow.
    const QString file = TReg::StoreFile(TReg::RootKey::CurrentUser);
    const QString folder = QFileInfo(file).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Software]\n");
    }
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // Constructing the object is enough to tighten both; no key is opened.
    TReg reg;
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(MemRegistry, KeysAreTakenLiterallyAndCloseKeyKeepsTheSection)
{
    TMemRegistry reg;
    reg.OpenKey(QStringLiteral("\\Font"), true);
    reg.WriteString(QStringLiteral("Name"), QStringLiteral("Tahoma"));
    // Without the backslash this is another section, not the one above: the text below has both
    // [\Font] and [Font].
    reg.OpenKey(QStringLiteral("Font"), true);
    reg.WriteInteger(QStringLiteral("Size"), 8);
    reg.CloseKey();
    // Still lands in [Font], since CloseKey does not leave the section. A true is written as 1.
    reg.WriteBool(QStringLiteral("fsBold"), true);
    EXPECT_EQ(reg.AsString(), QStringLiteral("[\\Font]\r\nName=Tahoma\r\n\r\n[Font]\r\nSize=8\r\nfsBold=1\r\n\r\n"));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("SIZE"))) << "names compare without case";
}

TEST(MemRegistry, ReadsTextWrittenElsewhere)
{
    TMemRegistry reg;
    // The lines end in a lone CR, a lone LF or both, and all three count. Blanks around section
    // names, value names and values are dropped, as is the comment line.
    reg.SetAsString(QStringLiteral("Lost=1\r[ Grid ]\n ; comment\r\n  Hex = 0x1F \nDollar=$10\nTwo=2\nWord=abc\n"
                                   "When=01.12.2026\nplain line\n"));
    reg.OpenKey(QStringLiteral("Grid"), false);
    // Both hexadecimal forms are read: 0x1F is 31 and $10 is 16. A word that is no number gives 0.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Hex")), 31);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Dollar")), 16);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Word")), 0);
    // Any number but 0 would do for true; 2 differs from the 1 that WriteBool stores.
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Two")));
    EXPECT_EQ(reg.ReadDate(QStringLiteral("When")), QDate(2026, 12, 1));
    EXPECT_FALSE(reg.ReadDate(QStringLiteral("Word")).isValid()) << "no failure, only an empty date";
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Lost"))) << "values before the first section are dropped";
    // Values go out as they came in, so 0x1F does not turn into 31, and a line without an equals
    // sign is kept.
    EXPECT_EQ(reg.AsString(), QStringLiteral("[Grid]\r\nHex=0x1F\r\nDollar=$10\r\nTwo=2\r\nWord=abc\r\n"
                                             "When=01.12.2026\r\nplain line\r\n\r\n"));
    reg.SetAsString(QString());
    EXPECT_EQ(reg.AsString(), QString());
}

TEST(MemRegistry, ReadingATextKeepsTheOpenKey)
{
    TMemRegistry reg;
    reg.OpenKey(QStringLiteral("Grid"), true);
    // Loading passes through [Other] last, yet the key opened before stays current, so Height is
    // then added to [Grid] and not at the end of the text.
    reg.SetAsString(QStringLiteral("[Grid]\nWidth=10\n[Other]\nWidth=20\n"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Width")), 10) << "not the last section of the text";
    reg.WriteInteger(QStringLiteral("Height"), 5);
    EXPECT_EQ(reg.AsString(), QStringLiteral("[Grid]\r\nWidth=10\r\nHeight=5\r\n\r\n[Other]\r\nWidth=20\r\n\r\n"));
}

TEST(MemRegistry, BinaryValuesComeBack)
{
    TMemRegistry reg;
    reg.OpenKey(QStringLiteral("B"), true);
    // Holds a zero, a CR and an LF, which would cut a string or a line short if they were stored
    // as they are.
    const unsigned char bytes[] = {0, 200, 13, 10, 255};
    reg.WriteBinaryData(QStringLiteral("Data"), bytes, sizeof bytes);
    unsigned char back[8] = {};
    // Returns the number of bytes stored, 5, not the buffer's 8.
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Data"), back, sizeof back), 5);
    EXPECT_EQ(std::memcmp(bytes, back, sizeof bytes), 0);
    // For a missing value the result is the size asked for, 3, so it does not tell whether the
    // value exists.
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("None"), back, 3), 3);
}

} // namespace
