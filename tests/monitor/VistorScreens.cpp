// Not a test: the monitor's main window on the demo site with its plans
// after a few events, saved into $VISTOR_SCREENS, so that it can be looked
// at. Run by hand (offscreen or under Xvfb).
#include "FormFindCard.h"
#include "FormLetHimGo.h"
#include "MonitorPlansFixture.h"

#include <QApplication>
#include <QDir>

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
    VistorWindowFixture f;
    f.startWatchingAll();
    f.form->resize(1200, 950);
    f.form->show();
    save(*f.form, QStringLiteral("vistor-plans"));
    // Anna Sokolova comes in; the office's window loop raises the alarm.
    f.form->States->ShowEventOnPlans(MonitorPlansFixture::event(100, MonitorPlansFixture::EntryReader, 0, 1));
    f.form->States->ShowEventOnPlans(MonitorPlansFixture::event(117, MonitorPlansFixture::OfficeGuardZone));
    save(*f.form, QStringLiteral("vistor-plans-events"));
    f.form->Plans->SetZoom(50);
    save(*f.form, QStringLiteral("vistor-plans-50"));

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
