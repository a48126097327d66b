/*
 * Reads the structure of a database from the engine's system tables and writes it as sorted text,
 * so that two databases can be compared line by line. Each kind of object has a function that
 * turns catalogue rows into lines, all reading through forEachRow inside the transaction their
 * caller started. SchemaCatalogue joins these lists in a fixed order, and SchemaSources gives the
 * source texts of views, triggers and procedures instead. Names, types and rules are brought to
 * one spelling on the way, so that padding or letter case there does not show as a difference.
 */
#include "SchemaCatalogue.h"

#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Writes a type from the numeric codes the catalogue stores. The scale is stored as a negative
// number, so type 8 with scale -2 gives NUMERIC(9,2). The precision printed is the largest for the
// storage size, not the declared one: a NUMERIC(5,2) column also reads NUMERIC(9,2). The length
// counts characters, not bytes, and is used for CHAR and VARCHAR only. A code that is not listed
// stays recognisable, as TYPE followed by its number.
QString typeText(int type, int subType, int length, int scale)
{
    switch (type) {
    case 7: return scale ? QStringLiteral("NUMERIC(4,%1)").arg(-scale) : QStringLiteral("SMALLINT");
    case 8: return scale ? QStringLiteral("NUMERIC(9,%1)").arg(-scale) : QStringLiteral("INTEGER");
    case 16: return scale ? QStringLiteral("NUMERIC(18,%1)").arg(-scale) : QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 14: return QStringLiteral("CHAR(%1)").arg(length);
    case 37: return QStringLiteral("VARCHAR(%1)").arg(length);
    case 261: return subType == 1 ? QStringLiteral("BLOB TEXT") : QStringLiteral("BLOB");
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

QString triggerKind(int type)
{
    // The empty first entry lets the type serve as the index directly: 1 is "before insert" and 6
    // "after delete".
    static const char *const kinds[] = {"", "before insert", "after insert", "before update",
                                        "after update", "before delete", "after delete"};
    if (type >= 1 && type <= 6)
        return QString::fromLatin1(kinds[type]);
    if (type == 17)
        return QStringLiteral("before insert or update");
    if (type == 18)
        return QStringLiteral("after insert or update");
    // Other combinations keep their number, so two different ones still give different lines: 25
    // becomes "type 25".
    return QStringLiteral("type %1").arg(type);
}

// Runs a catalogue query and hands each row to the reader.
template <typename Reader>
void forEachRow(FBDatabase &database, FBTransaction &transaction, const QString &sql, Reader reader)
{
    // The statement lives only for this call and moves on after each row, so a reader must copy
    // out what it needs before it returns.
    FBStatement statement(&database, &transaction);
    statement.setSQL(sql);
    statement.execute();
    while (statement.fetch())
        reader(statement);
}

// The engine can pad system names with blanks to a fixed width. Untrimmed, the padding would end
// up in the lines and in the map keys.
QString trimmed(const FBStatement &s, int column)
{
    return s.asString(column).trimmed();
}

QStringList domains(FBDatabase &db, FBTransaction &tr)
{
    QStringList lines;
    // Domains whose names start with RDB$ are left out: the engine makes them for columns declared
    // with a plain type, and relations() writes that type at the column. The left joins keep
    // domains that have no character set, such as numeric ones.
    forEachRow(db, tr,
               "SELECT F.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH,"
               " F.RDB$FIELD_SCALE, F.RDB$NULL_FLAG, F.RDB$DEFAULT_SOURCE, C.RDB$CHARACTER_SET_NAME,"
               " CO.RDB$COLLATION_NAME"
               " FROM RDB$FIELDS F"
               " LEFT JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
               " LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
               "  AND CO.RDB$COLLATION_ID = F.RDB$COLLATION_ID"
               " WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'",
               [&](const FBStatement &s) {
                   QString line = QStringLiteral("domain %1 %2").arg(trimmed(s, 0),
                       typeText(s.asInt(1), s.asInt(2), s.asInt(3), s.asInt(4)));
                   if (!s.isNull(7))
                       line += QStringLiteral(" CHARSET %1 COLLATE %2").arg(trimmed(s, 7), trimmed(s, 8));
                   if (s.asInt(5))
                       line += QStringLiteral(" NOT NULL");
                   // The stored source already contains the word DEFAULT, so only a blank is put
                   // before it. Upper-casing makes "default 0" and "DEFAULT 0" read the same.
                   if (!s.isNull(6))
                       line += ' ' + trimmed(s, 6).toUpper();
                   lines << line;
               });
    return lines;
}

// Columns of every user table and view: "table NAME: COL DOMAIN [DEFAULT ...], ...".
QStringList relations(FBDatabase &db, FBTransaction &tr)
{
    // Both maps are keyed by relation name. The query returns one row per column, and the rows of
    // a relation are gathered here before its single line is written.
    QMap<QString, QStringList> columns;
    QMap<QString, bool> isView;
    forEachRow(db, tr,
               "SELECT R.RDB$RELATION_NAME, R.RDB$VIEW_BLR IS NOT NULL, RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE,"
               " F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE,"
               " RF.RDB$DEFAULT_SOURCE, RF.RDB$NULL_FLAG, CO.RDB$COLLATION_NAME"
               " FROM RDB$RELATIONS R"
               " JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME"
               " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
               " LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
               "  AND CO.RDB$COLLATION_ID = RF.RDB$COLLATION_ID"
               " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
               " ORDER BY R.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION",
               [&](const FBStatement &s) {
                   const QString relation = trimmed(s, 0);
                   isView[relation] = s.asInt(1);
                   const QString source = trimmed(s, 3);
                   QString column = trimmed(s, 2);
                   // A view's column is listed by name alone, without type, collation, NOT NULL or
                   // default.
                   if (!isView[relation]) {
                       // An engine-made domain has a generated name that can differ between two
                       // databases of the same structure, so the type is written in its place. A
                       // column declared INTEGER gives "ID INTEGER", one declared with a domain
                       // D_NAME gives "NAME D_NAME".
                       column += ' ' + (source.startsWith(QLatin1String("RDB$"))
                                            ? typeText(s.asInt(4), s.asInt(5), s.asInt(6), s.asInt(7))
                                            : source);
                       if (!s.isNull(10))
                           column += QStringLiteral(" COLLATE ") + trimmed(s, 10);
                       // This is the column's own flag; a NOT NULL that belongs to the domain
                       // appears on the domain's line.
                       if (s.asInt(9))
                           column += QStringLiteral(" NOT NULL");
                       if (!s.isNull(8))
                           column += ' ' + trimmed(s, 8).toUpper();
                   }
                   // Columns stay in the order of their positions, which the query ensures. The
                   // later sorting moves whole lines only, so a different column order does show
                   // as a difference.
                   columns[relation] << column;
               });
    QStringList lines;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        lines << QStringLiteral("%1 %2: %3").arg(isView[it.key()] ? "view" : "table", it.key(), it.value().join(", "));
    return lines;
}

QStringList procedures(FBDatabase &db, FBTransaction &tr)
{
    QMap<QString, QStringList> inputs, outputs;
    // The left join also returns a procedure without parameters, as one row whose parameter name
    // is null.
    forEachRow(db, tr,
               "SELECT P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE"
               " FROM RDB$PROCEDURES P"
               " LEFT JOIN RDB$PROCEDURE_PARAMETERS PP ON PP.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME"
               " WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0"
               " ORDER BY P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER",
               [&](const FBStatement &s) {
                   const QString name = trimmed(s, 0);
                   // Looking the name up creates an empty entry. Without it a procedure that has
                   // only outputs, or no parameters, would be missing from the loop below, which
                   // runs over the inputs.
                   inputs[name];
                   // Parameter type 0 is an input and 1 an output. Inputs A and B with output C
                   // come out as "procedure P(A, B) returns (C)".
                   if (!s.isNull(1))
                       (s.asInt(2) == 0 ? inputs : outputs)[name] << trimmed(s, 1);
               });
    QStringList lines;
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
        QString line = QStringLiteral("procedure %1(%2)").arg(it.key(), it.value().join(", "));
        if (outputs.contains(it.key()))
            line += QStringLiteral(" returns (%1)").arg(outputs[it.key()].join(", "));
        lines << line;
    }
    return lines;
}

QStringList triggers(FBDatabase &db, FBTransaction &tr)
{
    QStringList lines;
    forEachRow(db, tr,
               "SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,"
               " RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
               [&](const FBStatement &s) {
                   // The first call fills three markers with texts, the next ones the position and
                   // the state. An active trigger gets an empty string, so only an inactive one is
                   // marked.
                   lines << QStringLiteral("trigger %1 on %2 %3 position %4%5")
                                .arg(trimmed(s, 0), trimmed(s, 1), triggerKind(s.asInt(2)))
                                .arg(s.asInt(3))
                                .arg(s.asInt(4) ? " inactive" : "");
               });
    return lines;
}

QStringList generators(FBDatabase &db, FBTransaction &tr)
{
    QStringList lines;
    // Only the names are read; a generator's current value is data, not structure.
    forEachRow(db, tr,
               "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
               [&](const FBStatement &s) { lines << QStringLiteral("generator ") + trimmed(s, 0); });
    return lines;
}

QStringList indexes(FBDatabase &db, FBTransaction &tr)
{
    QMap<QString, QString> heads;
    QMap<QString, QStringList> segments;
    // One row arrives per indexed column, in column order. The inner join limits the list to
    // indexes that have segment rows.
    forEachRow(db, tr,
               "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE,"
               " S.RDB$FIELD_NAME"
               " FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
               " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
               " ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION",
               [&](const FBStatement &s) {
                   const QString name = trimmed(s, 0);
                   // Written again with the same text for each further column of the index, while
                   // the column names add up in the other map.
                   heads[name] = QStringLiteral("index %1 on %2%3%4").arg(name, trimmed(s, 1),
                       s.asInt(2) ? " unique" : "", s.asInt(3) ? " descending" : "");
                   segments[name] << trimmed(s, 4);
               });
    QStringList lines;
    for (auto it = heads.cbegin(); it != heads.cend(); ++it)
        lines << QStringLiteral("%1 (%2)").arg(it.value(), segments[it.key()].join(", "));
    return lines;
}

QStringList constraints(FBDatabase &db, FBTransaction &tr)
{
    QStringList lines;
    // The second look at the constraints table finds the table a foreign key points to, through
    // the name of the unique constraint it refers to. NOT NULL constraints are left out because
    // relations() writes them at their columns.
    forEachRow(db, tr,
               "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME, C.RDB$INDEX_NAME,"
               " RC.RDB$UPDATE_RULE, RC.RDB$DELETE_RULE, P.RDB$RELATION_NAME"
               " FROM RDB$RELATION_CONSTRAINTS C"
               " LEFT JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME"
               " LEFT JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ"
               " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME"
               " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND C.RDB$CONSTRAINT_TYPE <> 'NOT NULL'",
               [&](const FBStatement &s) {
                   QString line = QStringLiteral("constraint %1 %2 on %3 index %4")
                                      .arg(trimmed(s, 0), trimmed(s, 1).toLower(), trimmed(s, 2), trimmed(s, 3));
                   // Column 6 is filled only for a foreign key, so other kinds of constraint end
                   // after the index name.
                   if (!s.isNull(6))
                       line += QStringLiteral(" references %1 on update %2 on delete %3")
                                   .arg(trimmed(s, 6), trimmed(s, 4).toLower(), trimmed(s, 5).toLower());
                   lines << line;
               });
    return lines;
}

// Database events are posted from trigger and procedure bodies.
QStringList events(FBDatabase &db, FBTransaction &tr)
{
    // Finds event names written as a literal directly after POST_EVENT, in any letter case:
    // post_event 'X' gives X. A name held in a variable or built by an expression is not matched.
    static const QRegularExpression post(QStringLiteral("POST_EVENT\\s*'([^']+)'"),
                                         QRegularExpression::CaseInsensitiveOption);
    // An event posted from several bodies, or several times in one, is listed once.
    QSet<QString> names;
    const auto collect = [&](const FBStatement &s) {
        auto matches = post.globalMatch(s.asString(0));
        while (matches.hasNext())
            names.insert(matches.next().captured(1));
    };
    forEachRow(db, tr, "SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0", collect);
    forEachRow(db, tr, "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
               collect);
    QStringList lines;
    // The set yields its names in no fixed order, which is harmless because the caller sorts the
    // lines.
    for (const QString &name : names)
        lines << QStringLiteral("event ") + name;
    return lines;
}

} // namespace

QString SchemaCatalogue(FBDatabase &database)
{
    FBTransaction transaction(&database, FBTransaction::readParams());
    transaction.start();
    QStringList all;
    // The functions must all have the same signature to stand in one list. A new kind of object
    // needs such a function and a place here, which decides where its lines appear in the text.
    for (auto part : {domains, generators, relations, procedures, triggers, indexes, constraints, events}) {
        QStringList lines = part(database, transaction);
        // Several of the queries have no ORDER BY, and the engine may return their rows in any
        // order. Sorting inside each part makes the result repeatable and keeps the parts apart.
        lines.sort();
        all << lines;
    }
    transaction.commit();
    return all.join('\n') + '\n';
}

QString SchemaSources(FBDatabase &database)
{
    FBTransaction transaction(&database, FBTransaction::readParams());
    transaction.start();
    QStringList sources;
    const auto read = [&sources](const FBStatement &s) { sources << s.asString(0); };
    // Each query returns one text column that starts with the kind and name of the object, so a
    // single reader serves all three. The names are trimmed in SQL because they are joined to the
    // source there.
    for (const char *query : {"SELECT 'view ' || TRIM(RDB$RELATION_NAME) || ': ' || RDB$VIEW_SOURCE FROM RDB$RELATIONS "
                              "WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
                              "SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || ': ' || RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
                              "SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) || ': ' || RDB$PROCEDURE_SOURCE "
                              "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"})
        forEachRow(database, transaction, QString::fromLatin1(query), read);
    transaction.commit();
    // Whole entries are sorted, not their lines, so a source of several lines stays together. The
    // leading words put procedures first, then triggers, then views, whatever the order of the
    // queries.
    sources.sort();
    return sources.join('\n');
}
