// The report generator's main window on a real database, offscreen.
#include "ReportsWindowFixture.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TEST(ReportsFormMain, Smoke)
{
    ReportsWindowFixture f;
    f.startSeeded();
    for (QTreeWidget *tree : {f.form->TreeViewEvents, f.form->TreeViewAllObjects, f.form->TreeViewObjects,
                              f.form->TreeViewCardKeys, f.form->TreeViewCards, f.form->TreeViewAZones,
                              f.form->TreeViewSystems})
        qDebug().noquote() << tree->objectName() << "\n" << ReportsWindowFixture::dump(tree).mid(0, 40).join('\n');
    f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("12.03.2026"));
    f.form->ActionRunExecute();
    qDebug() << f.shownHours() << f.form->FilterStr;
}

} // namespace
