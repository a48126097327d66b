// The configurator hosted by the portable-reader client (KANDREL_ON on the
// command line, so this test's process starts again as that program; the
// executable holds this one case), offscreen.
#include "ConfigWindowFixture.h"

#include "CommonTexts.h"
#include "DMTables.h"
#include "StatusBarPanels.h"
#include "TestApplication.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

TEST(HostedConfigFormMain, ShowsOnlyThePortableReadersPartOfTheSite)
{
    StartAsProgram(QStringLiteral("Config"), {QStringLiteral("KANDREL_ON")});
    ConfigWindowFixture f;
    // A line controller and a portable reader; the reader's controller kind is 7.
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Линия', 2)",
              "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Переносной считыватель', 7)",
              "INSERT INTO HOLIDS (NAME, D, HTYPE) VALUES ('Новый год', 1, 0)"});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();

    t.TableControllers->first();
    QStringList controllers;
    for (; !t.TableControllers->eof(); t.TableControllers->next())
        controllers << t.TableControllers->fieldByName(QStringLiteral("NAME"))->asString();
    EXPECT_EQ(controllers, QStringList{QStringLiteral("Переносной считыватель")});
    for (TFTable *table : {t.TableAccessLevels, t.TableAccessZones, t.TableAccessGroups, t.TableGuardLevels,
                           t.TableGuardZones, t.TableHolidays, t.TablePanelConnectDevices, t.TablePanelConfirmDevices})
        EXPECT_FALSE(table->isActive()) << table->objectName().toStdString();
    EXPECT_TRUE(t.TableCards->isActive()) << "the card owners of the reader's keys";

    EXPECT_EQ(form.ActionMenuItemFile->title(), GetStr(2009));
    EXPECT_FALSE(form.ActionMenuItemHelp->menuAction()->isVisible());
    EXPECT_FALSE(form.ActionHelp->isEnabled());
    EXPECT_FALSE(form.ActionAbout->isEnabled());
    EXPECT_FALSE(form.ActionExit->isVisible());
    EXPECT_FALSE(form.ActionActiveUsers->isVisible());
    EXPECT_TRUE(form.StatusBar->isHidden());
    EXPECT_EQ(form.findChild<QToolBar *>(QStringLiteral("ActionToolBarConfig")), nullptr);
    EXPECT_TRUE(form.ActionWriteConfig->shortcut().isEmpty());
    EXPECT_TRUE(form.ActionReadConfig->shortcut().isEmpty());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
