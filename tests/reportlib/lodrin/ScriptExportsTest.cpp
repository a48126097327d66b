// What a template's script reaches besides functions: the export filters,
// which save the prepared report only where the operator chose or into a
// folder of the user's own, and the registry class, which keeps its values
// under the report's own key.
#include "FormsTestHost.h"
#include "PrivateSettings.h"
#include "Reg.h"
#include "ReportRenderer.h"
#include "ReportScriptFunctions.h"
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One text field in the summary of a report over three rows; the field's
// text after the report is laid out.
class ScriptExportsTest : public ::testing::Test
{
protected:
    RenderedReport render(const QString &field)
    {
        ReportTemplate report;
        ReportPage page;
        ReportBand data;
        data.dataSet = QStringLiteral("T");
        data.height = 6;
        ReportObject cell;
        cell.width = 100;
        cell.height = 6;
        cell.text = QStringLiteral("[T.NAME]");
        data.objects = {cell};
        ReportBand summary = data;
        summary.type = BandType::ReportSummary;
        summary.dataSet.clear();
        summary.objects[0].text = field;
        page.bands = {data, summary};
        report.pages = {page};
        ReportRenderer renderer(report, tables);
        renderer.setScriptExtension(&functions);
        return renderer.render();
    }

    QString summaryText(const RenderedReport &report) { return report.pages.last().items.last().text; }

    PrivateSettings settings;
    QTemporaryDir dir;
    FormsTestHost host;
    ReportScriptFunctions functions{host.callBack(), QStringLiteral("Software\\Gardix\\Test\\Script")};
    const QList<ReportTable> tables{{QStringLiteral("T"), {QStringLiteral("NAME")},
                                     {{QStringLiteral("Иванов")}, {QStringLiteral("Петров")}, {QStringLiteral("Сидоров")}}}};
};

TEST_F(ScriptExportsTest, FiltersAreObjectsOfThePacksClassesWithTheReportsOptions)
{
    const struct
    {
        const char *expression, *expected;
    } cases[] = {
        {"frxPNGExport instanceof TfrxCustomImageExport && frxPNGExport instanceof TfrxCustomExportFilter", "true"},
        {"frxPDFExport instanceof TfrxCustomImageExport", "false"},
        {"frxPDFExport.ClassName + ' ' + frxPDFExport.Name + ' ' + frxPDFExport.Quality", "TfrxPDFExport frxPDFExport 95"},
        {"frxCSVExport.Separator + frxCSVExport.ForcedQuotes + frxCSVExport.OverwritePrompt", ";falsefalse"},
        {"new TfrxRTFExport().Wysiwyg", "true"},
        // No writer for EMF here: the export answers false.
        {"Report.Export(frxEMFExport)", "false"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(summaryText(render(QStringLiteral("[%1]").arg(QString::fromUtf8(c.expression)))), QString::fromUtf8(c.expected))
            << c.expression;
    // A wrong argument prints nothing and is told with the script's error.
    const RenderedReport wrong = render(QStringLiteral("[Report.Export(5)]"));
    EXPECT_EQ(summaryText(wrong), QString());
    EXPECT_EQ(wrong.fieldErrors, QStringList{QStringLiteral("Text (полоса ReportSummary): [Report.Export(5)] — TypeError: "
                                                            "Report.Export: аргумент не является фильтром экспорта")});
    EXPECT_TRUE(functions.exports().run(RenderedReport{}).isEmpty());
}

// The script names a file beyond its folder: only the name is offered, the
// operator chooses the place, and the report is saved once although the
// field ran on every pass.
TEST_F(ScriptExportsTest, ExportGoesWhereTheOperatorChoseOnlyTheNameComesFromTheScript)
{
    QStringList offered;
    const QString chosen = dir.filePath(QStringLiteral("выбран"));
    functions.exports().setChooser([&](const QString &suggested, ReportFileFormat format) {
        offered << suggested;
        EXPECT_EQ(format, ReportFileFormat::Csv);
        return chosen;
    });
    QStringList opened;
    functions.exports().setOpener([&](const QString &file) { opened << file; });
    const RenderedReport report = render(QStringLiteral(
        "[frxCSVExport.FileName = '..\\\\..\\\\etc/cron.d/Сводка'; frxCSVExport.OpenAfterExport = false; Report.Export(frxCSVExport)]"));
    EXPECT_EQ(summaryText(report), QStringLiteral("true"));
    const QStringList written = functions.exports().run(report);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Сводка.csv")});
    ASSERT_EQ(written, QStringList{chosen + QStringLiteral(".csv")});
    QFile file(written.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Сидоров")));
    EXPECT_TRUE(opened.isEmpty());

    // The operator cancels: nothing is written.
    functions.exports().setChooser([](const QString &, ReportFileFormat) { return QString(); });
    EXPECT_TRUE(functions.exports().run(render(QStringLiteral("[Report.Export(frxPDFExport)]"))).isEmpty());
}

// Without the dialog the file goes into a new folder only its user may
// enter, and a filter that opens its file opens it.
TEST_F(ScriptExportsTest, ExportWithoutTheDialogGoesToAPrivateTemporaryFolder)
{
    functions.exports().setChooser([](const QString &, ReportFileFormat) {
        ADD_FAILURE() << "the operator was asked";
        return QString();
    });
    QStringList opened;
    functions.exports().setOpener([&](const QString &file) { opened << file; });
    const QStringList written = functions.exports().run(
        render(QStringLiteral("[frxPDFExport.ShowDialog = false; frxPDFExport.FileName = '/tmp/Сводка.pdf'; Report.Export(frxPDFExport)]")));
    ASSERT_EQ(written.size(), 1);
    const QFileInfo file(written.first());
    EXPECT_EQ(file.fileName(), QStringLiteral("Сводка.pdf"));
    EXPECT_GT(file.size(), 0);
    EXPECT_NE(file.absolutePath(), QStringLiteral("/tmp"));
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                               QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(opened, written);
    QDir(file.absolutePath()).removeRecursively();
}

// The registry class keeps sections and values below the report's key,
// wherever the script's key and sections point, and the next run reads them.
TEST_F(ScriptExportsTest, RegistryClassKeepsItsValuesUnderTheReportsOwnKey)
{
    const QString writes = QStringLiteral(
        "[var ini = new TRegistryIniFile('\\\\..\\\\..\\\\Software\\\\Other'); ini.WriteString('Окно', 'Заголовок', 'Сводка');"
        " ini.WriteInteger('..\\\\Окно', 'Ширина', 640); ini.WriteBool('Флаги', 'Итоги', true); ini.WriteFloat('Флаги', 'Доля', 0.25);"
        " ini.ReadString('Окно', 'Заголовок', '') + ini.ReadInteger('Окно', 'Ширина', 0) + ini.ReadString('Окно', 'Нет', 'умолч')]");
    EXPECT_EQ(summaryText(render(writes)), QStringLiteral("Сводка640умолч"));

    const QString reads = QStringLiteral(
        "[var ini = TRegistryIniFile.Create('Software\\\\Other'), s = new Array(), v = new Array();"
        " ini.ReadSections(s); ini.ReadSection('Флаги', v);"
        " s.sort().join(',') + ' ' + v.sort().join(',') + ' ' + ini.ReadBool('Флаги', 'Итоги', false) + ' ' + ini.ReadFloat('Флаги', 'Доля', 0)"
        " + ' ' + ini.SectionExists('Окно') + ' ' + ini.ValueExists('Окно', 'Ширина')]");
    EXPECT_EQ(summaryText(render(reads)), QStringLiteral("Окно,Флаги Доля,Итоги true 0.25 true true"));

    TReg reg;
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\Gardix\\Test\\Script\\frxReport\\Script\\Software\\Other\\Окно")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Other")));

    EXPECT_EQ(summaryText(render(QStringLiteral("[var ini = new TRegistryIniFile('Software\\\\Other'); ini.EraseSection('Окно');"
                                                " ini.DeleteKey('Флаги', 'Доля'); ini.SectionExists('Окно') + ' ' + ini.ReadSection('Флаги')]"))),
              QStringLiteral("false Итоги"));

    // A report the host gives no key keeps nothing.
    ReportScriptFunctions keyless(host.callBack());
    ReportScript script(tables, &keyless);
    EXPECT_EQ(script.expand(QStringLiteral("[new TRegistryIniFile('x').WriteString('a', 'b', 'c')]")), QString());
    ASSERT_EQ(script.fieldErrors().size(), 1);
    EXPECT_TRUE(script.fieldErrors().at(0).contains(QStringLiteral("нет своего ключа"))) << script.fieldErrors().at(0).toStdString();
    EXPECT_EQ(script.expand(QStringLiteral("[new TRegistryIniFile('x').ReadString('a', 'b', 'умолч')]")), QStringLiteral("умолч"));
}

} // namespace
