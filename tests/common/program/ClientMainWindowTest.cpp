#include "ClientMainWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramManual, TheAliasNamedPdfElseTheFirstPdfOfTheFolder)
{
    QTemporaryDir dir;
    const auto touch = [&dir](const char *name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_TRUE(ProgramManualIn(dir.path(), QStringLiteral("Gardix")).isEmpty()) << "no manual at all";
    touch("readme.txt");
    touch("Руководство.pdf");
    touch("Kandrel.pdf");
    EXPECT_EQ(ProgramManualIn(dir.path(), QStringLiteral("Gardix")), dir.filePath(QStringLiteral("Kandrel.pdf")));
    touch("Gardix.pdf");
    EXPECT_EQ(ProgramManualIn(dir.path(), QStringLiteral("Gardix")), dir.filePath(QStringLiteral("Gardix.pdf")));
}
