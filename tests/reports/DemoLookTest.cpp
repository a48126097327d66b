// The report generator on the demo site: its journal and its filter pages.
// With REPORTS_SCREENSHOTS set to a folder, every page is saved there as a
// picture to be looked at.
#include "ReportsWindowFixture.h"

#include "DemoSite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(ReportsDemo, TheDemosJournalIsShownWithItsFilters)
{
    ReportsWindowFixture f;
    FillDemoSite(f.db.db());
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_REPORTS", "RIGHT_REPORT_EMPTY"}));
    TFormMain &m = *f.form;
    m.resize(1280, 800);
    m.show();
    f.setPeriod(QString(), QString());
    m.ActionRunExecute();
    const int rows = f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEvents")).toInt();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(f.shownHours().size(), rows);
    m.ActionEventCountExecute();
    EXPECT_EQ(m.ActionEventCount->text(), QString::number(rows));
    EXPECT_GT(m.TreeViewCards->topLevelItemCount(), 0);
    EXPECT_GT(m.TreeViewAllObjects->topLevelItem(0)->childCount(), 0);

    // The chosen lists: one owner, every key.
    m.ActionAddCard->trigger();
    m.ActionAddKeys->trigger();
    EXPECT_TRUE(m.ActionFilterSCards->isChecked());
    EXPECT_TRUE(m.ActionFilterSKeys->isChecked());
    m.ActionRunExecute();
    EXPECT_LE(f.shownHours().size(), rows);

    const char *folder = std::getenv("REPORTS_SCREENSHOTS");
    if (!folder)
        return;
    // The clean-up dialog as the operator sees it; cancelled.
    QTimer::singleShot(200, [folder] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        box->grab().save(QStringLiteral("%1/reports-cleanup.png").arg(QString::fromLocal8Bit(folder)));
        box->button(QMessageBox::Cancel)->click();
    });
    m.ActionEventEmptyExecute();
    // The period picker of the start bound's button.
    QTimer::singleShot(300, [folder] {
        QWidget *picker = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                            : QApplication::activePopupWidget();
        if (!picker)
            return;
        picker->grab().save(QStringLiteral("%1/reports-period.png").arg(QString::fromLocal8Bit(folder)));
        picker->close();
    });
    m.ButtonDFrom->click();
    for (int page = 0; page < m.PageControl->count(); ++page) {
        m.PageControl->setCurrentIndex(page);
        for (QTreeWidget *tree : m.PageControl->currentWidget()->findChildren<QTreeWidget *>())
            tree->expandAll();
        QCoreApplication::processEvents();
        m.grab().save(QStringLiteral("%1/reports-page%2.png").arg(QString::fromLocal8Bit(folder)).arg(page));
    }
}

} // namespace
