/*
 * Checks the table of numbered texts against the code that uses it and against the callers that
 * depend on the exact form of a text. One test scans the source tree for literal ids, so a call
 * with a new number fails here until the table has its text. Others fill in the placeholders and
 * look at the result, since a reworded text can break a caller without any compile error.
 */
#include "CommonTexts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every numbered text the code of the repository asks for, by file.
QMap<int, QString> textIdsInSource()
{
    // Only calls with a literal number match: GetStr(9070) gives 9070, while GetStr(id) is passed
    // over.
    static const QRegularExpression call(QStringLiteral("\\bGetStrW?\\s*\\(\\s*(\\d+)"));
    QMap<int, QString> ids;
    QDirIterator it(QStringLiteral(GARDIX_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths containing /build are skipped, so copies and generated sources there do not count
        // as uses.
        if (path.contains(QLatin1String("/build")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // The map keeps one path per id, so an id used in several files is reported with the last
        // file visited.
        for (auto match = call.globalMatch(text); match.hasNext();)
            ids.insert(match.next().captured(1).toInt(), path);
    }
    return ids;
}

} // namespace

TEST(CommonTexts, EveryIdUsedInTheCodeHasAText)
{
    const QList<int> known = GetStrIds();
    const QMap<int, QString> used = textIdsInSource();
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        EXPECT_TRUE(known.contains(it.key())) << "text " << it.key() << " used in " << it.value().toStdString();
}

TEST(CommonTexts, EveryTableIdHasANonEmptyTextExceptThePasswordDefault)
{
    for (int id : GetStrIds()) {
        // This text is read from the installation's connection settings, so it may be empty where
        // none are set.
        if (id != 9353) {
            EXPECT_FALSE(GetStr(id).isEmpty()) << id;
        }
    }
}

TEST(CommonTexts, UnknownIdGivesEmptyText)
{
    const int unknownId = 1234;
    EXPECT_TRUE(GetStr(unknownId).isEmpty());
}

TEST(CommonTexts, CountdownDigitStandsSixthFromTheEnd)
{
    // The restart and connection dialogs overwrite that character each second.
    struct Case { int id; QString formatted; };
    // The position is counted after formatting, because the arguments change the length. In
    // "Перезапуск через 9 сек." the digit is followed by a space, three letters and a full stop,
    // which makes it the sixth character from the end.
    const Case cases[] = {
        {9070, QString::asprintf(GetStr(9070).toUtf8().constData(), "Ошибка", 9)},
        {9249, QString::asprintf(GetStr(9249).toUtf8().constData(), "00:02:00", 9)},
        {9250, QString::asprintf(GetStr(9250).toUtf8().constData(), 9)},
        {9251, QString::asprintf(GetStr(9251).toUtf8().constData(), 9)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.formatted.at(c.formatted.size() - 6), QLatin1Char('9')) << c.id;
}

TEST(CommonTexts, LineStatesDifferAndTheConnectingFormEndsWithAFullStop)
{
    // All three pairs are compared, since two inequalities in a row would still allow the first
    // and last texts to be equal.
    EXPECT_NE(GetStr(7927), GetStr(7928));
    EXPECT_NE(GetStr(7928), GetStr(7929));
    EXPECT_NE(GetStr(7927), GetStr(7929));
    const QString connecting = QString::asprintf((GetStr(7933) + "...").toUtf8().constData(), 9600);
    EXPECT_TRUE(connecting.endsWith(QLatin1Char('.')));
}

TEST(CommonTexts, PasswordDefaultComesFromTheInstallationAndSetStrReplacesIt)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir(config.path()).mkpath(QStringLiteral("gardix"));
    QFile ini(config.filePath(QStringLiteral("gardix/connection.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Connection]\nuser_name=OPERATOR\npassword=s3cret\n");
    // Closing flushes the buffered lines to disk; before that a reader could find the settings
    // empty.
    ini.close();

    EXPECT_EQ(GetStr(9352), QStringLiteral("OPERATOR"));
    EXPECT_EQ(GetStr(9353), QStringLiteral("s3cret"));
    SetStr(9353, QStringLiteral("changed"));
    EXPECT_EQ(GetStr(9353), QStringLiteral("changed"));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(CommonTexts, FormatFillsPlaceholdersInOrder)
{
    EXPECT_EQ(FormatText(QStringLiteral("%s: %d%% из %d"), {QStringLiteral("Зона"), 50, 7}),
              QStringLiteral("Зона: 50% из 7"));
    // A placeholder without an argument becomes empty text, while %% above gives a single percent
    // sign and uses up no argument.
    EXPECT_EQ(FormatText(QStringLiteral("[%s] [%d]"), {QStringLiteral("x")}), QStringLiteral("[x] []"));
    EXPECT_EQ(FormatStr(9250, {9}), QStringLiteral("Перезапуск через 9 сек."));
}
