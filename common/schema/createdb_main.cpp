// gardix-createdb: makes a new Gardix database from the schema.
// The user name and password of a server come from ISC_USER and ISC_PASSWORD,
// never from the command line.
#include "DemoSite.h"
#include "EFBError.h"
#include "EventNameRows.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "SchemaCatalogue.h"
#include "SchemaScripts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdlib>

namespace {

bool isLocalPath(const QString &path)
{
    // "host:path" reaches a server; "C:" style drive letters do not occur here.
    return !path.contains(':');
}

// Arguments reach the program as bytes; one that is not UTF-8 would be
// decoded into another name, and a database of that other name created.
const char *firstNonUtf8Argument(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QString::fromUtf8(bytes).toUtf8() != bytes) // bad bytes decode as U+FFFD
            return argv[i];
    }
    return nullptr;
}

FBConnectParams connectParams(const QString &path)
{
    FBConnectParams params;
    params.path = path;
    params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    params.password = qEnvironmentVariable("ISC_PASSWORD");
    return params;
}

// What --show and --catalogue print of an attached database.
void printDatabase(const QCommandLineParser &parser, FBDatabase &database, const QString &path, QTextStream &out)
{
    if (parser.isSet(QStringLiteral("catalogue")))
        out << SchemaCatalogue(database);
    if (parser.isSet(QStringLiteral("show")))
        out << "База данных " << path << "\n" << DescribeDatabase(database);
}

int showExisting(const QCommandLineParser &parser, const QString &path, QTextStream &out, QTextStream &err)
{
    try {
        PrepareEmbeddedFirebird();
        FBDatabase database;
        database.attach(connectParams(path));
        printDatabase(parser, database, path, out);
        database.detach();
    } catch (const std::exception &error) {
        err << "Cannot open the database " << path << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const char *bad = firstNonUtf8Argument(argc, argv)) {
        QTextStream(stderr) << "The argument \"" << QByteArray(bad).toPercentEncoding("/ :._-~")
                            << "\" is not valid UTF-8 (shown percent-encoded); "
                               "give the database path in UTF-8.\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new Gardix database from the schema."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("demo"), QStringLiteral("Fill the database with a small demo site.")},
        {QStringLiteral("show"), QStringLiteral("Print what the database holds.")},
        {QStringLiteral("catalogue"), QStringLiteral("Print the catalogue of schema objects.")},
        {QStringLiteral("force"), QStringLiteral("Replace an existing database file.")},
        {QStringLiteral("no-forced-writes"),
         QStringLiteral("Skip the disk synchronisation of commits (for throw-away test databases only).")},
    });
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("File path, or host:path on a server."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString path = parser.positionalArguments().constFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);

    const bool looks = parser.isSet(QStringLiteral("show")) || parser.isSet(QStringLiteral("catalogue"));
    if (isLocalPath(path) && QFile::exists(path)) {
        // Looking at an existing database changes nothing in it.
        if (looks && !parser.isSet(QStringLiteral("force")) && !parser.isSet(QStringLiteral("demo")))
            return showExisting(parser, path, out, err);
        if (!parser.isSet(QStringLiteral("force"))) {
            err << "The database " << path << " already exists (use --force to replace it).\n";
            return 1;
        }
        QFile::remove(path);
    }
    try {
        PrepareEmbeddedFirebird();
        FBDatabase database;
        FBConnectParams params = connectParams(path);
        params.forcedWrites = !parser.isSet(QStringLiteral("no-forced-writes"));
        CreateGardixDatabase(database, params);
        if (parser.isSet(QStringLiteral("demo")))
            FillDemoSite(database);
        CompleteEventNames(database);
        printDatabase(parser, database, path, out);
        database.detach();
    } catch (const std::exception &error) {
        err << "Cannot create the database " << path << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
