// Attaches to the database named on the command line and posts the event
// named there, committing it: the other side of the event tests.
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBTransaction.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fb_event_poster DATABASE EVENT\n");
        return 2;
    }
    try {
        PrepareEmbeddedFirebird();
        FBDatabase db;
        db.attach({QString::fromLocal8Bit(argv[1]), "SYSDBA", {}, {}, "UTF8"});
        FBTransaction transaction(&db);
        // Quotes in the name are doubled, so it stays one literal.
        transaction.executeImmediate(
            "execute block as begin post_event '" + QString::fromLocal8Bit(argv[2]).replace("'", "''") + "'; end");
        transaction.commit();
    } catch (const EFBError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
