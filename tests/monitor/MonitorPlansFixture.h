#pragma once
#include "CommonBridge.h"
#include "CommonRights.h"
#include "MonitorPlans.h"
#include "ObjectStates.h"
#include "SocketRecords.h"
#include "TMImage.h"
#include "VistorWindowFixture.h"

// The demo site's floor plan (the office zone, its two readers, the guard
// zone, the first door's relay, the window loop, the photo frame at the
// entry and the buttons that open the zone and disarm the guard zone) and a
// second plan of the store: the photo frame at the exit, the exit button
// and the control points' query grid.
class MonitorPlansFixture : public VistorWindowFixture
{
public:
    static constexpr int StorePlan = 2;
    static constexpr int EntryReader = 1, ExitReader = 2, DoorRelay = 3, ExitButton = 7, WindowLoop = 9;
    static constexpr int OfficeZone = 1, OfficeGuardZone = 1;
    static constexpr int GuardZoneOnPlan = 5; // the guard zone's POBJECTS row on the floor plan
    const int QueryLook;                      // the control points' query object

    MonitorPlansFixture()
        : QueryLook(db.scalar(QStringLiteral("SELECT ID FROM OBJECTS WHERE NAME = 'Контрольные точки'")).toInt())
    {
        db.run({QStringLiteral("INSERT INTO PLANS (ID, N, NAME, X, Y, W, H) VALUES (2, 2, 'Склад', 0, 0, 0, 0)"),
                object(14, ExitReader, 5, 1, 100, 10, 20, 27), object(15, 0, 29, QueryLook, 10, 50, 80, 40),
                object(17, ExitButton, 1, 1, 130, 10, 10, 10)});
    }

    static QString object(int id, int bound, int kind, int look, int x, int y, int w, int h)
    {
        return QStringLiteral("INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE, X, Y, W, H) "
                              "VALUES (2, %1, %2, %3, %4, %5, %6, %7, %8)")
            .arg(id).arg(bound).arg(kind).arg(look).arg(x).arg(y).arg(w).arg(h);
    }

    // An operator of the monitor holding only the rights named and these
    // object rights ("id/type" entries, granted).
    int addPartialOperator(const QString &name, const QStringList &rights, const QStringList &objectRights)
    {
        const int user = addOperator(name, {QStringLiteral("RIGHT_VISTOR")}, 3);
        QString text = QStringLiteral(" %1/0/3 ").arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_VISTOR")));
        for (const QString &right : rights)
            text += QStringLiteral("%1/0/2 ").arg(GetRightIDByName(CommonLibID(), right));
        for (const QString &entry : objectRights)
            text += entry + QStringLiteral("/2 ");
        db.run({QStringLiteral("UPDATE RTYPES SET RIGHTS = '%1' WHERE ID = (SELECT PRIGHTTYPE FROM USERS WHERE ID = %2)")
                    .arg(text).arg(user)});
        return user;
    }

    TMonitorPlans &plans() { return *form->Plans; }
    // The first plan object of the kind bound to the object.
    TMImage *find(int objectId, int kind)
    {
        const QList<TMImage *> found = plans().FindObjects(objectId, PlanKindSets::Of({kind}));
        return found.isEmpty() ? nullptr : found.first();
    }

    // A pass at the reader by the demo's owner of that table number, shown
    // the way the window shows what a Server sends (n keeps passes apart).
    void pass(int reader, int number, int maket, int n)
    {
        gardix::link::TEventData record = gardix::link::TEventData::make();
        record.Priority = 1;
        record.D = 739000;
        record.T = 9 * 3600 * 1000 + n * 1000;
        record.Event = 100;
        record.PObject = reader;
        record.PCard = db.scalar(QStringLiteral("SELECT ID FROM CARDS WHERE N = %1").arg(number)).toInt();
        record.PMaket = maket;
        record.LTabN = number;
        const QStringList owner = db.rows(QStringLiteral("SELECT C.NAME1, C.NAME2, C.NAME3, F.NAME, D.NAME FROM CARDS C "
                                                         "JOIN FIRMS F ON F.ID = C.PFIRM JOIN DEPARTS D ON D.ID = C.PDEPARTMENT "
                                                         "WHERE C.N = %1").arg(number))
                                      .value(0).split(QLatin1Char('|'));
        record.LName1.setText(owner.value(0));
        record.LName2.setText(owner.value(1));
        record.LName3.setText(owner.value(2));
        record.LFirm.setText(owner.value(3));
        record.LDepartment.setText(owner.value(4));
        form->QueueEvent(record);
        form->TimerVistorTimer();
    }

    static TShownEvent event(int event, int pObject, int commentType = 0, int pCard = 0,
                             const QDateTime &moment = QDateTime(QDate(2026, 12, 1), QTime(10, 0)))
    {
        TShownEvent shown;
        shown.event = event;
        shown.pObject = pObject;
        shown.commentType = commentType;
        shown.pCard = pCard;
        shown.moment = moment;
        return shown;
    }
};
