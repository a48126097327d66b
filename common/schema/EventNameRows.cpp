#include "EventNameRows.h"

#include "CommonBridge.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QSet>

QList<int> TypedEvents()
{
    QList<int> typed;
    for (int event = 0; event < GetNEventsW(); ++event)
        if (GetEventTypeW(event) > 0)
            typed << event;
    return typed;
}

int CompleteEventNames(FBDatabase &database)
{
    const QList<int> typed = TypedEvents();
    FBTransaction transaction(&database);
    transaction.start();
    FBStatement statement(&database, &transaction);
    statement.setSQL(QStringLiteral("SELECT ID FROM ENAMES"));
    statement.execute();
    QSet<int> present;
    int rows = 0;
    while (statement.fetch()) {
        present.insert(statement.asInt(0));
        ++rows;
    }
    int added = 0;
    if (rows != typed.size()) {
        FBStatement forget(&database, &transaction);
        statement.setSQL(QStringLiteral(
            "INSERT INTO ENAMES (ID, NAME, COLOR, PRIORITY, TVIEW, TCHECK) VALUES (?, ?, 0, 0, 0, 0)"));
        // A database prepared for replication logs every insert in REPLICS.
        // Every database completes its own names from the same library, so
        // carrying these rows across would only offer another database rows
        // it has (a key conflict there) or makes itself: the log forgets them.
        forget.setSQL(QStringLiteral("DELETE FROM REPLICS WHERE TABLENAME = 'ENAMES' AND ACT = 1 AND ID1 = ?"));
        for (const int event : typed) {
            if (present.contains(event))
                continue;
            statement.setParam(0, event);
            statement.setParam(1, GetEventNameW(event));
            statement.execute();
            forget.setParam(0, event);
            forget.execute();
            ++added;
        }
    }
    transaction.commit();
    return added;
}
