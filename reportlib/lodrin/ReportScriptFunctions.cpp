/*
 * Gives report scripts their date, distance and work-time functions. The prelude defines global
 * JavaScript wrappers, which call this object's invokable methods, unpack the object each answer
 * comes in and set "value" on the holders the script passed. setPeriod has to come before install,
 * which writes the period into the engine once and keeps the engine pointer the other methods
 * build their answers with. A wrong argument raises a script error and also leaves its text in
 * m_failure, where takeFailure collects it.
 */
#include "ReportScriptFunctions.h"

#include "CommonTime.h"
#include "Levenshtein.h"
#include "ScriptPrelude.h"

#include <QApplication>
#include <QJSEngine>

#include <cmath>
#include <utility>

namespace {

// 24 * 60 * 60 * 1000. Both conversions between milliseconds and time stamps use it, so that they
// stay inverse to each other.
constexpr qint64 msecsPerDay = 86400000;

// The script's side of the functions: arguments that stand for variables
// are objects whose "value" is set, and TClientDataSet reads data packets
// ({"fields":[{"name":...},...],"rows":[[...],...]}).
const char *const prelude = R"JS(
(function (f, g) {
  function put(holder, value) {
    if (holder !== null && typeof holder === "object") holder.value = value;
  }
  g.DateTimeToTimeStamp = function (moment, tsDate, tsTime) {
    var s = f.dateTimeToTimeStamp(moment); put(tsDate, s.tsDate); put(tsTime, s.tsTime); return s;
  };
  g.TimeStampToDateTime = function (tsDate, tsTime) { return f.timeStampToDateTime(tsDate, tsTime); };
  g.MSecsToTimeStamp = function (mSecs, tsDate, tsTime) {
    var s = f.mSecsToTimeStamp(mSecs); put(tsDate, s.tsDate); put(tsTime, s.tsTime); return s;
  };
  g.TimeStampToMSecs = function (tsDate, tsTime) { return f.timeStampToMSecs(tsDate, tsTime); };
  g.Beep = function () { f.beep(); };
  g.Levenshtein = function (source, dest, prescription) {
    var r = f.levenshtein(source, dest); put(prescription, r.prescription); return r.distance;
  };
  g.Levenshtein2 = function (source, dest, random, prescription) {
    var r = f.levenshtein2(source, dest, !!random); put(prescription, r.prescription); return r.distance;
  };
  g.TableWT = function (tableName) { return f.tableWT(String(tableName)); };
  function workTimeTable(name) {
    return function (dFrom, dTo) {
      var r = f.tableWTData(name);
      put(dFrom, r.from); put(dTo, r.to);
      return r.data;
    };
  }
  g.TableWTReport = workTimeTable("TABLEWTREPORT");
  g.TableWTRDays = workTimeTable("TABLEWTRDAYS");
  g.TableWTRWorkTime = workTimeTable("TABLEWTRWORKTIME");
  g.TableWTRDeclines = workTimeTable("TABLEWTRDECLINES");
  g.TableWTRFILO = workTimeTable("TABLEWTRFILO");

  function TClientDataSet(owner) { this.FieldDefs = []; this.Rows = []; this.RecNo = 0; }
  TClientDataSet.prototype.CreateDataSet = function () { this.Rows = []; this.RecNo = 0; };
  TClientDataSet.prototype.EmptyDataSet = function () { this.Rows = []; this.RecNo = 0; };
  TClientDataSet.prototype.First = function () { this.RecNo = 0; };
  TClientDataSet.prototype.Next = function () { if (this.RecNo < this.Rows.length) this.RecNo++; };
  TClientDataSet.prototype.Eof = function () { return this.RecNo >= this.Rows.length; };
  TClientDataSet.prototype.RecordCount = function () { return this.Rows.length; };
  TClientDataSet.prototype.FieldByName = function (name) {
    var wanted = String(name).toUpperCase();
    for (var i = 0; i < this.FieldDefs.length; i++)
      if (String(this.FieldDefs[i].name).toUpperCase() === wanted)
        return this.RecNo < this.Rows.length ? this.Rows[this.RecNo][i] : null;
    throw new Error("Поле " + name + " не найдено");
  };
  Object.defineProperty(TClientDataSet.prototype, "Data", {
    get: function () { return JSON.stringify({ fields: this.FieldDefs, rows: this.Rows }); },
    set: function (packet) {
      var p = packet ? JSON.parse(packet) : { fields: this.FieldDefs, rows: [] };
      this.FieldDefs = p.fields || []; this.Rows = p.rows || []; this.RecNo = 0;
    }
  });
  Object.defineProperty(TClientDataSet.prototype, "XMLData", {
    get: function () { return this.Data; },
    set: function (text) { this.Data = text; }
  });
  g.TClientDataSet = TClientDataSet;
  g.ClientDataSet = new TClientDataSet(null);
})
)JS";

} // namespace

ReportScriptFunctions::ReportScriptFunctions(const HostCallback &host, const QString &reportKey)
    : m_host(host), m_registry(reportKey)
{
}

// These entries are text for display only and install nothing. A function added to the prelude
// needs its own entry here to be listed, and a changed signature has to be changed in both places.
QList<ReportFunctionInfo> ReportScriptFunctions::Catalogue()
{
    const QString date = QStringLiteral("ctDate"), other = QStringLiteral("ctOther"), workTime = QStringLiteral("УРВ");
    // The work-time functions differ only in name and description. The name is plain ASCII, while
    // the description is Cyrillic and has to be decoded as UTF-8.
    const auto table = [&workTime](const char *name, const char *description) {
        return ReportFunctionInfo{QStringLiteral("function %1(var DFrom, DTo: TDate): Variant").arg(QLatin1String(name)), workTime,
                                  QString::fromUtf8(description)};
    };
    return {
        {QStringLiteral("procedure DateTimeToTimeStamp(DateTime: TDateTime; var tsDate, tsTime: Integer)"), date,
         QStringLiteral("Converts a TDateTime value into the corresponding TTimeStamp value")},
        {QStringLiteral("function TimeStampToDateTime(tsDate, tsTime: Integer): TDateTime"), date,
         QStringLiteral("Converts a TTimeStamp value into the corresponding TDateTime value")},
        {QStringLiteral("procedure MSecsToTimeStamp(MSecs: Extended; var tsDate, tsTime: Integer)"), date,
         QStringLiteral("Converts a specified number of milliseconds into a TTimeStamp value")},
        {QStringLiteral("function TimeStampToMSecs(tsDate, tsTime: Integer): Extended"), date,
         QStringLiteral("Converts a TTimeStamp value into an absolute number of milliseconds")},
        {QStringLiteral("procedure Beep"), other, QStringLiteral("Emits a message beep")},
        {QStringLiteral("function Levenshtein(Source, Dest: Array; var Prescription: string): Integer"), other,
         QStringLiteral("Levenshtein distance")},
        {QStringLiteral("function Levenshtein2(Source, Dest: TList; Random: Boolean; var Prescription: string): Integer"), other,
         QStringLiteral("Levenshtein distance for path")},
        {QStringLiteral("function TableWT(TableName: string): Variant"), workTime, QStringLiteral("Таблица УРВ")},
        table("TableWTReport", "Отработанное время"),
        table("TableWTRDays", "Отработанное время по дням"),
        table("TableWTRWorkTime", "Рабочее время"),
        table("TableWTRDeclines", "Отклонения"),
        table("TableWTRFILO", "Первый приход - последний уход"),
    };
}

void ReportScriptFunctions::setPeriod(const QDate &from, const QDate &to)
{
    // Only stored here; an engine that is already installed keeps the DFrom and DTo it was given.
    m_from = from;
    m_to = to;
}

void ReportScriptFunctions::install(QJSEngine &engine)
{
    // Every method that builds an object or raises an error goes through this pointer, so the
    // engine must outlive the script's calls.
    m_engine = &engine;
    // Both variables are defined even for an open period: an invalid date becomes null, so a
    // script can test it instead of failing on an unknown name. A valid one becomes midnight local
    // time of that day.
    for (const auto &[name, day] : {std::pair{"DFrom", m_from}, std::pair{"DTo", m_to}})
        engine.globalObject().setProperty(QLatin1String(name), day.isValid() ? engine.toScriptValue(QDateTime(day, QTime(0, 0)))
                                                                              : QJSValue(QJSValue::NullValue));
    // The prelude's wrappers find the methods by name when the script runs. Renaming an invokable
    // method therefore still compiles, but the script's call fails until the prelude is changed
    // too.
    InstallScriptPrelude(engine, this, prelude, "script functions");
    m_exports.install(engine);
    m_registry.install(engine);
}

QString ReportScriptFunctions::takeFailure()
{
    // Reading the text also clears it, so one failure is reported once and a second call answers
    // an empty string.
    return std::exchange(m_failure, QString());
}

// The failure ends the report once the script returns; the script itself
// sees an error too, so that it goes no further.
QJSValue ReportScriptFunctions::fail(const QString &text)
{
    // Kept apart from the thrown error, because a script may catch that with try and carry on; the
    // text stays here all the same. A later failure replaces an earlier one.
    m_failure = text;
    // throwError only marks the error in the engine and C++ goes on running, so callers must
    // return at once. The wrapper in the prelude then stops before it reads fields of the
    // undefined answer.
    m_engine->throwError(QJSValue::TypeError, text);
    return QJSValue();
}

// Script numbers are doubles and QJSValue has no constructor for qint64, hence the casts; day
// numbers and milliseconds of a day are far below the point where a double loses whole numbers.
QJSValue ReportScriptFunctions::timeStamp(qint64 day, qint64 mSecs)
{
    QJSValue stamp = m_engine->newObject();
    stamp.setProperty(QStringLiteral("tsDate"), double(day));
    stamp.setProperty(QStringLiteral("tsTime"), double(mSecs));
    return stamp;
}

QJSValue ReportScriptFunctions::dateTimeToTimeStamp(const QJSValue &moment)
{
    const QDateTime value = moment.toDateTime();
    // A number, a text or a missing argument gives no valid date here and ends the report, rather
    // than turning into some default day.
    if (!value.isValid())
        return fail(QStringLiteral("DateTimeToTimeStamp: аргумент не является датой"));
    return timeStamp(GetDayNumber(value.date()), GetMilliseconds(value.time()));
}

QJSValue ReportScriptFunctions::timeStampToDateTime(double tsDate, double tsTime)
{
    // The script's numbers arrive as doubles, and any fraction of a day or millisecond is cut off,
    // not rounded.
    return m_engine->toScriptValue(GetDateTime(int(tsDate), int(tsTime)));
}

QJSValue ReportScriptFunctions::mSecsToTimeStamp(double mSecs)
{
    // Rounded before it is split, so that the time part cannot reach a full day: 86399999.6
    // becomes 86400000, which is day 1 and 0 ms. Likewise 90000000 gives day 1 and 3600000 ms, one
    // hour past midnight.
    const qint64 whole = std::llround(mSecs);
    return timeStamp(whole / msecsPerDay, whole % msecsPerDay);
}

double ReportScriptFunctions::timeStampToMSecs(double tsDate, double tsTime)
{
    // The inverse of mSecsToTimeStamp: day 1 with 3600000 ms gives 90000000. The sum is made in
    // doubles, as the result exceeds an int after 24 days.
    return tsDate * double(msecsPerDay) + tsTime;
}

void ReportScriptFunctions::beep()
{
    QApplication::beep();
}

// The distance table has a cell for every pair of items: two long lists
// would take gigabytes, so their product is bounded.
QString ReportScriptFunctions::tableTooLarge(const char *function, const QJSValue &source, const QJSValue &dest)
{
    // Each length is widened before the multiplication: two lists of 100000 items make 10000000000
    // cells, which would wrap around in 32 bits and could slip under the limit.
    const qint64 cells = qint64(source.property(QStringLiteral("length")).toUInt()) *
                         qint64(dest.property(QStringLiteral("length")).toUInt());
    // An empty answer means the lists may be compared; a product equal to the limit is still
    // accepted.
    if (cells <= LevenshteinMaxCells)
        return QString();
    return QStringLiteral("%1: списки слишком длинны (произведение длин больше %2)")
        .arg(QLatin1String(function))
        .arg(LevenshteinMaxCells);
}

QJSValue ReportScriptFunctions::levenshtein(const QJSValue &source, const QJSValue &dest)
{
    QList<int> lists[2];
    const QJSValue arrays[2] = {source, dest};
    // Both arguments are checked before either length is read, since a value that is not an array
    // has no dependable one. The message counts arguments from 1.
    for (int a = 0; a < 2; ++a)
        if (!arrays[a].isArray())
            return fail(QStringLiteral("Levenshtein: аргумент %1 не является массивом").arg(a + 1));
    // Comes before the copying below, so that lists which are too long are refused without being
    // read item by item.
    if (const QString refusal = tableTooLarge("Levenshtein", source, dest); !refusal.isEmpty())
        return fail(refusal);
    for (int a = 0; a < 2; ++a) {
        const int length = arrays[a].property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i) {
            const QJSValue item = arrays[a].property(quint32(i));
            // A gap in the array reads as undefined and is refused here as well.
            if (!item.isNumber())
                return fail(QStringLiteral("Levenshtein: элементы массивов должны быть числами"));
            // Items are compared as whole numbers: 2.2 and 2.7 both become 2 and count as equal.
            lists[a] << item.toInt();
        }
    }
    const EditDistance result = Levenshtein(lists[0], lists[1]);
    // Two results travel in one object: the prelude returns the distance and puts the prescription
    // into the script's holder.
    QJSValue answer = m_engine->newObject();
    answer.setProperty(QStringLiteral("distance"), result.distance);
    answer.setProperty(QStringLiteral("prescription"), result.prescription);
    return answer;
}

// The lists' items compare as the script's values (objects by reference);
// a reordered destination is written back into the script's array.
QJSValue ReportScriptFunctions::levenshtein2(const QJSValue &source, const QJSValue &dest, bool random)
{
    // Items stay script values, so texts, objects and gaps are accepted here, unlike in
    // levenshtein.
    QList<QJSValue> lists[2];
    const QJSValue arrays[2] = {source, dest};
    for (int a = 0; a < 2; ++a)
        if (!arrays[a].isArray())
            return fail(QStringLiteral("Levenshtein2: аргумент %1 не является списком").arg(a + 1));
    if (const QString refusal = tableTooLarge("Levenshtein2", source, dest); !refusal.isEmpty())
        return fail(refusal);
    for (int a = 0; a < 2; ++a) {
        const int length = arrays[a].property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i)
            lists[a] << arrays[a].property(quint32(i));
    }
    // Strict equality converts nothing: 1 and "1" are different items, and two separate objects
    // with the same content differ as well.
    const EditDistance result =
        Levenshtein2(lists[0], lists[1], random, [](const QJSValue &a, const QJSValue &b) { return a.strictlyEquals(b); });
    // The comparison worked on a copied list, so a new order would be lost without this step.
    // Without random the script's array is left untouched. The prelude turns the flag into a plain
    // boolean, so leaving it out means false.
    if (random) {
        // A copy of a QJSValue still refers to the same script array; it is needed only because
        // dest is const and setProperty is not.
        QJSValue target = dest;
        for (qsizetype i = 0; i < lists[1].size(); ++i)
            target.setProperty(quint32(i), lists[1].at(i));
    }
    QJSValue answer = m_engine->newObject();
    answer.setProperty(QStringLiteral("distance"), result.distance);
    answer.setProperty(QStringLiteral("prescription"), result.prescription);
    return answer;
}

int ReportScriptFunctions::tableWT(const QString &tableName)
{
    // The host's answer goes to the script as a plain number, cut to an int.
    return int(m_host.tell('T', tableName));
}

// The period the host's work-time report covers and the table's packet:
// a copy of the host's answer (null when it has no such table, nothing
// when it does not know the request), after which the host may let it go.
// A host without a period (or without work time) answers 0 for it, and the
// script's variables get that 0, not a date.
QJSValue ReportScriptFunctions::tableWTData(const QString &functionName)
{
    QJSValue answer = m_engine->newObject();
    // The wrapper puts "from" and "to" into the script's DFrom and DTo holders, so these names
    // must match the ones it reads.
    for (const auto &[letter, name] : {std::pair{'[', "from"}, std::pair{']', "to"}}) {
        const int day = int(m_host.ask(letter));
        // A negative answer is treated like 0: only day numbers from 1 up become dates.
        answer.setProperty(QLatin1String(name),
                           day > 0 ? m_engine->toScriptValue(QDateTime(GetDateOfDay(day), QTime(0, 0))) : QJSValue(0));
    }
    // The order of this line and the next matters: the packet has to be turned into a value of our
    // own before the second "G" request tells the host to let it go.
    const QVariant packet = HostCallback::variantValue(m_host.tell('G', functionName));
    m_host.ask('G', 0);
    // isValid() is tested first because an invalid QVariant also answers true to isNull(), and
    // undefined would then come out as null. Assigned to the Data of a TClientDataSet, both mean
    // no packet: the field definitions stay, the rows are emptied and Eof() is true at once.
    answer.setProperty(QStringLiteral("data"), !packet.isValid() ? QJSValue()
                                               : packet.isNull() ? QJSValue(QJSValue::NullValue)
                                                                 : m_engine->toScriptValue(packet));
    return answer;
}
