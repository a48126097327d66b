/*
 * Works out the values of report expressions and turns them into printed text. An expression is
 * tried as an aggregate over a range of rows, then as a variable or dataset field read straight
 * from memory, and only then run as a script. Moving a row just marks the engine's copy of the
 * rows as stale; it is rebuilt when a script is about to run. Script errors are collected in a
 * list and leave the field empty, while a breach of the limits or a failure of the extension
 * throws and ends the evaluation.
 */
#include "ReportScript.h"

#include "ExportCell.h"
#include "ReportError.h"
#include "RussianNumbers.h"

#include <QDate>
#include <QRegularExpression>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace {

// Script names of the variables whose report names are no identifiers.
QString scriptName(const QString &variable)
{
    // "Line#" becomes "Line" for scripts, while the direct lookup still goes by the full name.
    QString name = variable;
    name.remove(QLatin1Char('#'));
    return name;
}

} // namespace

// A plain QJSEngine offers only the language itself: no extensions (console,
// translation, garbage-collector hooks) are installed, and it has no module
// loader that scripts could reach.
ReportScript::ReportScript(const QList<ReportTable> &tables, ReportScriptExtension *extension,
                           const ReportLimits &limits, const ReportStop *stop)
    : m_tables(tables), m_rows(tables.size(), -1), m_extension(extension), m_limits(limits),
      m_watchdog(m_engine, limits, stop)
{
    if (m_extension)
        m_extension->install(m_engine);
    // Gives scripts an empty Variables object from the start, so that reading an unset entry
    // yields undefined instead of a reference error.
    setReportVariables({});
}

void ReportScript::setReportVariables(const QVariantMap &values)
{
    m_engine.globalObject().setProperty(QStringLiteral("Variables"), m_engine.toScriptValue(values));
}

void ReportScript::setDialogValues(const QVariantMap &values)
{
    m_engine.globalObject().setProperty(QStringLiteral("Dialog"), m_engine.toScriptValue(values));
}

QVariantMap ReportScript::reportVariables()
{
    // Read back from the engine, so it holds what scripts have assigned to the entries since they
    // were set.
    return m_engine.globalObject().property(QStringLiteral("Variables")).toVariant().toMap();
}

void ReportScript::setVariable(const QString &name, const QVariant &value)
{
    // Kept twice: the untouched value answers a plain "[name]" with its own type, the engine's
    // copy serves expressions over it.
    m_variables.insert(name, value);
    m_engine.globalObject().setProperty(scriptName(name), m_engine.toScriptValue(value));
}

void ReportScript::setRow(int table, int row)
{
    // Setting the row a table already stands on leaves the flag alone and so saves a rebuild of
    // the script objects.
    if (m_rows.value(table, -2) != row) {
        m_rows[table] = row;
        m_rowsDirty = true;
    }
}

int ReportScript::tableIndex(const QString &name) const
{
    // The first table wins when names differ only in case.
    for (int i = 0; i < m_tables.size(); ++i)
        if (m_tables.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Variables and "Dataset.FIELD" need no script run: the common case stays fast.
bool ReportScript::lookupField(const QString &expression, QVariant &value)
{
    // True means the name was dealt with here, even if its value is empty; false leaves the
    // expression to the script. Variables go first, so one with a dotted name hides a field of
    // that name.
    const QString name = expression.trimmed();
    if (m_variables.contains(name)) {
        value = m_variables.value(name);
        return true;
    }
    // Has two dots, so the field lookup below would refuse it and a script would run.
    if (name == QLatin1String("Report.ReportOptions.Name")) {
        value = m_variables.value(QStringLiteral("Report.Name"));
        return true;
    }
    const std::optional<FieldPlace> place = fieldOf(name);
    if (!place)
        return false;
    if (place->field < 0) {
        // A script would take it for an absent property and print nothing, unnoticed.
        if (!m_unknownFields.contains(name))
            m_unknownFields << name;
        value = QVariant();
        return true;
    }
    // A row of -1, as before the first setRow, or one past the end reads as empty.
    const int row = m_rows.at(place->table);
    const QList<QVariantList> &rows = m_tables.at(place->table).rows;
    value = row >= 0 && row < rows.size() ? rows.at(row).value(place->field) : QVariant();
    return true;
}

std::optional<ReportScript::FieldPlace> ReportScript::fieldOf(const QString &name) const
{
    // Takes exactly one dot, with a table name before it: "T.A" is split, ".A" and "T.A.B" are
    // refused. The result has three forms: nothing when this is no field, a field of -1 when the
    // table is known but the column is not, and both indexes otherwise.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0 || name.indexOf(QLatin1Char('.'), dot + 1) >= 0)
        return std::nullopt;
    const int table = tableIndex(name.left(dot));
    if (table < 0)
        return std::nullopt;
    QString fieldName = name.mid(dot + 1);
    // T."Unit price" names the column Unit price. The size check keeps a lone quote from counting
    // as both the opening and the closing one.
    if (fieldName.size() > 1 && fieldName.startsWith(QLatin1Char('"')) && fieldName.endsWith(QLatin1Char('"')))
        fieldName = fieldName.mid(1, fieldName.size() - 2);
    const int field = m_tables.at(table).fieldIndex(fieldName);
    if (field >= 0)
        return FieldPlace{table, field};
    // An expression over a field ("T.A * 2") is the script's to run.
    static const QRegularExpression columnName(QStringLiteral(R"(^(\w+|".+")$)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Matched with the quotes still on: "T.Missing" looks like a column and is reported as
    // unknown, while "T.A * 2" is passed on.
    if (!columnName.match(name.mid(dot + 1)).hasMatch())
        return std::nullopt;
    return FieldPlace{table, -1};
}

QString ReportScript::displayOf(const QString &expression, const QVariant &value) const
{
    const std::optional<FieldPlace> place = fieldOf(expression.trimmed());
    // Only a bare field has its column's decimals; any other expression gets -1, which leaves the
    // number's form to display.
    const int decimals = place && place->field >= 0 ? m_tables.at(place->table).decimals.value(place->field, -1) : -1;
    return display(value, decimals);
}

void ReportScript::publishRows()
{
    if (!m_rowsDirty)
        return;
    for (int t = 0; t < m_tables.size(); ++t) {
        const ReportTable &table = m_tables.at(t);
        // A new object each time, so nothing of the former row remains. Without a valid row it
        // stays empty, and its fields read as undefined instead of failing.
        QJSValue object = m_engine.newObject();
        const int row = m_rows.at(t);
        if (row >= 0 && row < table.rows.size())
            for (int f = 0; f < table.fields.size(); ++f)
                object.setProperty(table.fields.at(f), scriptValue(table.rows.at(row).value(f)));
        // Scripts must spell the dataset's name exactly, as JavaScript minds case; the direct
        // lookup does not.
        m_engine.globalObject().setProperty(table.name, object);
    }
    m_rowsDirty = false;
}

// An empty value of any type reaches the script as undefined, so that an
// expression over it comes out as NaN (a typed empty number would count as 0).
QJSValue ReportScript::scriptValue(const QVariant &value)
{
    return value.isNull() ? QJSValue(QJSValue::UndefinedValue) : m_engine.toScriptValue(value);
}

void ReportScript::setAggregateRows(int table, int first, int last)
{
    // Both ends belong to the range, which holds for all aggregates until the next call.
    m_aggregateTable = table;
    m_aggregateFirst = first;
    m_aggregateLast = last;
}

std::optional<QVariant> ReportScript::aggregate(const QString &expression)
{
    // The inner group is greedy and runs to the last bracket, so nested calls stay whole.
    static const QRegularExpression call(QStringLiteral(R"(^\s*(SUM|MIN|MAX|AVG)\s*\((.+)\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Every field of every row passes here: only a call is matched.
    if (!expression.contains(QLatin1Char('(')))
        return std::nullopt;
    const QRegularExpressionMatch match = call.match(expression);
    // Without a table set for aggregates the call is left to the script.
    if (!match.hasMatch() || m_aggregateTable < 0 || m_aggregateTable >= m_tables.size())
        return std::nullopt;
    const QString function = match.captured(1).toUpper();
    const QString inner = match.captured(2);
    // "SUM(a) + SUM(b)" is no single aggregate: the script reports it.
    int depth = 0;
    // For "SUM(a) + SUM(b)" the inner text is "a) + SUM(b", and its first closing bracket takes
    // the depth to -1. For "SUM((a) + (b))" the depth never falls below zero.
    for (const QChar c : inner) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (depth < 0)
            return std::nullopt;
    }
    const int here = m_rows.at(m_aggregateTable);
    double sum = 0;
    int count = 0;
    QVariant least, greatest;
    for (int row = m_aggregateFirst; row <= m_aggregateLast; ++row) {
        // The inner expression is evaluated as on any row, so the table's current row has to move
        // along with the loop.
        setRow(m_aggregateTable, row);
        const QVariant value = evaluate(inner);
        // An expression over an empty value comes out as NaN: empty too.
        if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::Double && std::isnan(value.toDouble())))
            continue;
        ++count;
        sum += value.toDouble();
        // The extremes keep the value as it came, so the MIN of dates is a date.
        if (!least.isValid() || QVariant::compare(value, least) == QPartialOrdering::Less)
            least = value;
        if (!greatest.isValid() || QVariant::compare(value, greatest) == QPartialOrdering::Greater)
            greatest = value;
    }
    // Puts the table back on the row being printed; otherwise later fields would read the last row
    // of the range.
    setRow(m_aggregateTable, here);
    if (function == QLatin1String("SUM"))
        return QVariant(sum);
    if (function == QLatin1String("MIN"))
        return least;
    if (function == QLatin1String("MAX"))
        return greatest;
    // Empty values are not counted: 2, empty and 4 average to 6 / 2 = 3. With no values at all
    // AVG, MIN and MAX come out empty, but SUM is 0.
    return count ? QVariant(sum / count) : QVariant();
}

QVariant ReportScript::evaluate(const QString &expression)
{
    if (const std::optional<QVariant> total = aggregate(expression))
        return *total;
    QVariant value;
    if (lookupField(expression, value))
        return value;
    // Must come before the run, since the script reads fields from the global objects and not from
    // the tables.
    publishRows();
    const QJSValue result = run(expression);
    // Asked before the script's own error is looked at, so that the extension's failure ends the
    // evaluation instead of joining the list of field errors.
    if (m_extension)
        if (const QString failure = m_extension->takeFailure(); !failure.isEmpty())
            throw ReportError(failure);
    if (result.isError()) {
        noteFieldError(expression, result.toString());
        return QVariant();
    }
    // A division by zero prints empty, as an empty operand does, but it is
    // the template's fault, not the data's: it is told with the failures.
    if (result.isNumber() && std::isinf(result.toNumber()))
        noteFieldError(expression, QStringLiteral("деление на ноль"));
    if (result.isDate())
        return result.toDateTime();
    if (result.isNull() || result.isUndefined())
        return QVariant();
    return result.toVariant();
}

void ReportScript::noteFieldError(const QString &expression, const QString &error)
{
    // A field fails on every row alike: it is told once, and a template
    // failing everywhere does not grow the list without end.
    constexpr qsizetype mostListed = 20;
    // The error is part of the entry, so one expression failing in two ways is listed twice.
    const QString entry = QStringLiteral("%1: [%2] — %3").arg(m_place, expression.trimmed().left(200), error);
    if (m_fieldErrors.size() < mostListed && !m_fieldErrors.contains(entry))
        m_fieldErrors << entry;
}

QJSValue ReportScript::run(const QString &expression)
{
    m_watchdog.start();
    const QJSValue result = m_engine.evaluate(expression);
    // The breach is known only after the engine has returned; a result from an interrupted run is
    // dropped by the throw.
    switch (m_watchdog.finish()) {
    case ScriptWatchdog::Breach::None: return result;
    case ScriptWatchdog::Breach::Stop: throw ReportCancelled();
    case ScriptWatchdog::Breach::Time:
        throw ReportError(QStringLiteral("Поле «%1» вычисляется дольше %2 мс и прервано")
                              .arg(expression.left(200))
                              .arg(m_limits.scriptBudget.count()));
    // The shift turns bytes into megabytes: 67108864 >> 20 is 64.
    case ScriptWatchdog::Breach::Memory:
        throw ReportError(QStringLiteral("Поле «%1» заняло больше %2 МБ памяти и прервано")
                              .arg(expression.left(200))
                              .arg(m_limits.scriptMemoryBytes >> 20));
    }
    return result;
}

QString ReportScript::expand(const QString &text, QString (*escape)(const QString &))
{
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        // The first closing bracket ends the expression, so an expression cannot itself contain
        // one.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        // An opening bracket without a closing one is plain text: with N equal to 5, "No [N] of
        // [M" gives "No 5 of [M".
        if (close < 0) {
            out += text.mid(from);
            break;
        }
        out += text.mid(from, open - from);
        const QString expression = text.mid(open + 1, close - open - 1);
        const QString value = displayOf(expression, evaluate(expression));
        // Only values are escaped; the text around them is the template's own markup and goes out
        // as it stands.
        out += escape ? escape(value) : value;
        from = close + 1;
    }
    return out;
}

std::optional<QVariant> ReportScript::soleFieldValue(const QString &text)
{
    // The first closing bracket must be the last character, so "[A] [B]" is refused. A sole field
    // keeps its type instead of becoming display text.
    if (!text.startsWith(QLatin1Char('[')) || text.indexOf(QLatin1Char(']')) != text.size() - 1)
        return std::nullopt;
    return evaluate(text.mid(1, text.size() - 2));
}

bool ReportScript::isTrue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false") || text == QStringLiteral("нет"));
    }
    // Numbers are true unless zero or NaN. What does not convert to a number, such as a date, is
    // true unless null.
    default: {
        bool number = false;
        const double numeric = value.toDouble(&number);
        return number ? numeric != 0 && !std::isnan(numeric) : !value.isNull();
    }
    }
}

QString ReportScript::display(const QVariant &value, int decimals)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // Midnight counts as a date without a time: 05.03 at 00:00:00 prints the date alone.
        if (moment.time() == QTime(0, 0))
            return moment.date().toString(QStringLiteral("dd.MM.yyyy"));
        return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::Double: {
        // An expression over an empty value comes out as NaN, a division by
        // zero as infinity: neither is a figure to print.
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return QString();
        // Decimals apply to doubles only; integers take the plain conversion below.
        return decimals >= 0 ? RussianNumber(number, decimals) : RussianPrintedNumber(number);
    }
    default: return value.toString();
    }
}
