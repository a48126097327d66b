// gardix-demo-site: the demo's step between creating the demo database and
// starting Server: points the demo site's controller at a controller (or its
// emulator) on this machine; and, after the run, prints what the database holds.
#include "DemoSite.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <exception>

namespace {

// Gives 0 for an option that was left out, and toInt also gives 0 for text it cannot read as a
// number. With just one of the two port options given, ConnectDemoController therefore receives 0
// for the other.
int portOption(const QCommandLineParser &parser, const QString &name)
{
    return parser.isSet(name) ? parser.value(name).toInt() : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Points the demo site's controller at TCP ports of this machine (both port options), or prints what "
        "the database holds (--show)."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("controller-port"), QStringLiteral("The controller's TCP port."), QStringLiteral("port")},
        {QStringLiteral("monitor-port"), QStringLiteral("The port on which Server serves monitors."),
         QStringLiteral("port")},
        {QStringLiteral("show"), QStringLiteral("Print what the database holds.")},
    });
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("The demo database file."));
    parser.process(app);
    const bool connect = parser.isSet(QStringLiteral("controller-port")) || parser.isSet(QStringLiteral("monitor-port"));
    // showHelp ends the process with exit code 2, so the code below can count on exactly one path
    // and at least one job to do.
    if (parser.positionalArguments().size() != 1 || (!connect && !parser.isSet(QStringLiteral("show"))))
        parser.showHelp(2);
    const QString path = parser.positionalArguments().constFirst();
    QTextStream out(stdout);
    try {
        PrepareEmbeddedFirebird();
        FBDatabase database;
        FBConnectParams params;
        params.path = path;
        // The default name applies when ISC_USER is not set at all; a variable set to an empty
        // text is taken as it is. Without ISC_PASSWORD the password is empty.
        params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        params.password = qEnvironmentVariable("ISC_PASSWORD");
        database.attach(params);
        // Changing comes before printing, so a run with the port options and --show together
        // prints the database as it stands after the change.
        if (connect)
            ConnectDemoController(database, portOption(parser, QStringLiteral("controller-port")),
                                  portOption(parser, QStringLiteral("monitor-port")));
        if (parser.isSet(QStringLiteral("show")))
            out << "База данных " << path << "\n" << DescribeDatabase(database);
        database.detach();
    } catch (const std::exception &error) {
        // The path is part of the message because a failure in any step of the block ends up here,
        // with exit code 1.
        QTextStream(stderr) << "gardix-demo-site: " << path << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
