#pragma once
#include "ReportLimits.h"
#include "ReportTable.h"
#include "ScriptWatchdog.h"

#include <QHash>
#include <QJSEngine>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The fields of report texts: "[...]" parts are evaluated and replaced by
// their value's text. A field is one of
// - a report variable: "Page#", "TotalPages#", "Line#" (the data row's
//   number), "Count#" (rows of the group or report just ended), "Date",
//   "Time", "Report.Name" (also "Report.ReportOptions.Name");
// - a dataset's field of the current row: "Events.NAME";
// - a dialog page's control: "Dialog.DateFrom";
// - an aggregate "SUM(expr)", "MIN(expr)", "MAX(expr)" or "AVG(expr)" of a
//   field or expression over the rows of the group or report just ended
//   (empty values left out; AVG and the others of no values are empty);
// - any other script expression, run in a sandboxed QJSEngine that sees the
//   variables (Page, TotalPages, Line, Count, Date, Time) and each dataset as
//   an object of the current row's fields. The engine has no file, process
//   or network access.
// A dataset's field that the dataset does not have prints empty and is
// listed (unknownFields), so that the host can tell the template's author.
// A field that fails to evaluate (a misspelt function, say) prints empty and
// is listed with its object and the script's error (fieldErrors), so that
// the person running the report hears of it instead of reading the error on
// the page. A field that runs past the limits' time budget or memory
// allowance is interrupted and ends the report (ReportError naming it); one
// running when the run's stop is asked is interrupted too (ReportCancelled).
//
// A function a host offers scripts, as the designer lists it: its
// declaration, the category it is listed under and what it does.
struct ReportFunctionInfo
{
    QString declaration, category, description;
};

// A host of the engine may offer scripts more functions through an
// extension, installed into every engine made.
class ReportScriptExtension
{
public:
    virtual ~ReportScriptExtension() = default;
    virtual void install(QJSEngine &engine) = 0;
    // The failure a function met that must end the report, taken once;
    // empty when there is none.
    virtual QString takeFailure() = 0;
};

class ReportScript
{
public:
    explicit ReportScript(const QList<ReportTable> &tables, ReportScriptExtension *extension = nullptr,
                          const ReportLimits &limits = {}, const ReportStop *stop = nullptr);

    void setVariable(const QString &name, const QVariant &value);
    // The current row of a dataset (by index into the tables).
    void setRow(int table, int row);
    int row(int table) const { return m_rows.value(table, -1); }
    int tableIndex(const QString &name) const;

    // The report's variables: the script object "Variables", whose
    // properties a template's fields set and read. The host keeps them from
    // one run of the report to the next.
    void setReportVariables(const QVariantMap &values);
    // The rows aggregates run over: first..last of a table.
    void setAggregateRows(int table, int first, int last);
    QVariantMap reportVariables();
    // The values of the template's dialog pages: the script object "Dialog".
    void setDialogValues(const QVariantMap &values);

    QVariant evaluate(const QString &expression);
    // The text with its fields' values; escape, when given, makes each value
    // safe for the text around it (HTML, say).
    QString expand(const QString &text, QString (*escape)(const QString &) = nullptr);
    // The value of a text that is one field and nothing else ("[Events.D]"),
    // so that an export can keep its kind; none for any other text.
    std::optional<QVariant> soleFieldValue(const QString &text);
    // Whether a value checks a check box: true, a number other than 0, or a
    // text other than "", "0", "false", "нет".
    static bool isTrue(const QVariant &value);
    // The object or band whose fields are evaluated next, as field errors name it.
    void setPlace(const QString &place) { m_place = place; }
    // The fields that failed to evaluate, each once with its place and the
    // script's error: "Сумма: [Foo(1)] — ReferenceError: Foo is not defined".
    QStringList fieldErrors() const { return m_fieldErrors; }
    // The fields met that name a dataset's column it does not have
    // ("Events.NAMEE"), each once, in the order met; they print empty.
    QStringList unknownFields() const { return m_unknownFields; }

    // Value texts as reports print them: dates "dd.MM.yyyy", times "hh:mm:ss";
    // a number with the decimals given (none: as many as it has).
    static QString display(const QVariant &value, int decimals = -1);
    // The text of a value the expression gave: a field of a dataset with the
    // decimals of its column (ReportTable::decimals).
    QString displayOf(const QString &expression, const QVariant &value) const;

private:
    struct FieldPlace
    {
        int table = -1, field = -1; // field -1: the table has no such column
    };
    // The dataset and column an expression names as it stands ("Cards.SUM").
    std::optional<FieldPlace> fieldOf(const QString &name) const;
    bool lookupField(const QString &expression, QVariant &value);
    std::optional<QVariant> aggregate(const QString &expression);
    void publishRows();
    QJSValue scriptValue(const QVariant &value);
    QJSValue run(const QString &expression);
    void noteFieldError(const QString &expression, const QString &error);

    const QList<ReportTable> &m_tables;
    QList<int> m_rows;
    QHash<QString, QVariant> m_variables;
    QJSEngine m_engine;
    ReportScriptExtension *m_extension;
    ReportLimits m_limits;
    ScriptWatchdog m_watchdog;
    bool m_rowsDirty = true;
    int m_aggregateTable = -1, m_aggregateFirst = 0, m_aggregateLast = -1;
    QStringList m_unknownFields;
    QString m_place;
    QStringList m_fieldErrors;
};
