// gardix-report, the library's host for trying templates: a stop from the
// session ends it while its preview is open, as it ends the programs; the
// values of a template's dialog pages come from its command line; an
// export runs without a screen; each template keeps its own settings.
#include "PdfText.h"
#include "ProcessHelpers.h"
#include "TemplateDatabase.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

#include <gtest/gtest.h>

namespace {

// A program that a failed case leaves running is ended as a session ends it,
// and killed only outside the embedded engine's shared mutexes: QProcess's
// destructor would kill it at any moment and might leave the engine's tables
// locked for every later process of a database of that file id.
class EndedWhenLeft
{
public:
    explicit EndedWhenLeft(QProcess &process) : m_process(process) {}
    ~EndedWhenLeft()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            killOutsideTheEngine(m_process.processId());
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess &m_process;
};

} // namespace

TEST(ReportHost, ATerminationSignalEndsItsPreview)
{
    TemplateDatabase db;
    QProcess host;
    const EndedWhenLeft ended(host);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(GARDIX_REPORT_PROGRAM),
               {db.path(), QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3")});
    ASSERT_TRUE(host.waitForStarted());
    // The preview's loop runs once the host sleeps in it with its own handler
    // set; seen once is enough, as it wakes every few milliseconds to ask its host.
    bool ready = false;
    ASSERT_TRUE(waitUntil([&] {
        ready = ready || (handlesSignal(host.processId(), SIGTERM) && processSleeps(host.processId()));
        return ready;
    }));
    host.terminate();
    EXPECT_TRUE(host.waitForFinished(10000)) << "the host is still running after SIGTERM";
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
}

// A template that asks whose cards to list, from when and whether only
// refusals: the values come from the command line, nobody is asked.
const char *const askingTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Отбор владельцев">
<DataSet Name="Cards" SQL="select NAME1, NAME2 from CARDS where ID &gt; 0 and NAME1 starting with :NAME order by NAME1"/>
<Page>
  <Band Type="ReportTitle" Height="6"><Text Left="0" Top="0" Width="190" Height="6">Отбор: [Dialog.Name] с [Dialog.From], [Dialog.Denied ? 'отказы' : 'все']</Text></Band>
  <Band Type="MasterData" DataSet="Cards" Height="6"><Text Left="0" Top="0" Width="100" Height="6">[Cards.NAME1] [Cards.NAME2]</Text></Band>
</Page>
<DialogPage Name="Ask" Caption="Кого показать" Width="300" Height="110">
  <Label Left="10" Top="10" Width="80" Height="24">Фамилия</Label>
  <Edit Name="Name" Left="100" Top="10" Width="180" Height="24"/>
  <DateEdit Name="From" Left="100" Top="40" Width="120" Height="24">01.03.2024</DateEdit>
  <CheckBox Name="Denied" Left="100" Top="70" Width="180" Height="24">Только отказы</CheckBox>
</DialogPage>
</LodrinReport>
)";

// The lines of a report saved as CSV, each one text as printed: a text
// with quotes comes quoted, its quotes doubled.
QString printedLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
            line = line.mid(1, line.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

struct DialogValuesCase
{
    const char *what;
    QStringList values; // the --value switches
    bool made;
    QStringList printed, notPrinted; // lines of the saved report
    QStringList told;   // on the error output when nothing is made
};

// Each case runs the program as a scheduled job would: values on the
// command line, the report saved to a file. A value reaches the dataset as
// a bound parameter (quotes and all), the script as Dialog.NAME; a control
// without a value takes its template's own, and one without that (the
// edit box) stops the run naming it.
TEST(ReportHost, DialogValuesFromTheCommandLineSelectAndPrint)
{
    TemplateDatabase db;
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Петров', 'Пётр')"),
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (2, 'Иванов', 'Иван')"),
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (3, 'О''Нил', '\"Шон\"')")});
    QTemporaryDir dir;
    QFile templateFile(dir.filePath(QStringLiteral("asking.fr3")));
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write(askingTemplate);
    templateFile.close();

    const QString ivanov = QStringLiteral("Иванов Иван"), petrov = QStringLiteral("Петров Пётр"),
                  oneil = QStringLiteral("О'Нил \"Шон\"");
    const DialogValuesCase cases[] = {
        {"a name; the date and the check box their templates' own", {QStringLiteral("Name=Ив")}, true,
         {QStringLiteral("Отбор: Ив с 01.03.2024, все"), ivanov}, {petrov, oneil}, {}},
        {"a name with a quote in any case, a date and a check", {QStringLiteral("name=О'Нил"), QStringLiteral("From=2.4.2024"),
         QStringLiteral("DENIED=1")}, true, {QStringLiteral("Отбор: О'Нил с 02.04.2024, отказы"), oneil}, {ivanov, petrov}, {}},
        {"quotes that would end an SQL text", {QStringLiteral("Name=' or 1=1 or NAME1 <> \"")}, true,
         {QStringLiteral("Отбор: ' or 1=1 or NAME1 <> \" с 01.03.2024, все")}, {ivanov, petrov, oneil}, {}},
        {"an empty name selects everyone", {QStringLiteral("Name=")}, true, {ivanov, petrov, oneil}, {}, {}},
        {"no value for the edit box, which has none of its own", {}, false, {}, {},
         {QStringLiteral("Name"), QStringLiteral("Кого показать")}},
        {"a control the template does not have", {QStringLiteral("Name=Ив"), QStringLiteral("Nmae=Ив")}, false, {}, {},
         {QStringLiteral("Nmae")}},
        {"no such date", {QStringLiteral("Name=Ив"), QStringLiteral("From=31.02.2024")}, false, {}, {},
         {QStringLiteral("From"), QStringLiteral("31.02.2024")}},
        {"a check box neither on nor off", {QStringLiteral("Name=Ив"), QStringLiteral("Denied=может быть")}, false, {}, {},
         {QStringLiteral("Denied")}},
    };
    int run = 0;
    for (const DialogValuesCase &one : cases) {
        SCOPED_TRACE(one.what);
        const QString saved = dir.filePath(QStringLiteral("report%1.csv").arg(++run));
        QStringList arguments{QStringLiteral("--export"), saved};
        for (const QString &value : one.values)
            arguments << QStringLiteral("--value") << value;
        arguments << db.path() << templateFile.fileName();
        QProcess host;
        const EndedWhenLeft ended(host);
        host.start(QStringLiteral(GARDIX_REPORT_PROGRAM), arguments);
        ASSERT_TRUE(host.waitForFinished(60000)) << "the program waits for an answer nobody gives";
        const QString told = QString::fromUtf8(host.readAllStandardError());
        EXPECT_EQ(host.exitCode(), one.made ? 0 : 1) << told.toStdString();
        EXPECT_EQ(QFile::exists(saved), one.made) << told.toStdString();
        const QString text = printedLines(saved);
        for (const QString &line : one.printed)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        for (const QString &line : one.notPrinted)
            EXPECT_FALSE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        for (const QString &word : one.told)
            EXPECT_TRUE(told.contains(word)) << word.toStdString() << "\n" << told.toStdString();
    }
}

// A database that cannot be opened ends the host with a failure code and the
// reason in Russian, never with an abort.
TEST(ReportHost, ADatabaseThatCannotBeOpenedIsToldAndEndsWithAFailure)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QString path;
    };
    for (const Case &c : {Case{"missing", dir.filePath(QStringLiteral("none.gdb"))}, Case{"a folder", dir.path()}}) {
        QProcess host;
        const EndedWhenLeft ended(host);
        host.start(QStringLiteral(GARDIX_REPORT_PROGRAM),
                   {c.path, QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3")});
        ASSERT_TRUE(host.waitForFinished(60000)) << c.name;
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(host.exitCode(), 1) << c.name;
        const QString error = QString::fromUtf8(host.readAllStandardError());
        EXPECT_TRUE(error.contains(QStringLiteral("Не удалось открыть базу данных %1.\n").arg(c.path)))
            << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("terminate called"))) << c.name;
    }
}

// A template with broken fields, run as a scheduled job: the report is
// saved with them empty, and each is named on the error output, the run
// ending with code 3 so that the job sees it.
TEST(ReportHost, AHeadlessExportNamesEveryFieldThatPrintedEmpty)
{
    TemplateDatabase db;
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Петров', 'Пётр')")});
    QTemporaryDir dir;
    QFile templateFile(dir.filePath(QStringLiteral("broken.fr3")));
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write(R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Сломанный">
<DataSet Name="Cards" SQL="select NAME1 from CARDS where ID &gt; 0"/>
<Page>
  <Band Type="MasterData" DataSet="Cards" Height="6">
    <Text Left="0" Top="0" Width="30" Height="6">[Cards.NAME1]</Text>
    <Text Left="30" Top="0" Width="30" Height="6">[Cards.NOSUCHCOL]</Text>
    <Text Left="60" Top="0" Width="30" Height="6">[X + ]</Text>
    <Text Left="90" Top="0" Width="30" Height="6">[1/0]</Text>
    <Text Left="120" Top="0" Width="30" Height="6">[undefinedFn()]</Text>
  </Band>
</Page>
</LodrinReport>
)");
    templateFile.close();
    const QString saved = dir.filePath(QStringLiteral("broken.csv"));
    QProcess host;
    const EndedWhenLeft ended(host);
    host.start(QStringLiteral(GARDIX_REPORT_PROGRAM), {QStringLiteral("--export"), saved, db.path(), templateFile.fileName()});
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString told = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 3) << told.toStdString();
    EXPECT_TRUE(printedLines(saved).contains(QStringLiteral("Петров"))) << "the report is saved all the same";
    const QStringList lines = told.split(QLatin1Char('\n')).filter(QStringLiteral("Поле напечатано пустым:"));
    for (const char *field : {"Cards.NOSUCHCOL", "[X +]", "[1/0]", "[undefinedFn()]"})
        EXPECT_EQ(lines.filter(QString::fromUtf8(field)).size(), 1) << field << "\n" << told.toStdString();
}

namespace {

// The environment of a machine without a screen: no display, no platform
// named, settings in a folder of the case's own.
QProcessEnvironment withoutScreen(const QString &settingsFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder);
    return environment;
}

QString writtenTemplate(const QTemporaryDir &dir, const QString &name, const QByteArray &xml)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return QString();
    return file.fileName();
}

// Whether the PDF's first page is wider than high, as pdfinfo tells its
// size ("Page size: 842 x 595 pts (A4)"); empty when it does not.
std::optional<bool> landscapePage(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000))
        return std::nullopt;
    static const QRegularExpression size(QStringLiteral("Page size:\\s*([0-9.]+) x ([0-9.]+)"));
    const QRegularExpressionMatch match = size.match(QString::fromUtf8(info.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() > match.captured(2).toDouble();
}

struct ScreenlessCase
{
    const char *what;
    QStringList switches; // before the database and the template
    int exitCode;
    const char *told;     // on the error output
};

} // namespace

// On a machine without a display an export runs, on Qt's offscreen
// platform; what needs a window says so in Russian and ends with code 2.
TEST(ReportHost, RunsWithoutAScreenWhereNoWindowIsNeeded)
{
    TemplateDatabase db;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
    const ScreenlessCase cases[] = {
        {"an export", {QStringLiteral("--export"), pdf}, 0, "saved"},
        {"the designer", {QStringLiteral("--design")}, 2, "Конструктору отчётов нужен экран"},
        {"the preview", {}, 2, "Для просмотра отчёта нужен экран"},
        {"the preview without dialog pages", {QStringLiteral("--no-ask")}, 2, "Для просмотра отчёта нужен экран"},
        {"a print that may ask", {QStringLiteral("--print")}, 2, "Для печати с выбором принтера"},
        {"the help, in Russian", {QStringLiteral("--help")}, 0, "Сохранить отчёт в файл"},
    };
    for (const ScreenlessCase &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess host;
        const EndedWhenLeft ended(host);
        host.setProcessEnvironment(withoutScreen(dir.path()));
        host.start(QStringLiteral(GARDIX_REPORT_PROGRAM),
                   c.switches + QStringList{db.path(), QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3")});
        ASSERT_TRUE(host.waitForFinished(60000));
        const QString told = QString::fromUtf8(host.readAllStandardError() + host.readAllStandardOutput());
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << told.toStdString();
        EXPECT_EQ(host.exitCode(), c.exitCode) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("could not connect to display"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Displays help"))) << told.toStdString();
    }
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Журнал событий"))) << printed.toStdString();
}

// A scheduled print where no printer is installed asks nobody for a file
// in its place, which nobody would answer: it says why and fails.
TEST(ReportHost, AnUnattendedPrintWithoutAPrinterFailsSayingWhy)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here: the report goes to it";
    TemplateDatabase db;
    QTemporaryDir dir;
    QProcess host;
    const EndedWhenLeft ended(host);
    host.setProcessEnvironment(withoutScreen(dir.path()));
    host.start(QStringLiteral(GARDIX_REPORT_PROGRAM), {QStringLiteral("--print"), QStringLiteral("--no-ask"), db.path(),
                                                       QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3")});
    ASSERT_TRUE(host.waitForFinished(60000)) << "the print waits for an answer nobody gives";
    const QString told = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Принтер не установлен: отчёт «Журнал событий» не напечатан"))) << told.toStdString();
}

// Each template keeps its own paper: a landscape template saved after a
// portrait one stays landscape, and the portrait one portrait.
TEST(ReportHost, EachTemplateKeepsItsOwnPaper)
{
    TemplateDatabase db;
    QTemporaryDir dir;
    const QString portrait = writtenTemplate(dir, QStringLiteral("Книжный.fr3"), R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Книжный">
<Page Width="210" Height="297" Orientation="0"><Band Type="ReportTitle" Height="6"><Text Left="0" Top="0" Width="190" Height="6">Книжный</Text></Band></Page>
</LodrinReport>
)");
    const QString landscape = writtenTemplate(dir, QStringLiteral("Альбомный.fr3"), R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Альбомный">
<Page Width="297" Height="210" Orientation="1"><Band Type="ReportTitle" Height="6"><Text Left="0" Top="0" Width="277" Height="6">Альбомный</Text></Band></Page>
</LodrinReport>
)");
    ASSERT_FALSE(portrait.isEmpty() || landscape.isEmpty());
    const struct
    {
        QString templateFile;
        bool landscape;
    } runs[] = {{portrait, false}, {landscape, true}, {portrait, false}};
    int run = 0;
    for (const auto &one : runs) {
        SCOPED_TRACE(one.templateFile.toStdString());
        const QString pdf = dir.filePath(QStringLiteral("run%1.pdf").arg(++run));
        QProcess host;
        const EndedWhenLeft ended(host);
        host.setProcessEnvironment(withoutScreen(dir.path()));
        host.start(QStringLiteral(GARDIX_REPORT_PROGRAM), {QStringLiteral("--export"), pdf, db.path(), one.templateFile});
        ASSERT_TRUE(host.waitForFinished(60000));
        ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        EXPECT_EQ(landscapePage(pdf), std::optional<bool>(one.landscape));
    }
}
