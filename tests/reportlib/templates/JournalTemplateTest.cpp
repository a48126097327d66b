// The shipped journal template on a database as a site has it: every event
// the programs write is printed with its name, and no cell cuts its text.
#include "BasmarTestSupport.h"
#include "CommonBridge.h"
#include "DemoSite.h"
#include "EventNameRows.h"
#include "FormsTestHost.h"
#include "HostConnection.h"
#include "Migration.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "StatusList.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include <cmath>

#include <gtest/gtest.h>

namespace {

const QString journalTemplate = QStringLiteral(TEMPLATES_DIR "/Журнал событий.fr3");
const QString ownersTemplate = QStringLiteral(TEMPLATES_DIR "/Карточки владельцев.fr3");

// One journal row of every event that lists offer, on one day, by the owner
// with the key (0: nobody).
void journalEveryEvent(TemplateDatabase &db, int owner)
{
    QStringList rows;
    int ms = 0;
    for (const int event : TypedEvents())
        rows << QStringLiteral("INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY) "
                               "VALUES (739953, %1, %2, 3, %3, %2, %2)")
                    .arg(ms += 60000)
                    .arg(owner)
                    .arg(event);
    db.run(rows);
}

RenderedReport render(TemplateDatabase &db, const QString &templateFile)
{
    const ReportTemplate report = LoadReportTemplate(templateFile);
    const FBConnectParams params = db.params();
    FormsTestHost host;
    host.texts['D'] = params.path;
    host.texts['P'] = QStringLiteral("user_name=%1\npassword=%2").arg(params.user, params.password);
    HostConnection connection(host.callBack());
    QList<ReportTable> tables;
    for (const ReportDataSetDef &dataSet : report.dataSets)
        tables << connection.read(dataSet, HostSelection{}, 100000); // the whole journal
    return ReportRenderer(report, tables).render();
}

QStringList printedTexts(const RenderedReport &report)
{
    QStringList texts;
    for (const RenderedPage &page : report.pages)
        for (const RenderedItem &item : page.items)
            texts << item.text;
    return texts;
}

// Every event is printed with its name (the library's, or the site's own),
// and no row falls back to the code.
void expectNamesOfEveryEvent(TemplateDatabase &db, const RenderedReport &report)
{
    const QStringList texts = printedTexts(report);
    for (const int event : TypedEvents()) {
        const QString name = db.scalar(QStringLiteral("SELECT NAME FROM ENAMES WHERE ID = %1").arg(event)).toString();
        EXPECT_FALSE(name.isEmpty()) << event;
        EXPECT_TRUE(texts.contains(name)) << event << " " << name.toStdString();
    }
    static const QRegularExpression fallback(QStringLiteral("^Событие \\d+$"));
    EXPECT_TRUE(texts.filter(fallback).isEmpty()) << texts.filter(fallback).join(", ").toStdString();
}

// The width (mm) of a line as the renderer measures texts: at 600 dots per inch.
double lineWidth(const RenderedLook &look, const QString &line)
{
    constexpr double dotsPerMm = 600 / 25.4;
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
        image.setDotsPerMeterY(int(std::lround(dotsPerMm * 1000)));
        return image;
    }();
    return QFontMetricsF(look.font(), &device).horizontalAdvance(line) / dotsPerMm;
}

// A cell cuts its text when a line (a word, where the cell wraps) is wider
// than the cell's inner width, or its lines are taller than the cell: the
// painter draws the lines centred in it, the padding taking what overflows.
// Each cut text comes with its cell's size.
QStringList cutTexts(const RenderedReport &report)
{
    constexpr double slack = 0.05; // mm
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression lines(QStringLiteral("\n"));
    QStringList cut;
    for (const RenderedPage &page : report.pages)
        for (const RenderedItem &item : page.items) {
            if (item.look.kind != ObjectKind::Text || item.text.trimmed().isEmpty())
                continue;
            const double padding = 2 * ReportRenderer::textPadding;
            bool whole = true;
            for (const QString &piece : item.text.split(item.look.wordWrap ? spaces : lines, Qt::SkipEmptyParts))
                whole = whole && lineWidth(item.look, piece) <= item.rect.width() - padding + slack;
            const double wrapWidth = item.look.wordWrap ? item.rect.width() : 1e4;
            const double height = ReportRenderer::textHeight(item.look, item.text, wrapWidth) - padding;
            if (!whole || height > item.rect.height() + slack)
                cut << QStringLiteral("%1 (%2 x %3 mm)").arg(item.text).arg(item.rect.width()).arg(item.rect.height());
        }
    return cut;
}

// A site's longer values beside the demo's: a long name, firm, department,
// object and key.
void addLongValues(TemplateDatabase &db)
{
    db.run({"UPDATE CARDS SET NAME1 = 'Константинопольская', NAME2 = 'Александра', NAME3 = 'Вячеславовна' WHERE ID = 2",
            "UPDATE FIRMS SET NAME = 'ООО \"Северо-Западная промышленная компания\"' WHERE ID = 1",
            "UPDATE DEPARTS SET NAME = 'Отдел материально-технического снабжения' WHERE ID = 1",
            "UPDATE POSTS SET NAME = 'Заместитель главного инженера по эксплуатации' WHERE ID = 1",
            "UPDATE KEYS SET NAME = 'Карта 016,05913 (резервная, выдана временно)' WHERE ID = 2",
            "INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, LOBJECT) "
            "VALUES (739953, 86399000, 2, 3, 100, 2, 2, 'Турникет главной проходной, выход')"});
}

// Writes the pages for a look by eye when GARDIX_SHOTS names a folder.
void savePages(const RenderedReport &report, const QString &name)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    for (int i = 0; i < report.pages.size() && i < 2; ++i)
        ReportPageImage(report.pages.at(i), 110).save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1)));
    ExportRenderedReport(report, QDir(folder).filePath(name + QStringLiteral(".pdf")));
    ExportRenderedReport(report, QDir(folder).filePath(name + QStringLiteral(".rtf")));
}

} // namespace

TEST(JournalTemplate, ANewDatabaseNamesEveryEventItsProgramsWrite)
{
    TemplateDatabase db; // made by the database tool, as a site's is
    FillDemoSite(db.db());
    journalEveryEvent(db, 1);
    expectNamesOfEveryEvent(db, render(db, journalTemplate));
}

TEST(JournalTemplate, AnUpgradedOldDatabaseNamesEveryEventItsProgramsWrite)
{
    TemplateDatabase db;
    // An older database names only the events its site set up.
    db.run({"DELETE FROM ENAMES WHERE ID NOT IN (100, 101)"});
    ASSERT_TRUE(MakeOldestShape(db));
    TStatusList status;
    MigrateDatabase(db.db(), status);
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Названия событий дополнены: %1.").arg(TypedEvents().size() - 2)))
        << status.Lines().join('\n').toStdString();
    journalEveryEvent(db, 0);
    expectNamesOfEveryEvent(db, render(db, journalTemplate));
}

TEST(JournalTemplate, NoCellCutsItsText)
{
    TemplateDatabase db;
    FillDemoSite(db.db());
    journalEveryEvent(db, 1);
    addLongValues(db);
    const RenderedReport journal = render(db, journalTemplate);
    EXPECT_EQ(cutTexts(journal).join('\n').toStdString(), "");
    savePages(journal, QStringLiteral("journal-template"));
    const RenderedReport owners = render(db, ownersTemplate);
    EXPECT_EQ(cutTexts(owners).join('\n').toStdString(), "");
    savePages(owners, QStringLiteral("owners-template"));
}
