/*
 * Reads the work-time data with select statements and feeds a report run from it. The loaders fill
 * their structures by column position, so a select list and the indexes given to asInt, asString
 * and dayTimes have to change together. RunWorkTimeReport joins the parts: inside one transaction
 * it loads persons and declines, begins the report, then walks persons and journal side by side,
 * both in ascending card ID, and hands over one person at a time. That single forward walk works
 * only while both queries keep their order.
 */
#include "WorkTimeSource.h"

#include "CommonTime.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QTime>

#include <algorithm>
#include <unordered_set>

namespace {

// A null column gives 0, the same value as midnight, so a caller cannot tell the two apart. 07:30
// gives 27000000.
qint64 timeOf(const FBStatement &st, int column)
{
    return st.isNull(column) ? 0 : st.asTime(column).msecsSinceStartOfDay();
}

// A null date gives day 0, which LoadPersons passes on for an empty DCREATE or DDIVORCE.
int dayOf(const FBStatement &st, int column)
{
    return st.isNull(column) ? 0 : GetDayNumber(st.asDateTime(column).date());
}

// The fourteen day times from `first` on, in the order of TWGDaysData.
TWGDaysData dayTimes(const FBStatement &st, int first)
{
    TWGDaysData d;
    // Position i in this array takes column first + i, so the array must keep the order of the
    // names in dayColumns. With first = 2, TFrom comes from column 2 and NightStop from column 15.
    qint64 *fields[] = {&d.TFrom, &d.TTo, &d.TDinFrom, &d.TDinTo, &d.TEIn, &d.TLIn, &d.TEOut,
                        &d.TLOut, &d.TAbsent, &d.TLAbsent, &d.EvenStart, &d.EvenStop, &d.NightStart, &d.NightStop};
    for (int i = 0; i < 14; ++i)
        *fields[i] = timeOf(st, first + i);
    return d;
}

// The day columns of WGDAYS and WGDECS, each after a table alias.
QString dayColumns(const QString &alias)
{
    // The alias keeps the names unambiguous in a join. For "y" the text starts "y.TFROM, y.TTO",
    // without a trailing comma, so the caller can put more SQL after it.
    QStringList columns;
    for (const char *column : {"TFROM", "TTO", "TDINFROM", "TDINTO", "TEIN", "TLIN", "TEOUT", "TLOUT", "TABSENT",
                               "TLABSENT", "EVENSTART", "EVENSTOP", "NIGHTSTART", "NIGHTSTOP"})
        columns << alias + QLatin1Char('.') + QLatin1String(column);
    return columns.join(QStringLiteral(", "));
}

} // namespace

WorkTimeModel LoadWorkTimeModel(FBDatabase &db, FBTransaction &tr)
{
    // The graphs are read first because zones, blocks and days are attached to graphs already in
    // the model. A row whose graph was not loaded, such as one with ID 0 or less, is dropped
    // without a message.
    WorkTimeModel model;
    FBStatement st(&db, &tr);
    st.setSQL("select ID, NAME, PAR1 from WGRAPHS where ID > 0 order by ID");
    st.execute();
    while (st.fetch())
        model.graphs.push_back({st.asInt(0), st.asString(1), st.asInt(2), {}, {}});
    // The const_cast only takes back the const of the lookup's result; model itself is not const.
    // The pointer is used at once and not kept, and model.graphs no longer grows by then.
    const auto graph = [&model](int id) { return const_cast<TWGraphicsData *>(FindWGraphic(model.graphs, id)); };
    st.setSQL("select PWGRAPH, PAZONE from WGZONES order by PWGRAPH, PAZONE");
    st.execute();
    while (st.fetch())
        if (TWGraphicsData *g = graph(st.asInt(0)))
            g->WGZones.push_back(st.asInt(1));
    st.setSQL("select PWGRAPH, ID, DFROM from WGDATES order by PWGRAPH, DFROM, ID");
    st.execute();
    while (st.fetch())
        if (TWGraphicsData *g = graph(st.asInt(0)))
            g->WGDates.push_back({st.asInt(1), st.asInt(2), {}});
    // The blocks must be in place before this query runs. Ordering by y.ID fixes the sequence of
    // the days inside a block, since WGDays stores no day number, only the position.
    st.setSQL(QStringLiteral("select d.PWGRAPH, y.PWDATE, %1 from WGDAYS y join WGDATES d on d.ID = y.PWDATE "
                             "order by d.PWGRAPH, y.PWDATE, y.ID").arg(dayColumns("y")));
    st.execute();
    while (st.fetch())
        if (TWGraphicsData *g = graph(st.asInt(0))) {
            // Column 0 is the graph and column 1 the block, so the day times start at column 2.
            const int block = st.asInt(1);
            const auto dates = std::find_if(g->WGDates.begin(), g->WGDates.end(), [block](const TWGDatesData &b) { return b.ID == block; });
            if (dates != g->WGDates.end())
                dates->WGDays.push_back(dayTimes(st, 2));
        }
    st.setSQL("select ID, SNAME, LNAME, DIGCODE, CHCODE, RES1, RES2, RES3, RES4, COLOR from WDECNAME where ID > 0 order by ID");
    st.execute();
    while (st.fetch())
        model.decNames.push_back({st.asInt(0), st.asString(1), st.asString(2), st.asInt(3), st.asString(4), st.asInt(5),
                                  st.asInt(6), st.asInt(7), st.asInt(8), st.asInt(9)});
    return model;
}

// The left joins keep a person whose group, firm, department, post or graph has no match; only the
// name is then null. The result is ordered by ID, which RunWorkTimeReport relies on.
std::vector<WTPerson> LoadPersons(FBDatabase &db, FBTransaction &tr, const std::vector<int> &ids)
{
    // One person (the card file page's request) is read by its key; a
    // longer list is picked from one pass over the table.
    const bool one = ids.size() == 1;
    FBStatement st(&db, &tr);
    st.setSQL(QStringLiteral("select c.ID, c.N, c.NAME1, c.NAME2, c.NAME3, c.PGROUP, c.PFIRM, c.PDEPARTMENT, c.PPOST, "
                             "c.PWGRAPH, g.NAME, f.NAME, d.NAME, p.NAME, w.NAME, c.DCREATE, c.DDIVORCE from CARDS c "
                             "left join CGROUPS g on g.ID = c.PGROUP left join FIRMS f on f.ID = c.PFIRM "
                             "left join DEPARTS d on d.ID = c.PDEPARTMENT left join POSTS p on p.ID = c.PPOST "
                             "left join WGRAPHS w on w.ID = c.PWGRAPH where c.ID > 0 %1 order by c.ID")
                  .arg(one ? QStringLiteral("and c.ID = :ID") : QString()));
    // The :ID parameter exists in the statement only in the one-person form, so it may be set only
    // then.
    if (one)
        st.setParam("ID", ids.front());
    st.execute();
    const std::unordered_set<int> wanted(ids.begin(), ids.end());
    std::vector<WTPerson> persons;
    while (st.fetch()) {
        const int id = st.asInt(0);
        // An empty set means no selection, so nobody is skipped. An ID given twice in ids still
        // yields its person once.
        if (!wanted.empty() && !wanted.count(id))
            continue;
        persons.push_back({id, st.asInt(1), st.asString(2), st.asString(3), st.asString(4), st.asInt(5), st.asInt(6),
                           st.asInt(7), st.asInt(8), st.asInt(9), st.asString(10), st.asString(11), st.asString(12),
                           st.asString(13), st.asString(14), dayOf(st, 15), dayOf(st, 16)});
    }
    return persons;
}

// A decline is taken when it overlaps the period, not only when it lies inside it. For days 10 to
// 20, a row 5 to 10 is read and a row 21 to 25 is not. Rows with a nonzero PCARD go to that card's
// own list, the others become group declines.
WorkTimeDeclines LoadDeclines(FBDatabase &db, FBTransaction &tr, int dFrom, int dTo, int pCard)
{
    WorkTimeDeclines declines;
    FBStatement st(&db, &tr);
    // One person's own rows and the group rows (PCARD 0) are two ranges of the primary key.
    st.setSQL(QStringLiteral("select PCARD, DFROM, DTO, DTYPE, PWGRAPH, PARAMS, PAR1, PAR2, PAR3, PAR4, PAR5, PAR6, PAR7, "
                             "PAR8, PAR9, PAR10, %1 from WGDECS w where DTO >= :DFROM and DFROM <= :DTO %2"
                             "order by PCARD, DTO, DFROM, DTYPE, PWGRAPH")
                  .arg(dayColumns("w"), pCard > 0 ? QStringLiteral("and PCARD in (0, :PCARD) ") : QString()));
    st.setParam("DFROM", dFrom);
    st.setParam("DTO", dTo);
    if (pCard > 0)
        st.setParam("PCARD", pCard);
    st.execute();
    while (st.fetch()) {
        // Columns 0 to 5 are the row's key and filter, 6 to 15 are PAR1 to PAR10, and the day
        // times start at 16.
        TWGDecRow row{st.asInt(0), st.asInt(1), st.asInt(2), st.asInt(3), st.asInt(4), st.asString(5), {}, dayTimes(st, 16)};
        for (int i = 0; i < 10; ++i)
            row.Par[size_t(i)] = st.asInt(6 + i);
        if (row.PCard != 0) {
            declines.own[row.PCard].push_back(row);
            continue;
        }
        QString why;
        declines.groups.push_back(MakeGroupDecline(row, &why));
        // An unreadable group row stays in the list with readable unset, and the warning is added
        // beside it. The four texts go in with one arg call, so a "%1" inside the filter text is
        // not taken for a place marker.
        if (!declines.groups.back().readable)
            declines.warnings << QStringLiteral("Групповое отклонение с %1 по %2: фильтр «%3» не принят (%4); оно ни к кому не применяется")
                                     .arg(GetDateOfDay(row.DFrom).toString("dd.MM.yyyy"), GetDateOfDay(row.DTo).toString("dd.MM.yyyy"),
                                          row.Params, why);
    }
    return declines;
}

std::vector<JournalRow> LoadJournal(FBDatabase &db, FBTransaction &tr, int pCard, int dFrom, int dTo)
{
    FBStatement st(&db, &tr);
    // The card is not selected here, so D is column 0; in JournalSql the card comes first and the
    // other columns move up by one.
    st.setSQL(PersonJournalSql());
    st.setParam("PCARD", pCard);
    st.setParam("DFROM", dFrom);
    st.setParam("DTO", dTo);
    st.execute();
    std::vector<JournalRow> rows;
    while (st.fetch())
        rows.push_back({st.asInt(0), st.asInt(1), st.asInt(2), st.asInt(3), st.asInt(4), st.asInt(5)});
    return rows;
}

// The index on (PCARD, D, T) reads the person's rows of the days in their
// order; left to itself the engine may take the primary key (D, T) and
// read and sort every person's rows of those days.
QString PersonJournalSql()
{
    return QStringLiteral("select D, T, PAZONEIN, PAZONEOUT, EVENT, COMMENTTYPE from EVENTS "
                          "where PCARD = :PCARD and D between :DFROM and :DTO "
                          "plan (EVENTS order EVENTS_PCARDS index (EVENTS_PCARDS)) order by PCARD, D, T");
}

// The order by card comes first because RunWorkTimeReport reads the result once, forward, in step
// with the persons.
QString JournalSql()
{
    return QStringLiteral("select PCARD, D, T, PAZONEIN, PAZONEOUT, EVENT, COMMENTTYPE from EVENTS "
                          "where D between :DFROM and :DTO and PCARD > 0 order by PCARD, D, T");
}

bool RunWorkTimeReport(FBDatabase &db, TWorkTimeReport &report, int dFrom, int dTo, const std::vector<int> &ids,
                       const WTRunProgress &progress, QStringList *warnings)
{
    FBTransaction tr(&db, FBTransaction::readParams());
    tr.start();
    std::vector<WTPerson> persons = LoadPersons(db, tr, ids);
    // The selection reads one day more on each side of the period.
    WorkTimeDeclines declines = LoadDeclines(db, tr, dFrom - 1, dTo + 1, ids.size() == 1 ? ids.front() : 0);
    if (warnings)
        *warnings << declines.warnings;
    // The report gets the plain period, although declines and journal are read a day wider. The
    // groups are moved out here, so declines.groups must not be used afterwards.
    report.Begin(dFrom, dTo, std::move(declines.groups));
    FBStatement journal(&db, &tr);
    journal.setSQL(JournalSql());
    journal.setParam("DFROM", dFrom - 1);
    journal.setParam("DTO", dTo + 1);
    journal.execute();
    // While more is true, the cursor stands on a row not yet used. Each fetch below is guarded by
    // it, so nothing is fetched past the end.
    bool more = journal.fetch();
    for (WTPerson &person : persons) {
        // The question comes before the person is moved into input, while its fields are still
        // filled.
        if (progress.stopBefore && progress.stopBefore(person)) {
            report.Stop();
            return false;
        }
        WTRPersonInput input{std::move(person), {}, {}};
        if (const auto own = declines.own.find(input.person.ID); own != declines.own.end())
            input.ownDeclines = std::move(own->second);
        // Rows of cards that are not in the run are passed over. With persons 3 and 7 and journal
        // cards 2, 3, 3, 5, 7, person 3 skips 2 and takes two rows, and person 7 skips 5 and takes
        // one.
        while (more && journal.asInt(0) < input.person.ID)
            more = journal.fetch();
        for (; more && journal.asInt(0) == input.person.ID; more = journal.fetch())
            input.journal.push_back({journal.asInt(1), journal.asInt(2), journal.asInt(3), journal.asInt(4),
                                     journal.asInt(5), journal.asInt(6)});
        report.AddPerson(input);
    }
    // Rows of cards above the last person may be left unread, and the open cursor is then closed
    // before the totals are counted.
    if (more)
        journal.close();
    if (progress.summing)
        progress.summing();
    report.Finish();
    return true;
}
