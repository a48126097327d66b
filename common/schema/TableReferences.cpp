/*
 * Works out which columns of the schema hold the ID of a row in another table, by reading the text
 * of the built-in SQL statements instead of a database. Table definitions and foreign keys are
 * extracted with regular expressions, then each column is given a master from its key, from a
 * table of exceptions or from its name. The result is computed once and shared by the lookups. The
 * check for rows still in use queries the database with it, and a separate number table leads to
 * the titles shown to the operator.
 */
#include "TableReferences.h"

#include "CommonBridge.h"
#include "DynSQL.h"
#include "SchemaScripts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// References whose name is not the master's name with a leading P and an S.
const QHash<QString, QString> irregularNames = {
    {"PDEVICE", "PDEVICES"},  {"PCDEVICE", "PDEVICES"}, {"PCOMPUTER", "COMPS"},     {"PGROUP", "CGROUPS"},
    {"PDEPARTMENT", "DEPARTS"}, {"PCONTROLLER", "CONTROLS"}, {"PRIGHTTYPE", "RTYPES"}, {"PTIMEZONE", "TZONES"},
    {"PWDATE", "WGDATES"},    {"PCARDTYPE", "CTYPES"},  {"PAZONEIN", "AZONES"},     {"PAZONEOUT", "AZONES"},
    {"PVIDEO", "EVVIDEO"},    {"POBJECTTYPE", "OBJECTS"}};
// A picture set's pictures name their set by the word that elsewhere names any object.
const QHash<QString, QString> tableColumnMasters = {{"OIMAGES.POBJECT", "OBJECTS"}};

// Anchored at both ends: PAR1 and PAR12 match, while PAR or PARTS do not.
const QRegularExpression numberedParameter(QStringLiteral("^PAR\\d+$"));
const QStringList notReferenceNames = {"PIN", "PRIORITY", "PTYPE", "POBJECT", "PAOBJECT"};

// Type and domain names as written in the table definitions. A column of a type not listed here
// becomes a reference only through a foreign key or tableColumnMasters, so a new integer domain
// has to be added.
const QStringList integerTypes = {"D_ID", "D_PTR", "D_PTR0", "D_INT", "D_SINT", "D_IDSINT", "INTEGER", "SMALLINT"};

// What is read from one CREATE TABLE statement. integerColumns is a subset of columns, and
// primaryKey keeps the order of the key, which decides later what counts as a link.
struct TSchemaTable
{
    QString name;
    QStringList columns, integerColumns, primaryKey;
};

QStringList listOf(const QString &text)
{
    QStringList items = text.split(',', Qt::SkipEmptyParts);
    for (QString &item : items)
        item = item.trimmed();
    return items;
}

// The statements without their comment lines.
QStringList withoutComments(const QStringList &statements)
{
    // Comment lines have to go because the patterns below are anchored to the start of the
    // statement, and a comment above CREATE TABLE would prevent the match. A comment that follows
    // code on the same line stays.
    static const QRegularExpression comment(QStringLiteral("^\\s*--[^\n]*\n?"), QRegularExpression::MultilineOption);
    QStringList plain;
    for (const QString &statement : statements)
        plain << QString(statement).remove(comment);
    return plain;
}

QList<TSchemaTable> schemaTables(const QStringList &statements)
{
    // The greedy body runs to the last closing parenthesis, so parentheses inside it, as in
    // VARCHAR(20), do not end it early. Keywords are matched in upper case only.
    static const QRegularExpression create(QStringLiteral("^\\s*CREATE TABLE (\\w+)\\s*\\((.*)\\)\\s*$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression primary(QStringLiteral("PRIMARY KEY \\(([^)]*)\\)"));
    QList<TSchemaTable> tables;
    for (const QString &statement : statements) {
        const auto match = create.match(statement);
        if (!match.hasMatch())
            continue;
        TSchemaTable table{match.captured(1), {}, {}, {}};
        // The body is split by lines and not by commas, since commas also occur inside types and
        // key lists. The schema files therefore need each column and each constraint on a line of
        // its own.
        for (const QString &line : match.captured(2).split('\n')) {
            const QString item = line.trimmed();
            if (item.startsWith(QLatin1String("CONSTRAINT"))) {
                // Only a PRIMARY KEY on a line that starts with CONSTRAINT is seen; otherwise
                // primaryKey stays empty and no column of the table becomes a link.
                if (const auto key = primary.match(item); key.hasMatch())
                    table.primaryKey = listOf(key.captured(1));
                continue;
            }
            const QStringList words = item.split(' ', Qt::SkipEmptyParts);
            if (words.size() < 2)
                continue;
            table.columns << words[0];
            // The type is the second word and may carry the separating comma: "PCARD D_PTR," gives
            // "D_PTR," and matches once the comma is removed.
            if (integerTypes.contains(QString(words[1]).remove(',')))
                table.integerColumns << words[0];
        }
        tables << table;
    }
    return tables;
}

struct TForeignKey
{
    QString master;
    bool followsDelete;
};

// Foreign keys by "TABLE.COLUMN".
QHash<QString, TForeignKey> foreignKeys(const QStringList &statements)
{
    // Matches keys of a single column only, since the parentheses may hold just one name.
    static const QRegularExpression foreign(
        QStringLiteral("^\\s*ALTER TABLE (\\w+) ADD CONSTRAINT \\w+ FOREIGN KEY \\((\\w+)\\) REFERENCES (\\w+)"));
    QHash<QString, TForeignKey> keys;
    for (const QString &statement : statements)
        if (const auto match = foreign.match(statement); match.hasMatch())
            keys.insert(match.captured(1) + '.' + match.captured(2),
                        {match.captured(3), statement.contains(QLatin1String("ON DELETE"))});
    return keys;
}

// Finds the master from the column name alone. PCARD loses its P, and CARDS is tried before CARD;
// a candidate counts only if that table has an ID column. Irregular names are answered first and
// without that check. An empty result means the column is no reference.
QString masterByName(const QString &column, const QSet<QString> &tablesWithId)
{
    if (const auto found = irregularNames.constFind(column); found != irregularNames.cend())
        return *found;
    const QString stem = column.mid(1);
    for (const QString &candidate : {stem + 'S', stem})
        if (tablesWithId.contains(candidate))
            return candidate;
    return {};
}

QList<TTableReference> readReferences()
{
    const QStringList statements = withoutComments(SchemaStatements());
    const QList<TSchemaTable> tables = schemaTables(statements);
    const QHash<QString, TForeignKey> keys = foreignKeys(statements);
    // Gathered over all tables before any column is looked at, because a column may point to a
    // table defined later.
    QSet<QString> tablesWithId;
    for (const TSchemaTable &table : tables)
        if (table.columns.contains(QLatin1String("ID")))
            tablesWithId.insert(table.name);
    QList<TTableReference> references;
    for (const TSchemaTable &table : tables) {
        for (const QString &column : table.columns) {
            const auto key = keys.constFind(table.name + '.' + column);
            QString master;
            const auto own = tableColumnMasters.constFind(table.name + '.' + column);
            // The order matters: a declared foreign key wins over any guess from the name, and the
            // exception by table comes before the name rule because IsNotTableReference rejects
            // POBJECT everywhere.
            if (key != keys.cend())
                master = key->master;
            else if (own != tableColumnMasters.cend())
                master = *own;
            else if (column.startsWith('P') && table.integerColumns.contains(column) && !IsNotTableReference(column))
                master = masterByName(column, tablesWithId);
            if (master.isEmpty())
                continue;
            // With a primary key of (A, B), A is a link and B is not; the column of a
            // single-column key is never a link.
            references << TTableReference{table.name, column, master, table.primaryKey.size() > 1 && table.primaryKey.first() == column,
                                          key != keys.cend() && key->followsDelete};
        }
    }
    return references;
}

// The tables' numbers, by which the common library names them to the operator.
const QHash<QString, int> tableNumbers = {
    {"RTYPES", 1},    {"USERS", 3},     {"COMPS", 4},     {"EVENTS", 5},    {"FIRMS", 6},     {"DEPARTS", 7},
    {"POSTS", 8},     {"CGROUPS", 9},   {"CARDS", 10},    {"FIELDS", 11},   {"VFIELDS", 12},  {"KEYS", 13},
    {"CKEYS", 14},    {"MAKETS", 16},   {"MOBJECTS", 17}, {"PANELS", 18},   {"PDEVICES", 19}, {"OBJECTS", 20},
    {"OIMAGES", 21},  {"PLANS", 22},    {"POBJECTS", 23}, {"HOLIDS", 24},   {"TZONES", 25},   {"TZINTS", 26},
    {"ALEVELS", 27},  {"ALDEVS", 28},   {"AZONES", 29},   {"AZIDEVS", 30},  {"AZODEVS", 31},  {"ENAMES", 32},
    {"WGRAPHS", 33},  {"WGDATES", 34},  {"WGDAYS", 35},   {"WGZONES", 36},  {"AZICARDS", 40}, {"AGROUPS", 42},
    {"AGZONES", 43},  {"WGDECS", 46},   {"CTYPES", 47},   {"EVOUT", 48},    {"EVIN", 49},     {"CONTROLS", 50},
    {"PCDEVS", 51},   {"SYSTEMS", 52},  {"EVINFO", 53},   {"APPS", 54},     {"OGROUPS", 57},  {"OGOBJS", 58},
    {"OUSERS", 60},   {"WPARAMS", 61},  {"PCCDEVS", 62},  {"AZLIMITS", 63}, {"PKEYS", 64},    {"WDECNAME", 65},
    {"GLEVELS", 66},  {"GLDEVS", 67},   {"GZONES", 68},   {"GZDEVS", 69},   {"GGROUPS", 74},  {"GGZONES", 75},
    {"ACTIONS", 76},  {"ASTEPS", 77},   {"EVVIDEO", 95},  {"REPLS", 99}};

} // namespace

int TableNumberOf(const QString &table)
{
    // The keys are in upper case, so the name is raised first; a table not listed gives 0.
    return tableNumbers.value(table.toUpper());
}

QString TableTitle(const QString &table)
{
    const QString title = GetTableNameW(TableNumberOf(table));
    return title.isEmpty() ? table : title;
}

bool IsNotTableReference(const QString &column)
{
    return notReferenceNames.contains(column) || numberedParameter.match(column).hasMatch();
}

const QList<TTableReference> &TableReferences()
{
    // Read on the first call and kept for the life of the program, which holds because the schema
    // files are built in. If reading throws, nothing is kept and the next call tries again.
    static const QList<TTableReference> references = readReferences();
    return references;
}

QList<TTableReference> ReferencesTo(const QString &master)
{
    QList<TTableReference> found;
    for (const TTableReference &reference : TableReferences())
        if (reference.master.compare(master, Qt::CaseInsensitive) == 0)
            found << reference;
    return found;
}

// Asks the database once per reference that counts as a use. A table already found is not asked
// again for its other columns, so it appears once in the result; a table with no hit is still
// tried through its next column.
QStringList TablesUsingRow(FBDatabase &database, const QString &master, int id)
{
    QStringList using_;
    for (const TTableReference &reference : ReferencesTo(master)) {
        if (reference.link || reference.followsDelete || using_.contains(reference.table))
            continue;
        // Table and column names come from our own schema; the id is bound.
        bool found = false;
        // FIRST 1 lets the engine stop at the first matching row, since only its existence matters
        // and not the number of rows.
        RunOneOff(&database, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2=?").arg(reference.table, reference.column),
                  {id}, [&found](FBStatement &) { found = true; });
        if (found)
            using_ << reference.table;
    }
    return using_;
}
