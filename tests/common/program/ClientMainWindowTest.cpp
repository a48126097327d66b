/*
 * Checks which PDF of a folder is taken as the program's manual, and what the operator is told
 * when there is none.
 */
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramManual, TheAliasNamedPdfElseTheFirstPdfOfTheFolder)
{
    QTemporaryDir dir;
    // A failed ASSERT leaves just this lambda: the test is marked as failed but its body runs on.
    const auto touch = [&dir](const char *name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_TRUE(ProgramManualIn(dir.path(), QStringLiteral("Gardix")).isEmpty()) << "no manual at all";
    touch("readme.txt");
    touch("Руководство.pdf");
    touch("Kandrel.pdf");
    // The text file is passed over, and the Latin name comes before the Cyrillic one although it
    // was created later.
    EXPECT_EQ(ProgramManualIn(dir.path(), QStringLiteral("Gardix")), dir.filePath(QStringLiteral("Kandrel.pdf")));
    touch("Gardix.pdf");
    EXPECT_EQ(ProgramManualIn(dir.path(), QStringLiteral("Gardix")), dir.filePath(QStringLiteral("Gardix.pdf")));
}

// Shift+F1 where no manual lies beside the program: the operator is told
// where it was looked for, instead of a key that seems dead.
TEST(ProgramManual, AMissingManualIsToldWithTheFolderItWasLookedFor)
{
    // Native separators are needed because the folder is later searched for in the message's text.
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!ProgramManualIn(folder, GetAliasNameW()).isEmpty())
        GTEST_SKIP() << "a manual lies beside the test program";
    QStringList told;
    // The hook answers in place of a dialog that would wait for a click.
    SetMessageDialogHook([&told](const QString &text, QMessageBox::Icon) {
        told << text;
        return QMessageBox::Ok;
    });
    OpenProgramManual();
    // Removed before the first ASSERT, which may return early, since the hook refers to the local
    // list.
    SetMessageDialogHook({});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("Документация не найдена"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(folder)) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(GetAliasNameW() + QStringLiteral(".pdf"))) << told.first().toStdString();
}
