// A template's dataset read through the report library's connection a
// window at a time, as the layout reaches its rows.
#include "HostConnection.h"
#include "LendingHost.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// The shipped journal report over a day of 1000 events, the next day's
// left out by the period: its first page is done once the first window is
// read, and the page count comes in at the end of its one pass.
TEST(DataSetCursor, JournalReportFillsItsFirstPageFromTheFirstWindow)
{
    TemplateDatabase db;
    constexpr int day = 739586; // 01.12.2025
    db.run({QStringLiteral("execute block as declare i integer = 0; begin while (i < 1200) do begin "
                           "insert into EVENTS (D, T, PCARD, PUSER, PCOMPUTER, APPLICATION, EVENT, STATUS, POBJECT, PKEY, "
                           "PALEVEL, PGLEVEL, COMMENTTYPE, PAZONEIN, PAZONEOUT, PMAKET, LOBJECT) values "
                           "(%1 + :i / 1000, mod(:i, 1000) * 60000, 0, 0, 0, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Дверь ' || :i); "
                           "i = i + 1; end end")
                .arg(day)});
    LendingHost lender{&db.db(), {}};
    HostConnection connection(HostCallback(LendingHost::callBack, lender.info()));
    const ReportTemplate journal = LoadReportTemplate(QStringLiteral(SHIPPED_TEMPLATES "/Журнал событий.fr3"));
    const std::unique_ptr<DataSetCursor> cursor = connection.open(journal.dataSets.first(), HostSelection{day, day, {}, {}}, 1000000);

    QList<ReportTable> tables{cursor->header()};
    ReportRenderer renderer(journal, tables);
    renderer.setMoreRows([&](int table) { return cursor->readWindow(tables[table]); });
    qint64 fetchedAtFirstPage = -1;
    QString firstPageFooter;
    renderer.setPageDone([&](const RenderedPage &page) {
        if (fetchedAtFirstPage >= 0)
            return;
        fetchedAtFirstPage = cursor->fetched();
        for (const RenderedItem &item : page.items)
            if (item.text.startsWith(QStringLiteral("Стр.")))
                firstPageFooter = item.text;
    });
    const RenderedReport report = renderer.render();

    EXPECT_EQ(fetchedAtFirstPage, DataSetCursor::windowRows);
    EXPECT_EQ(firstPageFooter, QStringLiteral("Стр. 1 из …"));
    EXPECT_EQ(cursor->fetched(), 1000);
    EXPECT_EQ(tables.first().rows.size(), 1000);
    ASSERT_GT(report.pages.size(), 10);
    bool counted = false;
    for (const RenderedItem &item : report.pages.first().items)
        counted = counted || item.text == QStringLiteral("Стр. 1 из %1").arg(report.pages.size());
    EXPECT_TRUE(counted);
}

} // namespace
