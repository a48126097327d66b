// basmar-pump-demo: what a look at the data transfer in the database
// manager's window needs on the demo site: a folder of the portable reader's
// tables as its own software kept them (written as the tests write Paradox
// tables), and an operator of the demo database who may use the manager.
#include "CommonRights.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ReaderFolder.h"
#include "PasswordHash.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <exception>

namespace {

// The demo's first operator gets the manager's own right (which grants all
// its operations) and the password.
void allowManager(const QString &path, const QString &password)
{
    PrepareEmbeddedFirebird();
    FBDatabase database;
    FBConnectParams params;
    params.path = path;
    params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    params.password = qEnvironmentVariable("ISC_PASSWORD");
    database.attach(params);
    FBTransaction transaction(&database);
    transaction.start();
    FBStatement statement(&database, &transaction);
    statement.setSQL(QStringLiteral("UPDATE RTYPES SET RIGHTS = ? WHERE ID = (SELECT PRIGHTTYPE FROM USERS WHERE ID = 1)"));
    statement.setParam(0, QStringLiteral(" %1/0/2 ").arg(GetRightIDByName(4, QStringLiteral("RIGHT_BASMAR"))));
    statement.execute();
    statement.setSQL(QStringLiteral("UPDATE USERS SET PASSWRD = ? WHERE ID = 1"));
    statement.setParam(0, HashPassword(password));
    statement.execute();
    transaction.commit();
    database.detach();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a folder of the portable reader's tables (--reader-folder), or lets the demo database's first "
        "operator use the database manager with a password (--manager DATABASE, the password on standard input)."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("reader-folder"), QStringLiteral("The folder to write."), QStringLiteral("folder")},
        {QStringLiteral("manager"), QStringLiteral("The demo database."), QStringLiteral("database")},
    });
    parser.process(app);
    try {
        if (parser.isSet(QStringLiteral("reader-folder")))
            WriteReaderFolder(parser.value(QStringLiteral("reader-folder")));
        if (parser.isSet(QStringLiteral("manager")))
            allowManager(parser.value(QStringLiteral("manager")), QTextStream(stdin).readLine());
    } catch (const std::exception &error) {
        QTextStream(stderr) << "basmar-pump-demo: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
