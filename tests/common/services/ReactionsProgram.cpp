// A program with its own command line that loads the reactions of a
// database, writes one journal row and tells what started:
//   reactions_program <database> [switches...]
// prints "reactions <loaded> runs <queued> timer <0|1>".
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "Reactions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    PrepareEmbeddedFirebird();
    TDM dm;
    FBConnectParams params;
    params.path = application.arguments().value(1);
    params.user = QStringLiteral("SYSDBA");
    dm.Connect(params);
    TReactions reactions(dm);
    reactions.TableFActionsAfterRefresh();
    TJournalEvent row;
    row.event = 20;
    dm.AddEvent(row);
    std::printf("reactions %d runs %d timer %d\n", int(reactions.definitions().size()),
                int(reactions.DoActions().size()), dm.TimerExecuteActions.isActive() ? 1 : 0);
    dm.Disconnect();
    return 0;
}
