// Another program editing the card file: attaches the database given
// first and, on the CARDS row whose ID follows, either enters edit and
// holds it ("lock": prints "locked", cancels when its standard input
// closes) or deletes the row ("delete": prints "deleted").
#include "EmbeddedFirebird.h"
#include "FTable.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return 2;
    PrepareEmbeddedFirebird();
    FBDatabase database;
    FBConnectParams params;
    params.path = args[0];
    params.user = QStringLiteral("SYSDBA");
    database.attach(params);
    FBTransaction read(&database, FBTransaction::readParams());
    TFTable cards;
    cards.setDatabase(&database);
    cards.setTransaction(&read);
    cards.setTableName("CARDS");
    cards.open();
    if (!cards.locate("ID", args[2].toInt()))
        return 3;
    QTextStream out(stdout);
    if (args[1] == "lock") {
        cards.edit();
        out << "locked" << Qt::endl;
        char line[64];
        while (fgets(line, sizeof line, stdin)) {
        }
        cards.cancel();
    } else {
        cards.remove();
        out << "deleted" << Qt::endl;
    }
    cards.close();
    database.detach();
    return 0;
}
