// gardix-report: a small host of the report library for trying templates
// out on a database without a client program. It attaches the database (as
// SYSDBA with the embedded engine, or the user given), loads libLodrin.so
// from its own folder as the report tools do, and lends the library its
// attachment.
//   gardix-report [--design | --print] [--user NAME] [--export FILE]
//                 [--value NAME=VALUE]... [--no-ask] DATABASE TEMPLATE
// --export saves what the preview shows into FILE (PDF, XLSX, CSV, HTML, RTF or
// page images, by its extension) and closes the preview, as the preview's
// own export button would. --value answers a control of the template's
// dialog pages (a date as dd.mm.yyyy, a check box as 1 or 0); a page whose
// every control is answered is not shown. With --no-ask, and always with
// --export, no page is shown: a control without a value takes its
// template's own, and one without that fails the run, naming it.
// An export whose template has fields that printed empty (a column the data
// lacks, a field that fails to evaluate) names each on standard error and
// ends with code 3; any other failure ends with 1.
// An export and a print with --no-ask need no screen: without a display
// they run on Qt's offscreen platform. The designer, the preview (which
// nobody would see, and which would wait for ever) and a print that may ask
// need one; without it the program says so and ends with code 2.
// Each template keeps its own settings (paper, printer, copies), under a key
// named after its file, as the programs keep them per report.
#include "QtTexts.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "ProgramState.h"
#include "TerminationSignals.h"
#include "Win1251.h"
#include "WindowPlatform.h"
#include "Zentor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace {

using ReportExport = int32_t (*)(void *, void *, const char *, const char *, const char *, TCallBack, intptr_t);

struct Host
{
    FBDatabase *database = nullptr;
    // The dialog pages' values as the library asks for them: NAME=VALUE lines.
    QString dialogValues;
    bool unattended = false;
    QByteArray text;
};

intptr_t callBack(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
{
    Host &host = *reinterpret_cast<Host *>(lpData);
    const auto answer = [&host](const QString &value) {
        host.text = toWin1251(value);
        return reinterpret_cast<intptr_t>(host.text.constData());
    };
    switch (char(lParam)) {
    case '-': QCoreApplication::processEvents(); return 0;
    case 'D': return answer(host.database->params().path);
    case 'P':
        return answer(QStringLiteral("user_name=%1\r\nlc_ctype=UTF8\r\nattachment=%2")
                          .arg(host.database->params().user)
                          .arg(*host.database->handle()));
    case 'Q': return host.dialogValues.isEmpty() ? 0 : answer(host.dialogValues);
    case 'q': return host.unattended ? 1 : 0;
    case 'S': std::fprintf(stderr, "%s\n", qPrintable(fromWin1251(QByteArray(reinterpret_cast<const char *>(lpInfo))))); return 0;
    default: return 0;
    }
}

// Presses the preview's export once it is open and complete, names every
// field that printed empty on standard error (fieldsFailed then set), then
// closes the preview.
void exportWhenShown(const QString &fileName, bool &fieldsFailed)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fileName, &fieldsFailed] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != QLatin1String("ReportPreview") || !widget->isVisible())
                continue;
            // The first pages show while the rest are laid out.
            bool complete = false;
            QMetaObject::invokeMethod(widget, "isComplete", Q_RETURN_ARG(bool, complete));
            if (!complete)
                continue;
            bool saved = false;
            QMetaObject::invokeMethod(widget, "exportTo", Q_RETURN_ARG(bool, saved), Q_ARG(QString, fileName));
            QStringList problems;
            QMetaObject::invokeMethod(widget, "fieldProblems", Q_RETURN_ARG(QStringList, problems));
            for (const QString &problem : std::as_const(problems))
                std::fprintf(stderr, "Поле напечатано пустым: %s\n", qPrintable(problem));
            fieldsFailed = !problems.isEmpty();
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "NOT saved", qPrintable(fileName));
            QMetaObject::invokeMethod(widget, "reject");
            timer->stop();
        }
    });
    timer->start(100);
}

// The --value switches as the library takes them, one line each; empty
// after telling why one cannot be handed over.
std::optional<QString> dialogValueLines(const QStringList &values)
{
    for (const QString &value : values) {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            std::fprintf(stderr, "--value %s: значение поля диалога — одна строка\n", qPrintable(value));
            return std::nullopt;
        }
        if (!canEncodeWin1251(value)) {
            std::fprintf(stderr, "--value %s: в значении есть знаки, которых нет в Windows-1251\n", qPrintable(value));
            return std::nullopt;
        }
    }
    return values.join(QStringLiteral("\r\n"));
}

void describeSwitches(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Просмотр, печать, конструктор и сохранение в файл отчёта по шаблону."));
    parser.addHelpOption();
    parser.addOptions({{QStringLiteral("design"), QStringLiteral("Открыть шаблон в конструкторе отчётов.")},
                       {QStringLiteral("print"), QStringLiteral("Напечатать отчёт.")},
                       {QStringLiteral("user"), QStringLiteral("Пользователь базы данных."), QStringLiteral("имя"),
                        QStringLiteral("SYSDBA")},
                       {QStringLiteral("export"),
                        QStringLiteral("Сохранить отчёт в файл (PDF, XLSX, CSV, HTML, RTF или рисунки страниц, по расширению); "
                                       "экран не нужен."),
                        QStringLiteral("файл")},
                       {QStringLiteral("value"), QStringLiteral("Значение поля диалога отчёта (можно несколько раз)."),
                        QStringLiteral("имя=значение")},
                       {QStringLiteral("no-ask"),
                        QStringLiteral("Не показывать страницы диалога; с --print отчёт печатается и без экрана.")}});
    parser.addPositionalArgument(QStringLiteral("база"), QStringLiteral("Файл базы данных."));
    parser.addPositionalArgument(QStringLiteral("шаблон"), QStringLiteral("Шаблон отчёта (.fr3)."));
}

// What a run without a screen cannot do, in the user's words; empty when
// the run needs no window.
QString needsScreen(const QCommandLineParser &parser)
{
    const bool print = parser.isSet(QStringLiteral("print"));
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("export"))
        || (print && parser.isSet(QStringLiteral("no-ask"))))
        return {};
    if (parser.isSet(QStringLiteral("design")))
        return QStringLiteral("Конструктору отчётов нужен экран");
    if (print)
        return QStringLiteral("Для печати с выбором принтера и страниц диалога нужен экран; без экрана печать идёт с --no-ask");
    // A preview nobody sees would wait for ever.
    return QStringLiteral("Для просмотра отчёта нужен экран; без экрана отчёт сохраняется в файл с --export ФАЙЛ");
}

// Settings of the template's own: its paper is not the last template's.
QString settingsKey(const QString &templateFile)
{
    QString name = QFileInfo(templateFile).completeBaseName();
    return QStringLiteral("Software\\Gardix\\Report\\") + name.replace(QLatin1Char('\\'), QLatin1Char('_'));
}

} // namespace

int main(int argc, char *argv[])
{
    KeepRunningWhenOutputCloses();
    {
        // The switches decide whether a screen is needed before the
        // application object, which needs one, is made; faults in them
        // are told by the parser once it is.
        QCommandLineParser early;
        describeSwitches(early);
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (early.parse(arguments) && !WindowPlatformAtHand()) {
            if (const QString missing = needsScreen(early); !missing.isEmpty()) {
                std::fprintf(stderr, "%s: переменная DISPLAY не задана.\n", qPrintable(missing));
                return 2;
            }
        }
        UseOffscreenPlatformWithoutDisplay();
    }
    QApplication app(argc, argv);
    LoadQtTexts();
    // Described again now that Qt's own texts (the help switch's) are Russian.
    QCommandLineParser parser;
    describeSwitches(parser);
    parser.process(app);
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(2);
    const std::optional<QString> dialogValues = dialogValueLines(parser.values(QStringLiteral("value")));
    if (!dialogValues)
        return 2;

    PrepareEmbeddedFirebird();
    // A stop from the session ends the report's loops, the preview's and the
    // designer's too, and the program then detaches as it does on closing:
    // left to the client library, the signal would only end the attachment.
    TTerminationSignals termination([] {
        TerminateApp();
        QCoreApplication::exit(0);
    });
    FBDatabase database;
    FBConnectParams params;
    params.path = parser.positionalArguments().at(0);
    params.user = parser.value(QStringLiteral("user"));
    try {
        database.attach(params);
    } catch (const EFBError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(DatabaseOpenFailureText(params.path, error)));
        return 1;
    }

    QLibrary lodrin(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libLodrin.so")));
    const char *entry = parser.isSet(QStringLiteral("design")) ? "DesignReport"
                        : parser.isSet(QStringLiteral("print")) ? "PrintReport" : "ShowReport";
    const auto report = reinterpret_cast<ReportExport>(lodrin.resolve(entry));
    if (!report) {
        std::fprintf(stderr, "%s\n", qPrintable(lodrin.errorString()));
        return 1;
    }
    bool fieldsFailed = false;
    if (parser.isSet(QStringLiteral("export")))
        exportWhenShown(parser.value(QStringLiteral("export")), fieldsFailed);
    Host host{&database, *dialogValues, parser.isSet(QStringLiteral("no-ask")) || parser.isSet(QStringLiteral("export")), {}};
    const QByteArray file = toWin1251(parser.positionalArguments().at(1)), title = toWin1251(QStringLiteral("Отчёт"));
    const QByteArray key = toWin1251(settingsKey(parser.positionalArguments().at(1)));
    const int32_t result = report(nullptr, nullptr, key.constData(), title.constData(), file.constData(), callBack,
                                  reinterpret_cast<intptr_t>(&host));
    database.shutdownEngine();
    if (result != -1)
        return 1;
    return fieldsFailed ? 3 : 0;
}
