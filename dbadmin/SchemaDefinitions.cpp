/*
 * Answers each lookup by matching regular expressions against the text of the schema's statements
 * and taking the first match in script order. Whole objects and foreign keys are returned as full
 * statements, while columns are cut out of the table's CREATE statement, which therefore has to
 * keep one column to a line. The statement list is prepared on first use and kept for the rest of
 * the run.
 */
#include "SchemaDefinitions.h"

#include "SchemaScripts.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// The schema's statements without the comment lines that precede them.
const QStringList &statements()
{
    static const QStringList all = [] {
        QStringList result;
        for (QString statement : SchemaStatements()) {
            // The lookup patterns are anchored at the start of a statement, so a comment left in
            // front would hide it. A statement of comments alone ends up empty and matches none of
            // them.
            while (statement.startsWith(QLatin1String("--")))
                statement = statement.section('\n', 1).trimmed();
            result << statement;
        }
        return result;
    }();
    return all;
}

QString findStatement(const QString &pattern, const QString &what)
{
    const QRegularExpression head(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : statements())
        if (head.match(statement).hasMatch())
            return statement;
    throw std::logic_error(QStringLiteral("The schema has no %1").arg(what).toStdString());
}

// The column lines of a table's definition, each without its trailing comma.
QStringList columnLines(const QString &table)
{
    QStringList columns;
    const QStringList lines = SchemaDefinition(QStringLiteral("TABLE"), table).split('\n');
    for (QString line : lines.mid(1)) {
        line = line.trimmed();
        if (line.endsWith(','))
            line.chop(1);
        // A line wrongly kept here would shift SchemaColumnPosition for the columns after it.
        // Table constraints are recognised only by a leading CONSTRAINT in capitals.
        if (line.isEmpty() || line.startsWith(QLatin1String("--")) || line.startsWith(QLatin1String("CONSTRAINT"))
            || line.startsWith(')'))
            continue;
        columns << line;
    }
    return columns;
}

int columnIndex(const QStringList &columns, const QString &table, const QString &column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].section(' ', 0, 0).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    throw std::logic_error(QStringLiteral("The schema has no column %1.%2").arg(table, column).toStdString());
}

} // namespace

QString SchemaDefinition(const QString &kind, const QString &name)
{
    const QString quotedName = QRegularExpression::escape(name);
    // An index has its own pattern because UNIQUE and a sort direction may stand between CREATE
    // and INDEX.
    if (kind.compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0)
        return findStatement(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(ASC\\w*\\s+|DESC\\w*\\s+)?INDEX\\s+%1\\s+ON\\b")
                                 .arg(quotedName),
                             QStringLiteral("index ") + name);
    return findStatement(QStringLiteral("^CREATE\\s+%1\\s+%2\\b").arg(kind, quotedName), kind + ' ' + name);
}

QString SchemaTriggerReplacement(const QString &name)
{
    QString definition = SchemaDefinition(QStringLiteral("TRIGGER"), name);
    // Anchored, so only the head changes and the trigger's body stays as it is.
    return definition.replace(QRegularExpression(QStringLiteral("^CREATE\\s+TRIGGER")),
                              QStringLiteral("CREATE OR ALTER TRIGGER"));
}

QString SchemaColumn(const QString &table, const QString &column)
{
    const QStringList columns = columnLines(table);
    return columns[columnIndex(columns, table, column)];
}

int SchemaColumnPosition(const QString &table, const QString &column)
{
    return columnIndex(columnLines(table), table, column) + 1;
}

QString SchemaForeignKey(const QString &table, const QString &column)
{
    // The constraint may have any name, but the bracket must close right after the column, so a
    // key over several columns does not match.
    return findStatement(QStringLiteral("^ALTER\\s+TABLE\\s+%1\\s+ADD\\s+CONSTRAINT\\s+\\S+\\s+FOREIGN\\s+KEY\\s+\\(%2\\)")
                             .arg(QRegularExpression::escape(table), QRegularExpression::escape(column)),
                         QStringLiteral("foreign key on %1.%2").arg(table, column));
}
