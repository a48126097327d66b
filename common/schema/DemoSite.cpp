/*
 * Fills a database with sample rows, points its controller at given ports and returns a database's
 * contents as text. The two writing functions each use one transaction and commit after their last
 * statement, so an exception on the way skips the commit. ConnectDemoController expects the
 * controller row to be there already and throws when it is not. The description runs a series of
 * queries through one Report, which adds each result to a growing text.
 */
#include "DemoSite.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonRights.h"
#include "CommonValues.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"
#include "SqlScript.h"

#include <QDate>
#include <QTime>

#include <stdexcept>

namespace {

// Every right of the fixed list granted, as the rights page writes a right
// type with everything ticked.
QString allRightsGranted()
{
    // The leading blank and the one after each entry leave every entry with a blank on both sides:
    // ids 1 and 5 give " 1/0/2 5/0/2 ".
    QString rights = QStringLiteral(" ");
    for (const RightEntry &entry : GetRightEntries(CommonAppMain))
        rights += QStringLiteral("%1/0/2 ").arg(entry.id);
    return rights;
}

} // namespace

void FillDemoSite(FBDatabase &database)
{
    FBTransaction transaction(&database);
    transaction.start();
    // The engine executes one statement at a time, so the script is split first and its statements
    // run in file order.
    for (const QString &statement : SplitSqlScript(SchemaFile(QStringLiteral("demo-site.sql"))))
        transaction.executeImmediate(statement);
    // The site's administrators (right type 1) may do everything.
    FBStatement statement(&database, &transaction);
    // Runs after the script, because an UPDATE needs the row to exist; in the same transaction, so
    // the site is not committed without these rights.
    statement.setSQL(QStringLiteral("UPDATE RTYPES SET RIGHTS = ? WHERE ID = 1"));
    statement.setParam(0, allRightsGranted());
    statement.execute();
    transaction.commit();
    // This call gets the database and not the transaction above, so it comes after the commit,
    // when the new rows are visible to other transactions.
    RaiseGeneratorsToTheirRows(database);
}

void ConnectDemoController(FBDatabase &database, int controllerPort, int monitorPort)
{
    // Both ports are checked before the transaction starts, so a bad value leaves the database
    // untouched: 0 and 65536 throw, 1 and 65535 pass.
    for (const int port : {controllerPort, monitorPort})
        if (port < 1 || port > 65535)
            throw std::invalid_argument("not a TCP port: " + std::to_string(port));
    // The demo site's only controller and its panel take ids 1 from the generators.
    const int controller = 1;
    FBTransaction transaction(&database);
    transaction.start();
    FBStatement statement(&database, &transaction);
    statement.setSQL(QStringLiteral("UPDATE CONTROLS SET PAR9 = ?, PAR11 = ? WHERE ID = ?"));
    statement.setParam(0, controllerPort);
    statement.setParam(1, monitorPort);
    statement.setParam(2, controller);
    statement.execute();
    // An UPDATE that matches no row is no error to the engine, so the count is what reveals a
    // database without this controller. The throw comes before the panels are changed and before
    // the commit.
    if (statement.affectedRows() != 1)
        throw std::runtime_error("the database holds no demo site controller");
    // The same statement object takes new SQL, and its parameters are numbered from 0 again.
    statement.setSQL(QStringLiteral("UPDATE PANELS SET PAR9 = ? WHERE PCONTROLLER = ?"));
    statement.setParam(0, controllerPort);
    statement.setParam(1, controller);
    statement.execute();
    transaction.commit();
}

namespace {

// A journal moment (day number since 0001-01-01 counted from 1, ms since midnight).
QString momentText(int day, int ms)
{
    // Day 1 is the base date itself, hence the subtraction: day 738886 with 45296000 ms gives
    // "01.01.2024 12:34:56". Fractions of a second are dropped.
    const QDate date = QDate(1, 1, 1).addDays(day - 1);
    return date.toString(QStringLiteral("dd.MM.yyyy")) + ' '
           + QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("hh:mm:ss"));
}

// Collects the text of the sections in the order they are added. It keeps references to the
// database and the transaction, so both must outlive it, and the transaction must be running when
// a section is added.
class Report
{
public:
    Report(FBDatabase &database, FBTransaction &transaction) : m_database(database), m_transaction(transaction) {}

    // Appends a heading and one line per row, built by the formatter.
    template <typename Formatter>
    void section(const QString &heading, const QString &sql, Formatter format)
    {
        // The line break in front separates the sections; the finished text therefore begins with
        // an empty line.
        m_text += '\n' + heading + '\n';
        FBStatement statement(&m_database, &m_transaction);
        statement.setSQL(sql);
        statement.execute();
        int rows = 0;
        // The formatter sees the statement standing on the current row and returns that row's text
        // without indent or line break, which are added here.
        while (statement.fetch()) {
            m_text += QStringLiteral("  ") + format(statement) + '\n';
            ++rows;
        }
        // An empty result is stated in words, so a heading never stands without a line under it.
        if (rows == 0)
            m_text += QStringLiteral("  (нет)\n");
    }

    QString text() const { return m_text; }

private:
    FBDatabase &m_database;
    FBTransaction &m_transaction;
    QString m_text;
};

} // namespace

QString DescribeDatabase(FBDatabase &database)
{
    FBTransaction transaction(&database, FBTransaction::readParams());
    transaction.start();
    Report report(database, transaction);
    report.section(QStringLiteral("Система:"), QStringLiteral("SELECT NAME FROM SYSTEMS ORDER BY ID"),
                   [](const FBStatement &s) { return s.asString(0); });
    // The inner joins give one line per device: a controller without panels, or a panel without
    // devices, does not appear.
    report.section(QStringLiteral("Оборудование:"),
                   QStringLiteral("SELECT C.NAME, P.NAME, P.ADDR, D.NAME FROM CONTROLS C"
                                  " JOIN PANELS P ON P.PCONTROLLER = C.ID JOIN PDEVICES D ON D.PPANEL = P.ID"
                                  " ORDER BY C.ID, P.ADDR, D.ADDR"),
                   [](const FBStatement &s) {
                       // Each arg call fills the lowest markers still left: the two names take %1
                       // and %2, the address %3 and the device %4.
                       return QStringLiteral("%1 / %2 (адрес %3) / %4")
                           .arg(s.asString(0), s.asString(1)).arg(s.asInt(2)).arg(s.asString(3));
                   });
    report.section(QStringLiteral("Владельцы карт и их ключи:"),
                   QStringLiteral("SELECT CFIO, LFIRM, LDEPARTMENT, LKEYNAME, LALEVEL FROM VCARDSKEYS ORDER BY ID"),
                   [](const FBStatement &s) {
                       return QStringLiteral("%1, %2, %3: %4 (%5)")
                           .arg(s.asString(0), s.asString(1), s.asString(2), s.asString(3), s.asString(4));
                   });
    // Events by their names and comment texts, as the journal grid shows them.
    report.section(QStringLiteral("Журнал событий:"),
                   QStringLiteral("SELECT D, T, EVENT, COMMENTTYPE, COMMENT, LOBJECT, CFIO, LKEYNAME, LAZONEIN, LAZONEOUT"
                                  " FROM VEVENTS ORDER BY D, T"),
                   [](const FBStatement &s) {
                       int commentType = s.asInt(3);
                       // A null comment is passed on as an empty QVariant, which keeps it distinct
                       // from a comment that is an empty string.
                       const QVariant comment = s.isNull(4) ? QVariant() : QVariant(s.asString(4));
                       // Without a comment type there is no comment text to look up, so the lookup
                       // is skipped.
                       const QString commentText =
                           s.isNull(3) ? QString() : GetCommentText(s.asInt(2), commentType, comment).trimmed();
                       QString line = momentText(s.asInt(0), s.asInt(1)) + ' ' + GetEventNameW(s.asInt(2));
                       if (!commentText.isEmpty())
                           line += QStringLiteral(" (") + commentText + ')';
                       // Absent parts are joined as empty strings and simplified() then removes
                       // the surplus blanks: an object "Door" and a key "K1" with nothing else
                       // give "Door K1".
                       const QString details =
                           QStringList{s.asString(5), s.asString(6).trimmed(), s.asString(7),
                                       s.asString(8).isEmpty() ? QString() : QStringLiteral("вход: ") + s.asString(8),
                                       s.asString(9).isEmpty() ? QString() : QStringLiteral("выход: ") + s.asString(9)}
                               .join(' ')
                               .simplified();
                       // The separator is added only when something follows it.
                       return details.isEmpty() ? line : line + QStringLiteral(" | ") + details;
                   });
    report.section(QStringLiteral("Кто в зонах доступа:"),
                   QStringLiteral("SELECT LAZONE, CFIO, D, T FROM VCARDSAZ ORDER BY PAZONE, D, T"),
                   [](const FBStatement &s) {
                       return QStringLiteral("%1: %2 с %3").arg(s.asString(0), s.asString(1), momentText(s.asInt(2), s.asInt(3)));
                   });
    report.section(QStringLiteral("Последние состояния объектов:"),
                   QStringLiteral("SELECT OBJECTTYPE, POBJECT, EVENT, D, T FROM OSTATES ORDER BY OBJECTTYPE, POBJECT"),
                   [](const FBStatement &s) {
                       // The text names the object before its type while the query selects the
                       // type first, hence column 1 before column 0.
                       return QStringLiteral("объект %1 типа %2: %3 в %4")
                           .arg(s.asInt(1)).arg(s.asInt(0)).arg(GetEventNameW(s.asInt(2)), momentText(s.asInt(3), s.asInt(4)));
                   });
    transaction.commit();
    return report.text();
}
