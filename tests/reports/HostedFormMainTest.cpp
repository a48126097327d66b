// The report generator hosted by the portable-reader client (KANDREL_ON on
// the command line, so this test's process starts again as that program; the
// executable holds this one case), offscreen.
#include "ReportsWindowFixture.h"

#include "CommonTexts.h"
#include "ReportTrees.h"
#include "StatusBarPanels.h"
#include "TestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(HostedReportsFormMain, OffersTheReadersJournalWithoutListsLevelsZonesOrVideo)
{
    StartAsProgram(QStringLiteral("Reports"), {QStringLiteral("KANDREL_ON")});
    ReportsWindowFixture f;
    f.startSeeded({"RIGHT_REPORT_EMPTY"});
    TFormMain &m = *f.form;
    const TDMTables &t = m.Tables();

    for (TFTable *table : {t.TableApplications, t.TableAccessLevels, t.TableGuardLevels, t.TableAccessZones,
                           t.TableGuardZones})
        EXPECT_FALSE(table->isActive()) << table->objectName().toStdString();
    EXPECT_FALSE(m.PageControl->isTabVisible(m.PageControl->indexOf(m.TabSheetAZPath)));
    EXPECT_FALSE(m.PageControl->isTabVisible(m.PageControl->indexOf(m.TabSheetAZState)));
    for (QAction *hidden : {m.ActionFilterCard, m.ActionFilterSKeys, m.ActionFilterSCards, m.ActionFilterAccessLevel,
                            m.ActionFilterGuardLevel, m.ActionFilterApplication, m.ActionAddCard, m.ActionAddKeys})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(m.ActionFilterCard_->isVisible());
    // isHidden() reads a widget's own flag, so the grid and the container around it are both
    // asked; hiding either is enough. isVisible() would be false for a form that is not shown,
    // whatever the reader's settings.
    EXPECT_TRUE(m.ChosenCards->Grid->isHidden() || m.ChosenCards->Grid->parentWidget()->isHidden());
    EXPECT_FALSE(m.OpenRowQuestion(t.TableCards)) << "no list to choose into";
    EXPECT_EQ(m.ActionMenuItemFile->title(), GetStr(4009));
    EXPECT_FALSE(m.ActionExit->isVisible());
    EXPECT_TRUE(m.StatusBar->isHidden());
    EXPECT_TRUE(m.windowFlags() & Qt::FramelessWindowHint);

    // The event tree holds only the reader's events (those with a name row of the filter).
    QList<int> events;
    // Event nodes carry their number negated in PObject: event 16 is stored as -16, and the minus
    // turns it back. Nodes of other kinds are passed over.
    for (QTreeWidgetItemIterator it(m.TreeViewEvents); *it; ++it)
        if (GetTreeData(*it).ObjectType == rkEvent)
            events << -GetTreeData(*it).PObject;
    for (const int e : events)
        EXPECT_TRUE(e < 10 || e == 16 || e == 19 || e == 91) << e;

    // The clean-up offers no video box, yet the deleted journal rows take their video rows along.
    f.db.run({QStringLiteral("INSERT INTO EVVIDEO (ID, D, T, EVENT) VALUES (1, %1, %2, 100)")
                  .arg(ReportsWindowFixture::firstDay()).arg(8 * 3600000),
              QStringLiteral("UPDATE EVENTS SET PVIDEO=1 WHERE D=%1 AND T=%2")
                  .arg(ReportsWindowFixture::firstDay()).arg(8 * 3600000)});
    // One day as both bounds takes in the whole of it, so the rows at hours 8 to 13 go and the one
    // at hour 32 (08:00 of the second day) stays.
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("10.03.2026"));
    // Starts as true, so the check below fails if the timer's code does not get as far as the
    // video box.
    bool videoOffered = true;
    // Queued before the clean-up starts: its dialog is modal and holds this test inside
    // ActionEventEmptyExecute() until it closes, so the answer has to come from the dialog's own
    // event loop.
    QTimer::singleShot(0, [&videoOffered] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto *video = box->findChild<QCheckBox *>(QStringLiteral("CheckBoxVideo"));
        videoOffered = video->isEnabled() || video->isChecked();
        // Unticked so that the clean-up asks for no compaction; this test does not replace
        // StartProgram.
        box->findChild<QCheckBox *>(QStringLiteral("CheckBoxCompress"))->setChecked(false);
        box->button(QMessageBox::Ok)->click();
    });
    m.ActionEventEmptyExecute();
    EXPECT_FALSE(videoOffered);
    EXPECT_EQ(f.hours(QStringLiteral("D<%1").arg(ReportsWindowFixture::firstDay() + 2)), QList<int>{32});
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVVIDEO")).toInt(), 0);
}

} // namespace
