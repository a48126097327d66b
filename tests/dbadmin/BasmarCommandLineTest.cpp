// The command line of the database manager: each switch, either prefix and
// either case, and the arguments that are no switches.
#include "BasmarCommandLine.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the GoogleTest test name, so it must be unique and made of letters,
// digits or underscores.
struct SwitchCase
{
    const char *name;
    QStringList arguments;
    // What the options then say, written as a short text (see Describe).
    const char *expected;
};

// Writes the options in a fixed order, whatever the order of the arguments, and leaves out what is
// not set. One string then also shows a switch that set more than it should.
QString Describe(const TBasmarOptions &o)
{
    QStringList parts;
    if (o.databasePath)
        parts << QStringLiteral("D=") + *o.databasePath;
    if (!o.archive.isEmpty())
        parts << QStringLiteral("archive=") + o.archive;
    if (o.stampFormat)
        parts << QStringLiteral("F=") + *o.stampFormat;
    const std::pair<bool, const char *> flags[] = {{o.migration, "M"},   {o.optimization, "O"}, {o.validation, "V"},
                                                   {o.backup, "A"},      {o.restore, "E"},      {o.unattended, "R"},
                                                   {o.silent, "S"}};
    for (const auto &[on, letter] : flags)
        if (on)
            parts << QString::fromLatin1(letter);
    if (!o.userName.isEmpty())
        parts << QStringLiteral("N=") + o.userName;
    // Tests for presence, not for a value: "/Uadmin" gives "U=0", while a missing switch gives
    // nothing.
    if (o.userId)
        parts << QStringLiteral("U=%1").arg(*o.userId);
    return parts.join(' ');
}

class BasmarSwitches : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(BasmarSwitches, ReadAsTheyAreMeant)
{
    EXPECT_EQ(Describe(ReadBasmarCommandLine(GetParam().arguments)).toStdString(), GetParam().expected);
}

// The prefix is left empty and the lambda at the end supplies the names. A value follows its
// letter without a space. Backup and restore share one archive field, which is why "/Ax.fbk" and
// "/Ex.fbk" together print the archive once. "Reports" has no prefix and is passed over without
// stopping the switches after it.
INSTANTIATE_TEST_SUITE_P(
    , BasmarSwitches,
    ::testing::Values(
        SwitchCase{"Nothing", {}, ""},
        SwitchCase{"Migration", {"/M"}, "M"},
        SwitchCase{"LowerCaseWithDash", {"-m"}, "M"},
        SwitchCase{"Optimisation", {"/O"}, "O"},
        SwitchCase{"Validation", {"-v"}, "V"},
        SwitchCase{"Backup", {"/A/srv/arh/db.fbk"}, "archive=/srv/arh/db.fbk A"},
        SwitchCase{"Restore", {"-e/srv/arh/db.fbk"}, "archive=/srv/arh/db.fbk E"},
        SwitchCase{"BackupThenRestoreOfOneArchive", {"/Ax.fbk", "/Ex.fbk"}, "archive=x.fbk A E"},
        SwitchCase{"Database", {"/Dserver:/data/gardix.gdb"}, "D=server:/data/gardix.gdb"},
        SwitchCase{"StampFormat", {"/Fyyyy-MM-dd hh:mm"}, "F=yyyy-MM-dd hh:mm"},
        SwitchCase{"UserName", {"/NАдминистратор"}, "N=Администратор"},
        SwitchCase{"UserId", {"/U12"}, "U=12"},
        SwitchCase{"UserIdNotANumber", {"/Uadmin"}, "U=0"},
        SwitchCase{"Unattended", {"/R"}, "R"},
        SwitchCase{"Silent", {"-s"}, "S"},
        SwitchCase{"CallersOwnCommandLinePassedThrough",
                   {"Reports", "/D/data/g.gdb", "/O", "/S", "/U7"}, "D=/data/g.gdb O S U=7"},
        SwitchCase{"OneCharacterAndPlainWordsIgnored", {"-", "/", "M", "migrate"}, ""},
        SwitchCase{"UnknownLetterIgnored", {"/X", "/Q"}, ""},
        SwitchCase{"AnExistingAbsolutePathIsNoSwitch", {"/tmp"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StampArchiveName, InsertsTheStampBeforeTheExtensionWithoutColons)
{
    // Hour, minute and second have one digit each, so lost padding would show, and month 12 cannot
    // be mistaken for minute 5.
    const QDateTime moment(QDate(2026, 12, 17), QTime(8, 5, 9));
    // The stamp goes in before ".fbk" and its colons become underscores: 08:05:09 turns into
    // 08_05_09. Without an extension it is simply added at the end.
    EXPECT_EQ(StampArchiveName("/srv/arh/db.fbk", "yyyymmdd hh:nn:ss", moment), "/srv/arh/db20261217 08_05_09.fbk");
    EXPECT_EQ(StampArchiveName("/srv/arh/db", "yyyy", moment), "/srv/arh/db2026");
    // F without A or E: the archive name is the stamp alone.
    EXPECT_EQ(StampArchiveName("", "hh:mm", moment), "08_05");
}

TEST(FormatStampMoment, ReadsTheOperatorsDateTimeFormat)
{
    // Month 3 and minute 5 differ, so a wrong reading of m shows at once.
    const QDateTime moment(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
    const struct
    {
        // A single letter gives the number without a leading zero and a doubled one pads it. Here
        // mm is the month unless it follows an hour, while n is the minute. A slash comes out as a
        // dot. Quoted text is copied as it stands, so "m"mm gives m03.
        const char *format, *stamp;
    } cases[] = {
        {"yyyy-mm-dd", "2026-03-07"},
        {"yy.m.d", "26.3.7"},
        {"dd/mm/yyyy", "07.03.2026"},
        {"hh:mm", "14:05"}, // m after an hour: minutes
        {"hh-nn-ss.zzz", "14-05-09.042"},
        {"h_n_s", "14_5_9"},
        {"'arh' yyyymmdd", "arh 20260307"},
        {"\"m\"mm", "m03"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatStampMoment(c.format, moment), c.stamp) << c.format;
}

} // namespace
