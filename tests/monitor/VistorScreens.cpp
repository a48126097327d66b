// Not a test: the monitor's main window on the demo site with its plans
// after a few events, saved into $VISTOR_SCREENS, so that it can be looked
// at. Run by hand (offscreen or under Xvfb).
#include "FormFindCard.h"
#include "FormLetHimGo.h"
#include "MonitorPlansFixture.h"
#include "ObjectMenus.h"
#include "TPlanView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

void save(QWidget &window, const QString &name)
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    window.grab().save(QDir(qEnvironmentVariable("VISTOR_SCREENS")).filePath(name + QStringLiteral(".png")));
}

TEST(VistorScreens, PlansAfterEvents)
{
    if (qEnvironmentVariableIsEmpty("VISTOR_SCREENS"))
        GTEST_SKIP() << "set VISTOR_SCREENS to a folder";
    MonitorPlansFixture f;
    f.startWatchingAll();
    f.form->resize(1200, 950);
    f.form->show();
    save(*f.form, QStringLiteral("vistor-plans"));
    // Ilya Gromov, then Anna Sokolova come in (the entry's strip keeps both,
    // the pass shows hers); the office's window loop raises the alarm.
    f.pass(MonitorPlansFixture::EntryReader, 102, 1, 1);
    f.pass(MonitorPlansFixture::EntryReader, 101, 1, 2);
    f.form->States->ShowEventOnPlans(MonitorPlansFixture::event(117, MonitorPlansFixture::OfficeGuardZone));
    save(*f.form, QStringLiteral("vistor-plans-events"));
    f.form->Plans->ScrollBoxList.first()->ensureVisible(0, 0);
    save(*f.form, QStringLiteral("vistor-plans-strip"));
    f.form->Plans->SetZoom(50);
    save(*f.form, QStringLiteral("vistor-plans-50"));
    f.form->Plans->SetZoom(100);

    QMenu *manage = f.form->Menus->PopupMenuManageObject;
    manage->popup(f.form->mapToGlobal(QPoint(100, 100)));
    manage->actions().first()->menu()->popup(f.form->mapToGlobal(QPoint(300, 100)));
    save(*manage, QStringLiteral("vistor-manage-menu"));
    save(*manage->actions().first()->menu(), QStringLiteral("vistor-manage-panel"));
    manage->actions().first()->menu()->close();
    manage->close();

    f.form->ActionFindCard->setChecked(true);
    TFormFindCard &find = *f.form->FindCard;
    find.ActionGetEventsExecute();
    save(find, QStringLiteral("vistor-find-person"));
    TFormLetHimGo letThrough(*f.dm, find.CurrentCard(), 1, 0);
    letThrough.show();
    letThrough.adjustSize();
    save(letThrough, QStringLiteral("vistor-let-through"));
}

} // namespace
