// gardix-worktime-report: runs a work-time report for a period over a
// database and writes the five report tables as CSV files, with the
// operator's work-time parameters of the card file. The user name and
// password of a server come from ISC_USER and ISC_PASSWORD. It needs no
// screen; its texts are Russian, as the programs' are.
#include "CommonPlaces.h"
#include "CommonTime.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "QtTexts.h"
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
    LoadQtTexts();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Считает отчёт по рабочему времени за период и сохраняет его таблицы в файлы CSV."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("Первый день периода (дд.ММ.гггг или гггг-ММ-дд)."), QStringLiteral("дата")},
        {QStringLiteral("to"), QStringLiteral("Последний день периода."), QStringLiteral("дата")},
        {QStringLiteral("persons"), QStringLiteral("Номера карточек через запятую (по умолчанию все владельцы)."),
         QStringLiteral("номера")},
        {QStringLiteral("user"), QStringLiteral("Пользователь, чьи параметры рабочего времени применяются (по умолчанию общие)."),
         QStringLiteral("номер"), QStringLiteral("0")},
        {QStringLiteral("out"), QStringLiteral("Папка для файлов CSV."), QStringLiteral("папка"), QStringLiteral(".")},
        {QStringLiteral("long"), QStringLiteral("Разрешить период длиннее %1 дней (долгий расчёт).").arg(longPeriodDays)},
    });
    parser.addPositionalArgument(QStringLiteral("база"), QStringLiteral("Путь к файлу или сервер:путь."));
    parser.process(app);
    QTextStream err(stderr);
    const QDate from = dateArgument(parser.value(QStringLiteral("from")));
    const QDate to = dateArgument(parser.value(QStringLiteral("to")));
    if (parser.positionalArguments().size() != 1 || !from.isValid() || !to.isValid() || to < from) {
        err << QStringLiteral("Укажите одну базу данных и период: --from ДАТА --to ДАТА (первая не позже второй).\n");
        return 2;
    }
    // As the card file's page asks before such a period, a long one runs only when asked for.
    if (from.daysTo(to) > longPeriodDays && !parser.isSet(QStringLiteral("long"))) {
        err << QStringLiteral("Период длиннее %1 дней; чтобы всё же посчитать его, укажите --long.\n").arg(longPeriodDays);
        return 2;
    }
    std::vector<int> ids;
    for (const QString &id : parser.value(QStringLiteral("persons")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        ids.push_back(id.trimmed().toInt(&ok));
        if (!ok || ids.back() <= 0) {
            err << QStringLiteral("Не номер карточки: %1\n").arg(id);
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
            err << QStringLiteral("Отчёт по рабочему времени прерван.\n");
            return 1;
        }
        for (const QString &warning : std::as_const(warnings))
            err << warning << "\n";
        QString error;
        if (!WriteReportTablesCsv(report.tables(), parser.value(QStringLiteral("out")), &error)) {
            err << QStringLiteral("Не удалось сохранить таблицы отчёта: %1\n").arg(error);
            return 1;
        }
        db.shutdownEngine();
    } catch (const std::exception &error) {
        err << QStringLiteral("Отчёт по рабочему времени не выполнен: ") << error.what() << "\n";
        return 1;
    }
    return 0;
}
