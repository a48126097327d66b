// gardix-worktime-report: runs a work-time report for a period over a
// database and writes the five report tables as CSV files, with the
// operator's work-time parameters of the card file. The user name and
// password of a server come from ISC_USER and ISC_PASSWORD.
#include "CommonPlaces.h"
#include "CommonTime.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "Reg.h"
#include "WorkTimeCsv.h"
#include "WorkTimeSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

#include <csignal>

#include <unistd.h>

namespace {

// The card file's page asks before a period longer than this.
constexpr int longPeriodDays = 365;

// How long a stop request waits for the current person before the program ends anyway.
constexpr unsigned stopGraceSeconds = 3;

// Set by SIGTERM or SIGINT: the run stops before its next person; one
// person of a long period may take long, so the alarm's default action
// ends the program after the grace time.
volatile std::sig_atomic_t stopRequested = 0;

void askToStop(int)
{
    stopRequested = 1;
    alarm(stopGraceSeconds);
}

QDate dateArgument(const QString &text)
{
    for (const char *format : {"dd.MM.yyyy", "yyyy-MM-dd"})
        if (const QDate date = QDate::fromString(text, QLatin1String(format)); date.isValid())
            return date;
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Computes the work-time report of a period and writes its tables as CSV."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("First day of the period (dd.MM.yyyy or yyyy-MM-dd)."), QStringLiteral("date")},
        {QStringLiteral("to"), QStringLiteral("Last day of the period."), QStringLiteral("date")},
        {QStringLiteral("persons"), QStringLiteral("Card ids, comma-separated (default: every card owner)."), QStringLiteral("ids")},
        {QStringLiteral("user"), QStringLiteral("The user whose work-time parameters apply (default: the shared ones)."), QStringLiteral("id"), QStringLiteral("0")},
        {QStringLiteral("out"), QStringLiteral("Folder for the CSV files."), QStringLiteral("folder"), QStringLiteral(".")},
        {QStringLiteral("long"), QStringLiteral("Allow a period longer than %1 days (a long run).").arg(longPeriodDays)},
    });
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("File path, or host:path on a server."));
    parser.process(app);
    QTextStream err(stderr);
    const QDate from = dateArgument(parser.value(QStringLiteral("from")));
    const QDate to = dateArgument(parser.value(QStringLiteral("to")));
    if (parser.positionalArguments().size() != 1 || !from.isValid() || !to.isValid() || to < from) {
        err << "Give one database and a period: --from DATE --to DATE (the first not after the last).\n";
        return 2;
    }
    // As the card file's page asks before such a period, a long one runs only when asked for.
    if (from.daysTo(to) > longPeriodDays && !parser.isSet(QStringLiteral("long"))) {
        err << "The period is longer than " << longPeriodDays << " days; give --long to run it anyway.\n";
        return 2;
    }
    std::vector<int> ids;
    for (const QString &id : parser.value(QStringLiteral("persons")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        ids.push_back(id.trimmed().toInt(&ok));
        if (!ok || ids.back() <= 0) {
            err << "Not a card id: " << id << "\n";
            return 2;
        }
    }
    try {
        PrepareEmbeddedFirebird();
        FBDatabase db;
        FBConnectParams params;
        params.path = parser.positionalArguments().constFirst();
        params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        params.password = qEnvironmentVariable("ISC_PASSWORD");
        try {
            db.attach(params);
        } catch (const EFBError &error) {
            err << DatabaseOpenFailureText(params.path, error) << "\n";
            return 1;
        }
        TReg reg;
        const TWorkTimeParams wtParams = LoadWorkTimeParams(reg, GetRKey_MAIN(4) + QStringLiteral("Cards"),
                                                            parser.value(QStringLiteral("user")).toInt());
        FBTransaction tr(&db, FBTransaction::readParams());
        tr.start();
        const WorkTimeModel model = LoadWorkTimeModel(db, tr);
        tr.commit();
        TWorkTimeReport report(model, wtParams);
        QStringList warnings;
        std::signal(SIGTERM, askToStop);
        std::signal(SIGINT, askToStop);
        WTRunProgress progress;
        progress.stopBefore = [](const WTPerson &) { return stopRequested != 0; };
        if (!RunWorkTimeReport(db, report, GetDayNumber(from), GetDayNumber(to), ids, progress, &warnings)) {
            err << "The work-time report was stopped.\n";
            return 1;
        }
        for (const QString &warning : std::as_const(warnings))
            err << warning << "\n";
        QString error;
        if (!WriteReportTablesCsv(report.tables(), parser.value(QStringLiteral("out")), &error)) {
            err << "Cannot write the report tables: " << error << "\n";
            return 1;
        }
        db.shutdownEngine();
    } catch (const std::exception &error) {
        err << QStringLiteral("Отчёт по рабочему времени не выполнен: ") << error.what() << "\n";
        return 1;
    }
    return 0;
}
