// basmar-pump-demo: what a look at the data transfer in the database
// manager's window needs on the demo site: a folder of the portable reader's
// tables as its own software kept them (written as the tests write Paradox
// tables), and an operator of the demo database who may use the manager.
#include "CommonRights.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ParadoxWriter.h"
#include "PasswordHash.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <exception>

namespace {

// Operators, guards, readers, a control point, a route and one round of
// readings this morning, registered at noon.
void writeReaderFolder(const QString &folder)
{
    QDir().mkpath(folder);
    const char *const reader = "F1020304A5060708";
    const char *const gate = "5A0000012345AB01";
    const char *const store = "5A0000012345CD01";
    const char *const guard = "770000000A1B2C01";
    const char *const chief = "C3000000000BBB01";
    WriteParadoxTable(folder, QStringLiteral("Users"),
                      {{"Name", pxfAlpha, 40}, {"Key", pxfAlpha, 16}, {"IsRegister", pxfLogical, 1},
                       {"IsAdmin", pxfLogical, 1}, {"IsKRs", pxfLogical, 1}, {"IsPrEvs", pxfLogical, 1}},
                      {{QStringLiteral("Начальник охраны"), chief, true, true, false, false},
                       {QStringLiteral("Дежурный"), "C3000000000CCC01", true, false, true, true},
                       {QStringLiteral("Кравцов Олег Петрович"), guard, false, false, false, false},
                       {QStringLiteral("Лаптев Семен"), "770000000A1B3D01", false, false, false, false}});
    WriteParadoxTable(folder, QStringLiteral("Keys"),
                      {{"Name", pxfAlpha, 30}, {"Key", pxfAlpha, 16}, {"IsKR", pxfLogical, 1},
                       {"IsPrBook", pxfLogical, 1}},
                      {{QStringLiteral("Обходчик 1"), reader, true, false},
                       {QStringLiteral("Точка 1 ворота"), gate, false, false},
                       {QStringLiteral("Точка 2 склад"), store, false, false}});
    WriteParadoxTable(folder, QStringLiteral("Pathes"), {{"ID", pxfLong, 4}, {"Name", pxfAlpha, 30}},
                      {{1, QStringLiteral("Ночной обход")}});
    WriteParadoxTable(folder, QStringLiteral("PPathes"), {{"PathID", pxfLong, 4}, {"ID", pxfLong, 4}, {"Key", pxfAlpha, 16}},
                      {{1, 1, gate}, {1, 2, store}});
    const QDate today = QDate::currentDate();
    const QDateTime registered(today, QTime(12, 0, 20));
    QList<QVariantList> readings;
    for (int round = 0; round < 3; ++round) {
        readings << QVariantList{QDateTime(today, QTime(1 + 3 * round, 5)), registered, gate};
        readings << QVariantList{QDateTime(today, QTime(1 + 3 * round, 20)), registered, store};
    }
    WriteParadoxTable(folder, QStringLiteral("KRREvs"),
                      {{"Date", pxfTimestamp, 8}, {"DateReg", pxfTimestamp, 8}, {"Key", pxfAlpha, 16}}, readings);
    WriteParadoxTable(folder, QStringLiteral("KREvents"),
                      {{"DateReg", pxfTimestamp, 8}, {"IDKR", pxfAlpha, 16}, {"KeyReg", pxfAlpha, 16},
                       {"KeyGuard", pxfAlpha, 16}},
                      {{registered, reader, chief, guard}});
}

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
            writeReaderFolder(parser.value(QStringLiteral("reader-folder")));
        if (parser.isSet(QStringLiteral("manager")))
            allowManager(parser.value(QStringLiteral("manager")), QTextStream(stdin).readLine());
    } catch (const std::exception &error) {
        QTextStream(stderr) << "basmar-pump-demo: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
