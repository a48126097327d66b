#include "AppState.h"
#include "AppTestSupport.h"
#include "StartUp.h"

#include "CommonBridge.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InitApplicationFirstPass, SizesTheEventTablesAndPresetsTheReaderColours)
{
    TestApplication();
    InitApplicationFirstPass();
    EXPECT_EQ(EventTables.colors.size(), GetNEventsW());
    EXPECT_EQ(EventTables.commentColors.size(), GetNCommentsW());
    EXPECT_EQ(EventTables.commentColors[192], QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(EventTables.commentColors[195], QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(EventTables.commentColors[191].isValid());
    EXPECT_EQ(AppRegKey, RootRegKey) << "a program missing from the application table keeps the root";
    EXPECT_TRUE(AppStartMoment.isValid());
}

TEST(InitApplicationFirstPass, StandardButtonsSpeakRussian)
{
    TestApplication();
    InitApplicationFirstPass();
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
}

TEST(ApplyStyleFile, AppliesAStyleSheetAndIgnoresAMissingFile)
{
    QApplication &app = TestApplication();
    QTemporaryDir dir;
    EXPECT_FALSE(ApplyStyleFile(dir.path() + QStringLiteral("/GardixStyle.vsf")));
    QFile file(dir.path() + QStringLiteral("/GardixStyle.vsf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QStatusBar { background: #F0F0F0; }");
    file.close();
    EXPECT_TRUE(ApplyStyleFile(file.fileName()));
    EXPECT_TRUE(app.styleSheet().contains(QStringLiteral("QStatusBar")));
    app.setStyleSheet(QString());
}
