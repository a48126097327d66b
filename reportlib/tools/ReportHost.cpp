// gardix-report: a small host of the report library for trying templates
// out on a database without a client program. It attaches the database (as
// SYSDBA with the embedded engine, or the user given), loads libLodrin.so
// from its own folder as the report tools do, and lends the library its
// attachment.
//   gardix-report [--design | --print] [--user NAME] [--export FILE] DATABASE TEMPLATE
// --export saves what the preview shows into FILE (PDF, XLSX, CSV, HTML or
// page images, by its extension) and closes the preview, as the preview's
// own export button would.
#include "QtTexts.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "ProgramState.h"
#include "TerminationSignals.h"
#include "Win1251.h"
#include "Zentor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

using ReportExport = int32_t (*)(void *, void *, const char *, const char *, const char *, TCallBack, intptr_t);

struct Host
{
    FBDatabase *database = nullptr;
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
    case 'S': std::fprintf(stderr, "%s\n", qPrintable(fromWin1251(QByteArray(reinterpret_cast<const char *>(lpInfo))))); return 0;
    default: return 0;
    }
}

// Presses the preview's export once it is open and complete, then closes it.
void exportWhenShown(const QString &fileName)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fileName] {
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
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "NOT saved", qPrintable(fileName));
            QMetaObject::invokeMethod(widget, "reject");
            timer->stop();
        }
    });
    timer->start(100);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LoadQtTexts();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{QStringLiteral("design"), QStringLiteral("Open the template in the designer.")},
                       {QStringLiteral("print"), QStringLiteral("Print the report.")},
                       {QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("name"), QStringLiteral("SYSDBA")},
                       {QStringLiteral("export"), QStringLiteral("Save the preview to a file."), QStringLiteral("file")}});
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("template"), QStringLiteral("The report template (.fr3)."));
    parser.process(app);
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(2);

    PrepareEmbeddedFirebird();
    // A stop from the session ends the report's loops, the preview's and the
    // designer's too, and the program then detaches as it does on closing:
    // left to the client library, the signal would only end the attachment.
    FBRefuseSignalShutdown();
    TTerminationSignals termination([] {
        TerminateApp();
        QCoreApplication::exit(0);
    });
    FBDatabase database;
    FBConnectParams params;
    params.path = parser.positionalArguments().at(0);
    params.user = parser.value(QStringLiteral("user"));
    database.attach(params);

    QLibrary lodrin(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libLodrin.so")));
    const char *entry = parser.isSet(QStringLiteral("design")) ? "DesignReport"
                        : parser.isSet(QStringLiteral("print")) ? "PrintReport" : "ShowReport";
    const auto report = reinterpret_cast<ReportExport>(lodrin.resolve(entry));
    if (!report) {
        std::fprintf(stderr, "%s\n", qPrintable(lodrin.errorString()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("export")))
        exportWhenShown(parser.value(QStringLiteral("export")));
    Host host{&database, {}};
    const QByteArray file = toWin1251(parser.positionalArguments().at(1)), title = toWin1251(QStringLiteral("Отчёт"));
    const int32_t result = report(nullptr, nullptr, "Software\\Gardix\\Report", title.constData(), file.constData(),
                                  callBack, reinterpret_cast<intptr_t>(&host));
    database.shutdownEngine();
    return result == -1 ? 0 : 1;
}
