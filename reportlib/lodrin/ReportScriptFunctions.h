#pragma once
#include "HostCallback.h"
#include "ReportScript.h"
#include "ScriptExports.h"
#include "ScriptRegistry.h"

#include <QDate>
#include <QJSValue>
#include <QObject>

// What a template's scripts may call besides the language itself:
//   DateTimeToTimeStamp(DateTime, tsDate, tsTime), TimeStampToDateTime(tsDate, tsTime),
//   MSecsToTimeStamp(MSecs, tsDate, tsTime), TimeStampToMSecs(tsDate, tsTime),
//   Beep(), Levenshtein(Source, Dest, Prescription),
//   Levenshtein2(Source, Dest, Random, Prescription), TableWT(TableName),
//   TableWTReport(DFrom, DTo), TableWTRDays(...), TableWTRWorkTime(...),
//   TableWTRDeclines(...), TableWTRFILO(...)
// the class TClientDataSet (with the report's own instance "ClientDataSet")
// that reads a work-time table's data packet as rows, the export filters
// (ScriptExports) and the registry class TRegistryIniFile (ScriptRegistry).
// A script has no variables passed by reference: where a function gives
// back a value through an argument, the script passes an object, whose
// "value" the function sets (var p = {}; Levenshtein(a, b, p); p.value).
// Time stamps are day numbers (1 = 1 January of year 1, as the journal's D)
// and milliseconds since midnight (the journal's T).
// The work-time tables come from the host ("T"; "[", "]", "G" name, "G" 0).
// The host's period is there as the variables DFrom and DTo (dates, null
// when open), for titles such as "[DFrom] - [DTo]".
class ReportScriptFunctions : public QObject, public ReportScriptExtension
{
    Q_OBJECT
public:
    // reportKey: the host's key of the report, below which the registry
    // class keeps the script's settings.
    explicit ReportScriptFunctions(const HostCallback &host, const QString &reportKey = QString());

    // The exports the script asked for, to be run on the prepared report.
    ScriptExports &exports() { return m_exports; }

    // The functions with their declarations, categories and descriptions,
    // for the designer's list.
    static QList<ReportFunctionInfo> Catalogue();

    void setPeriod(const QDate &from, const QDate &to);
    void install(QJSEngine &engine) override;
    QString takeFailure() override;

    // The functions as the script engine calls them; see the prelude.
    Q_INVOKABLE QJSValue dateTimeToTimeStamp(const QJSValue &moment);
    Q_INVOKABLE QJSValue timeStampToDateTime(double tsDate, double tsTime);
    Q_INVOKABLE QJSValue mSecsToTimeStamp(double mSecs);
    Q_INVOKABLE double timeStampToMSecs(double tsDate, double tsTime);
    Q_INVOKABLE void beep();
    Q_INVOKABLE QJSValue levenshtein(const QJSValue &source, const QJSValue &dest);
    Q_INVOKABLE QJSValue levenshtein2(const QJSValue &source, const QJSValue &dest, bool random);
    Q_INVOKABLE int tableWT(const QString &tableName);
    Q_INVOKABLE QJSValue tableWTData(const QString &functionName);

private:
    QJSValue timeStamp(qint64 day, qint64 mSecs);
    QJSValue fail(const QString &text);
    static QString tableTooLarge(const char *function, const QJSValue &source, const QJSValue &dest);

    HostCallback m_host;
    ScriptExports m_exports;
    ScriptRegistry m_registry;
    QJSEngine *m_engine = nullptr;
    QDate m_from, m_to;
    QString m_failure;
};
