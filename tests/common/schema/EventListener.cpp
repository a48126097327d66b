// Listens for database events in a process of its own, as another program on
// the machine would: attaches the database given first, registers the event
// names that follow, prints "ready", then one line "<name> <count>" per alert.
// Ends when its standard input closes.
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBEvents.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    PrepareEmbeddedFirebird();
    FBDatabase database;
    FBConnectParams params;
    params.path = args.first();
    params.user = QStringLiteral("SYSDBA");
    database.attach(params);
    FBEvents events(&database);
    events.setEvents(args.mid(1));
    QTextStream out(stdout);
    QObject::connect(&events, &FBEvents::eventAlert, [&](const QString &name, int count) {
        out << name << ' ' << count << Qt::endl;
    });
    events.registerEvents();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    out << "ready" << Qt::endl;
    const int result = app.exec();
    events.unregisterEvents();
    database.detach();
    return result;
}
