// The card file hosted by the portable-reader client (KANDREL_ON on the
// command line, so this test's process starts again as that program; the
// executable holds this one case), offscreen.
#include "CardsWindowFixture.h"

#include "DMTables.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TestApplication.h"

#include <QToolBar>

#include <gtest/gtest.h>

namespace {

TEST(HostedCardsFormMain, HasNoLevelsNoVisibilityFiltersAndNoReaderToolBar)
{
    StartAsProgram(QStringLiteral("Cards"), {QStringLiteral("KANDREL_ON")});
    CardsWindowFixture f;
    f.seedSite();
    f.db.run({"UPDATE SYSTEMS SET PAR14=0, PAR15=0"});
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    for (TFTable *table : {t.TableAccessLevels, t.TableAccessZones, t.TableGuardLevels})
        EXPECT_FALSE(table->isActive()) << table->objectName().toStdString();
    for (TDBGridEh *grid : {form.DBGridCurKeys, form.DBGridCardKeys})
        for (const char *column : {"LALEVEL", "LGLEVEL", "APB"})
            EXPECT_EQ(grid->columnByField(QString::fromLatin1(column)), nullptr) << column;
    EXPECT_TRUE(form.CGroupFilter.isEmpty());
    EXPECT_TRUE(form.CFirmFilter.isEmpty());
    EXPECT_TRUE(form.StatusBar->isHidden());
    EXPECT_EQ(form.findChild<QToolBar *>(QStringLiteral("ActionToolBarCards")), nullptr);
    EXPECT_TRUE(form.ActionPutCard->shortcut().isEmpty());
}

} // namespace
