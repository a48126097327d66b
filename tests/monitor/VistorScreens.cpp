// Not a test: the monitor's main window on the demo site with its plans
// after a few events, saved into $VISTOR_SCREENS, so that it can be looked
// at. Run by hand (offscreen or under Xvfb).
#include "CommonTime.h"
#include "FormFindCard.h"
#include "FormLetHimGo.h"
#include "MonitorPlansFixture.h"
#include "ObjectMenus.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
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

// A moment as the wire records carry it: days since 1899-12-30.
double wireDays(const QDateTime &moment)
{
    return QDate(1899, 12, 30).daysTo(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// The live list as a server fills it: passes and a refusal at the office's
// readers with their keys and owners, and a guard alarm; the object and key
// columns shown with their pictures.
TEST(VistorScreens, LiveList)
{
    if (qEnvironmentVariableIsEmpty("VISTOR_SCREENS"))
        GTEST_SKIP() << "set VISTOR_SCREENS to a folder";
    VistorWindowFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.resize(1600, 1000);
    form.show();
    for (const char *column : {"LObject", "LKeyName", "CComment", "CFIO"})
        form.DBGridEvents->columnByField(QString::fromLatin1(column))->setVisible(true);
    const int today = GetDayNumber(QDate::currentDate());
    const struct
    {
        int event, object, owner;
        const char *objectName;
    } events[] = {{100, 1, 1, "Вход в офис"}, {100, 2, 2, "Выход из офиса"}, {101, 1, 0, "Вход в офис"},
                  {117, 1, 0, "Офис"},        {100, 1, 2, "Вход в офис"}};
    int t = 9 * 3600 * 1000;
    for (const auto &e : events) {
        gardix::link::TEventData record = gardix::link::TEventData::make();
        record.D = today;
        record.T = t += 60000;
        record.Event = e.event;
        record.PObject = e.object;
        record.LObject.setText(QString::fromUtf8(e.objectName));
        if (e.owner) {
            const QStringList owner = f.db.rows(QStringLiteral("SELECT C.ID, C.NAME1, C.NAME2, C.NAME3, K.ID, K.K, K.NAME "
                                                               "FROM CARDS C JOIN CKEYS CK ON CK.PCARD = C.ID "
                                                               "JOIN KEYS K ON K.ID = CK.PKEY WHERE C.ID = %1").arg(e.owner))
                                          .value(0).split(QLatin1Char('|'));
            record.PCard = owner[0].toInt();
            record.LName1.setText(owner[1]);
            record.LName2.setText(owner[2]);
            record.LName3.setText(owner[3]);
            const QString card = QStringLiteral(" FROM CARDS WHERE ID = %1").arg(e.owner);
            record.DPhoto = wireDays(f.db.scalar(QStringLiteral("SELECT DPHOTO") + card).toDateTime());
            record.DFields = wireDays(f.db.scalar(QStringLiteral("SELECT DFIELDS") + card).toDateTime());
            record.PKey = owner[4].toInt();
            record.LKey = int(owner[5].toUInt() ^ 0x80000000u);
            record.LKeyName.setText(owner[6]);
        }
        form.QueueEvent(record);
    }
    form.TimerVistorTimer();
    save(form, QStringLiteral("vistor-live-list"));
    form.ActionShowFields->trigger();
    form.Events.TableVistor.first();
    save(form, QStringLiteral("vistor-live-list-first-row"));
    form.Events.TableVistor.last();
    form.Events.TableVistor.prior();
    save(form, QStringLiteral("vistor-live-list-alarm"));
}

TEST(VistorScreens, PlansAfterEvents)
{
    if (qEnvironmentVariableIsEmpty("VISTOR_SCREENS"))
        GTEST_SKIP() << "set VISTOR_SCREENS to a folder";
    MonitorPlansFixture f;
    f.startWatchingAll();
    f.form->resize(1600, 1000);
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

// The operator's switches: the monitor's menu with its view switches, the
// actions menu with an alarm's sound switched off, and the window after an
// alarm shown with it silenced.
TEST(VistorScreens, Switches)
{
    if (qEnvironmentVariableIsEmpty("VISTOR_SCREENS"))
        GTEST_SKIP() << "set VISTOR_SCREENS to a folder";
    MonitorPlansFixture f;
    f.startWatchingAll();
    TFormMain &form = *f.form;
    form.resize(1200, 950);
    form.show();
    form.ActionSoundEvent->trigger();
    form.ActionShowStatus->trigger();
    form.MenuMonitor->popup(form.mapToGlobal(QPoint(10, 30)));
    save(*form.MenuMonitor, QStringLiteral("vistor-menu-monitor"));
    form.MenuMonitor->close();
    form.MenuActions->popup(form.mapToGlobal(QPoint(80, 30)));
    save(*form.MenuActions, QStringLiteral("vistor-menu-actions-silenced"));
    form.MenuActions->close();
    form.ActionShowStatus->trigger();
    gardix::link::TEventData alarm = gardix::link::TEventData::make();
    alarm.D = GetDayNumber(QDate::currentDate());
    alarm.T = 10 * 3600 * 1000;
    alarm.Event = 117;
    alarm.PObject = MonitorPlansFixture::WindowLoop;
    alarm.LObject.setText(QStringLiteral("Окно офиса"));
    form.QueueEvent(alarm);
    form.TimerVistorTimer();
    save(form, QStringLiteral("vistor-alarm-silenced"));
}

} // namespace
