// A template's dataset read through the report library's connection a
// window at a time, as the layout reaches its rows.
#include "HostConnection.h"
#include "LendingHost.h"
#include "ReportError.h"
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

// The zone-state condition as the report generator's filter pages write it
// for one ticked zone: rows of an owner whose last passage led into it.
QString zoneStateFilter(int zone)
{
    return QStringLiteral("(((PAZoneIn=%1))and(PCard>0)and(NOT EXISTS (SELECT PCard FROM Events Ev WHERE "
                          "(Ev.PCard=E.PCard)and(Ev.PAZoneIn<>Ev.PAZoneOut)and(Ev.D>E.D or(Ev.D=E.D and Ev.T>E.T)))))")
        .arg(zone);
}

// The host's filter becomes part of the shipped journal's statement: the
// server hands over only the rows the grid shows, in the template's order,
// the zone state's NOT EXISTS included. A text that is no single condition
// is refused before it reaches the server.
TEST(DataSetCursor, TheHostsFilterNarrowsTheStatementItself)
{
    TemplateDatabase db;
    constexpr int day = 739586;
    QStringList inserts{QStringLiteral("insert into AZONES (ID, NAME) values (10, 'Склад')"),
                        QStringLiteral("insert into AZONES (ID, NAME) values (20, 'Двор')"),
                        QStringLiteral("insert into CARDS (ID, NAME1) values (1, 'Петров')"),
                        QStringLiteral("insert into CARDS (ID, NAME1) values (2, 'Иванов')")};
    // Owner 1 went into the store, then out into the yard; owner 2 went
    // into the store and was later refused somewhere (no passage).
    const struct
    {
        int day, card, in, out, event;
        const char *object;
    } rows[] = {{day, 1, 10, 20, 5, "A"}, {day, 2, 10, 20, 5, "C"}, {day, 0, 0, 0, 6, "D"},
                {day + 1, 1, 20, 10, 5, "B"}, {day + 1, 2, 0, 0, 7, "E"}};
    int t = 0;
    for (const auto &row : rows)
        inserts << QStringLiteral("insert into EVENTS (D, T, PCARD, PUSER, PCOMPUTER, APPLICATION, EVENT, STATUS, POBJECT, PKEY, "
                                  "PALEVEL, PGLEVEL, COMMENTTYPE, PAZONEIN, PAZONEOUT, PMAKET, LOBJECT) values "
                                  "(%1, %2, %3, 0, 0, 6, %4, 0, 0, 0, 0, 0, 0, %5, %6, 0, '%7')")
                       .arg(row.day)
                       .arg(++t * 1000)
                       .arg(row.card)
                       .arg(row.event)
                       .arg(row.in)
                       .arg(row.out)
                       .arg(QString::fromLatin1(row.object));
    db.run(inserts);
    LendingHost lender{&db.db(), {}};
    HostConnection connection(HostCallback(LendingHost::callBack, lender.info()));
    const ReportTemplate journal = LoadReportTemplate(QStringLiteral(SHIPPED_TEMPLATES "/Журнал событий.fr3"));
    const struct
    {
        QString filter;
        QStringList objects;
    } cases[] = {
        {zoneStateFilter(10), {QStringLiteral("C")}},
        {zoneStateFilter(20), {QStringLiteral("B")}},
        {QStringLiteral("(Event=7)"), {QStringLiteral("E")}},
        {QStringLiteral("(PCard>0)and(Event<>6)"), {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("E")}},
        {QString(), {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("E")}},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<DataSetCursor> cursor =
            connection.open(journal.dataSets.first(), HostSelection{day, day + 1, c.filter, {}}, 1000);
        ReportTable table = cursor->header();
        while (cursor->readWindow(table)) {
        }
        QStringList objects;
        for (const QVariantList &row : table.rows)
            objects << row.value(table.fieldIndex(QStringLiteral("LOBJECT"))).toString();
        EXPECT_EQ(objects, c.objects) << c.filter.toStdString();
        EXPECT_EQ(cursor->fetched(), c.objects.size()) << "only the grid's rows are read: " << c.filter.toStdString();
    }
    for (const char *notOne : {"(Event=5))or((1=1", "(Event=5)--", "(Event=5);", "(Event=5)/*", "(LObject='A)"}) {
        SCOPED_TRACE(notOne);
        EXPECT_THROW(connection.open(journal.dataSets.first(), HostSelection{day, day + 1, QString::fromLatin1(notOne), {}}, 1000),
                     ReportError);
    }
}

// A scaled column prints with its decimals, as the grid shows it: a
// NUMERIC(18,1) of 12 is "12,0", alone or within a text; an integer and a
// double precision value as they come.
TEST(DataSetCursor, ScaledNumbersPrintWithTheirColumnsDecimals)
{
    TemplateDatabase db;
    LendingHost lender{&db.db(), {}};
    HostConnection connection(HostCallback(LendingHost::callBack, lender.info()));
    const ReportTemplate sums = ParseReportTemplate(R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Суммы">
<DataSet Name="S" SQL="select cast(12 as numeric(18,1)) as HOURS, cast(-7.5 as numeric(18,2)) as DEBT, 3 as N, cast(2.5 as double precision) as F from RDB$DATABASE"/>
<Page><Band Type="MasterData" DataSet="S" Height="6">
  <Text Left="0" Top="0" Width="20" Height="6">[S.HOURS]</Text>
  <Text Left="20" Top="0" Width="40" Height="6">Долг: [S.DEBT]</Text>
  <Text Left="60" Top="0" Width="20" Height="6">[S.N]</Text>
  <Text Left="80" Top="0" Width="20" Height="6">[S.F]</Text>
</Band></Page>
</LodrinReport>
)");
    const std::unique_ptr<DataSetCursor> cursor = connection.open(sums.dataSets.first(), HostSelection{}, 10);
    QList<ReportTable> tables{cursor->header()};
    while (cursor->readWindow(tables[0])) {
    }
    const RenderedReport report = ReportRenderer(sums, tables).render();
    QStringList texts;
    for (const RenderedItem &item : report.pages.first().items)
        texts << item.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("12,0"), QStringLiteral("Долг: -7,50"), QStringLiteral("3"), QStringLiteral("2,5")}));
}

} // namespace

