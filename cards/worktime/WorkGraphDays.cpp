/*
 * Numbers, names, colours and inserts the days of a cycle kept in WGDAYS. A day's number is its
 * place among the ids of its PWDATE block, so the order follows ID. Inserting keeps the existing
 * ids: a row is added at the end and the plan columns are shifted.
 */
#include "WorkGraphDays.h"

#include "CommonNames.h"
#include "CommonTime.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "Field.h"

QList<int> LoadRecNoWGDays(FBDatabase *database, int pwDate)
{
    QList<int> ids;
    RunOneOff(database, QStringLiteral("SELECT ID FROM WGDAYS WHERE PWDATE=? ORDER BY PWDATE,ID"), {pwDate},
              [&ids](FBStatement &s) { ids << s.asInt(0); });
    return ids;
}

QString WGDayName(const QList<int> &recNo, int id, int blockDFrom)
{
    const qsizetype place = recNo.indexOf(id);
    if (place < 0)
        return {};
    const QDate day = GetDateOfDay(blockDFrom + int(place));
    // Qt counts Monday 1 to Sunday 7; this makes Sunday 1 (7 % 7 + 1) and Saturday 7.
    return QStringLiteral("%1 (%2)").arg(place + 1).arg(GetDayOfWeekName(day.dayOfWeek() % 7 + 1));
}

int WGDayColor(const QVariant &tFrom, const QVariant &tTo, const QVariant &tDinFrom, const QVariant &tDinTo)
{
    // Four equal times mean a day off, whatever the time is.
    const bool dayOff = tFrom == tTo && tTo == tDinFrom && tDinFrom == tDinTo;
    return dayOff ? ColorWGDayOff : ColorWGWorkDay;
}

const QStringList &WGDayPlanColumns()
{
    static const QStringList columns = {"TFROM",   "TTO",      "TDINFROM",  "TDINTO",   "TEIN",
                                        "TLIN",    "TEOUT",    "TLOUT",     "TABSENT",  "TLABSENT",
                                        "EVENSTART", "EVENSTOP", "NIGHTSTART", "NIGHTSTOP"};
    return columns;
}

namespace {

void setPlan(DataSet *days, const QVariantList &values)
{
    days->edit();
    // Past the end of the list value() gives an invalid QVariant, so an empty list blanks the
    // whole plan.
    for (qsizetype i = 0; i < WGDayPlanColumns().size(); ++i)
        days->fieldByName(WGDayPlanColumns()[i])->setValue(values.value(i));
}

} // namespace

void InsertWGDay(TFTable *days)
{
    // Read before append moves the cursor off the chosen row.
    const int point = days->fieldByName(QStringLiteral("ID"))->asInteger();
    try {
        days->append();
        // WGDAYS has no generator: the new day takes the next id of its block,
        // which puts it at the end of the cycle.
        Field *id = days->fieldByName(QStringLiteral("ID"));
        if (id->isNull())
            id->setValue(GetLastID(days, QStringLiteral("ID"), QStringLiteral("PWDATE=?"),
                                   {days->fieldByName(QStringLiteral("PWDATE"))->value()})
                         + 1);
        days->post();
        days->last();
        days->prior();
        // Goes upwards from the last old row, so each plan is copied one row down before its own
        // row is overwritten. With ids 1, 2, 3 and point 2, plan 3 goes to row 4, plan 2 to row 3,
        // and row 2 stays blank.
        while (!days->bof()) {
            QVariantList plan;
            for (const QString &column : WGDayPlanColumns())
                plan << days->fieldByName(column)->value();
            const int id = days->fieldByName(QStringLiteral("ID"))->asInteger();
            days->next();
            setPlan(days, plan);
            days->prior();
            setPlan(days, {});
            if (id <= point)
                break;
            days->prior();
        }
    } catch (...) {
        PostTable(days);
        throw;
    }
    PostTable(days);
}
