/*
 * Builds maintenance SQL as text and runs it statement by statement through TDynSQL, committing
 * after each one so that finished work survives a later failure. The clean-up and the reference
 * repair share one list of stale-row deletes and one runner that carries on past errors, while the
 * recalculation stops at its first error. Statement order matters: later statements overwrite or
 * remove what earlier ones read or wrote.
 */
#include "Maintenance.h"

#include "DynSQL.h"
#include "StatusList.h"

#include <QStringList>

namespace {

// Journal events and comment types the recalculation picks rows by.
constexpr int eventPassage = 100;
constexpr int eventPassageOut = 116;
// Passages with comment type 80 or 78 are left out of the first zone update and handled by the
// second, which also looks at the device.
constexpr int commentByButton = 80;
constexpr int commentByOperator = 78;
constexpr int eventReaderReading = 91;

// An active program's row in the active users (OUSERS.OBJECTTYPE).
constexpr int activeProgram = -6;

// The day number is compared with D as an integer: a row dated today stays, one dated today + 1
// goes. In OUsers, rows with a negative ObjectType or a PObject of 0 or less go whatever their
// date, and that includes the activeProgram rows (-6).
QStringList staleRowDeletes(int today)
{
    return {
        QStringLiteral("DELETE FROM OUsers WHERE ObjectType<0 or PObject<=0 or D>%1").arg(today),
        QStringLiteral("DELETE FROM OStates WHERE D>%1").arg(today),
        QStringLiteral("DELETE FROM AZICards WHERE D>%1").arg(today),
    };
}

// Each statement in turn, committed; a failure is rolled back and ignored.
void runIgnoringErrors(FBDatabase &database, const QStringList &statements)
{
    TDynSQL sql(&database, false);
    for (const QString &text : statements) {
        sql.ExecSQL(text);
        sql.Commit();
    }
}

// A null field equals no ID, so such a row counts as an orphan too. The names are pasted in as
// identifiers, so pass only fixed table and column names.
QString deleteOrphans(const char *table, const char *master, const char *field)
{
    return QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT ID FROM %2 WHERE ID=%3)")
        .arg(QLatin1String(table), QLatin1String(master), QLatin1String(field));
}

// Keeps the row and changes only its reference; null becomes 0 as well. The parameter order
// differs from deleteOrphans: here the field comes before the master table.
QString pointOrphansToZero(const char *table, const char *field, const char *master)
{
    return QStringLiteral("UPDATE %1 SET %2=0 WHERE NOT EXISTS (SELECT ID FROM %3 WHERE ID=%2)")
        .arg(QLatin1String(table), QLatin1String(field), QLatin1String(master));
}

QStringList recalcStatements()
{
    // The order counts for LObject: the device name is written to every row with a PObject first,
    // then the panel and single-object statements replace it for their own events. In the second
    // statement a device with Par13<>0 makes both subqueries empty, so a passage with Event 100
    // and CommentType 80 there gets null zones.
    QStringList statements = {
        QStringLiteral("UPDATE Events SET PAZoneIn=(SELECT first 1 PAZone FROM AZIDevs WHERE PDevice=Events.PObject),"
                       "PAZoneOut=(SELECT first 1 PAZone FROM AZODevs WHERE PDevice=Events.PObject) WHERE PCard>0 and "
                       "((Event=%1 and CommentType<>%2 and CommentType<>%3)or(Event=%4))")
            .arg(eventPassage)
            .arg(commentByButton)
            .arg(commentByOperator)
            .arg(eventPassageOut),
        // Passages by button or operator count only at devices that do not
        // mark such passages apart (Par13 = 0).
        QStringLiteral("UPDATE Events SET PAZoneIn=(SELECT first 1 PAZone FROM AZIDevs WHERE PDevice=Events.PObject and "
                       "(NOT EXISTS (SELECT ID FROM PDevices WHERE PDevices.ID=AZIDevs.PDevice and PDevices.Par13<>0))),"
                       "PAZoneOut=(SELECT first 1 PAZone FROM AZODevs WHERE PDevice=Events.PObject and "
                       "(NOT EXISTS (SELECT ID FROM PDevices WHERE PDevices.ID=AZODevs.PDevice and PDevices.Par13<>0))) "
                       "WHERE PCard>0 and Event=%1 and (CommentType=%2 or CommentType=%3)")
            .arg(eventPassage)
            .arg(commentByButton)
            .arg(commentByOperator),
        QStringLiteral("UPDATE Events SET LObject=(SELECT Name FROM PDevices WHERE PDevices.ID=Events.PObject) "
                       "WHERE not(PObject is Null)"),
        QStringLiteral("UPDATE Events SET LObject=(SELECT Name FROM Panels WHERE Panels.ID=Events.PObject) "
                       "WHERE Event=%1 or Event=%2 or Event=%3 or Event=%4")
            .arg(90)
            .arg(91)
            .arg(16)
            .arg(19),
    };
    // Events on single objects name the object of their own table.
    const struct
    {
        const char *table;
        int event;
    } singles[] = {{"AZones", 128}, {"AGroups", 129}, {"GZones", 132}, {"GGroups", 133}, {"Actions", 135}};
    // For {"AZones", 128} this sets LObject to the AZones name whose ID is the event's PObject,
    // replacing the device lookup made above.
    for (const auto &single : singles)
        statements << QStringLiteral("UPDATE Events SET LObject=(SELECT Name FROM %1 WHERE %1.ID=Events.PObject) "
                                     "WHERE Event=%2")
                          .arg(QLatin1String(single.table))
                          .arg(single.event);
    // A reading without person takes the person of the latest earlier
    // reading of the same reader that has one.
    statements << QStringLiteral("UPDATE Events E SET PCard=(SELECT first 1 PCard FROM Events Ev WHERE "
                                 "(Ev.D<E.D or(Ev.D=E.D and Ev.T<E.T))and(PCard<>0)and Ev.Event=E.Event and "
                                 "Ev.PObject=E.PObject ORDER BY D DESC, T DESC) WHERE PCard=0 and Event=%1")
                      .arg(eventReaderReading);
    return statements;
}

} // namespace

void CleanServiceTables(FBDatabase &database, TStatusList &status, int today)
{
    status.ShowStatus(QStringLiteral("Очистка служебных таблиц..."));
    {
        // This check has to come before the stale-row deletes, because they remove the very rows
        // with OBJECTTYPE -6 that it looks for.
        TDynSQL sql(&database, false);
        sql.ExecSQL(QStringLiteral("SELECT PUSER, PCOMPUTER FROM OUsers WHERE OBJECTTYPE=%1").arg(activeProgram));
        if (!sql.Next()) {
            // No program of the system is active: the command and event tables may go.
            sql.Commit();
            sql.ExecSQL(QStringLiteral("EXECUTE PROCEDURE CLEAREV"));
        }
        // Ends the transaction of the procedure, or of the query alone when an active program was
        // found.
        sql.Commit();
    }
    runIgnoringErrors(database, staleRowDeletes(today));
    status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
}

void RepairReferences(FBDatabase &database, TStatusList &status, int today)
{
    status.ShowStatus(QStringLiteral("Проверка и исправление ссылок в базе данных..."));
    // Orphaned occupancy and step rows are deleted, but journal rows are kept and merely
    // redirected to 0, so no event is lost through a missing person or key.
    runIgnoringErrors(database, staleRowDeletes(today)
                                    + QStringList{deleteOrphans("AZICARDS", "CARDS", "PCARD"),
                                                  deleteOrphans("ASTEPS", "ACTIONS", "PACTION"),
                                                  pointOrphansToZero("EVENTS", "PCARD", "CARDS"),
                                                  pointOrphansToZero("EVENTS", "PKEY", "KEYS")});
    status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
}

void RecalcEvents(FBDatabase &database, TStatusList &status)
{
    status.ShowStatus(QStringLiteral("Пересчет журнала событий..."));
    // With true a failing statement raises, unlike the false used above, so the loop ends and "OK"
    // is not appended.
    TDynSQL sql(&database, true);
    for (const QString &text : recalcStatements()) {
        sql.ExecSQL(text);
        sql.Commit();
    }
    status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
}
