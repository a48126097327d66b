/*
 * Gives a report's script an ini-file class whose data live in registry keys below the report's
 * own key. install runs the JavaScript prelude, whose methods forward file name, section and ident
 * to the C++ calls here. Those calls build their key with keyOf from m_root, which the constructor
 * fixes, and use a TReg of their own, so no open key is shared between them. install has to come
 * before the script's calls, because read and fail work through m_engine.
 */
#include "ScriptRegistry.h"

#include "Reg.h"
#include "ScriptPrelude.h"

#include <QDateTime>
#include <QJSEngine>

namespace {

// What one run of a template may leave in the store.
constexpr int maxWrites = 10000;
// Counted in QString characters, not bytes.
constexpr int maxValueLength = 64 * 1024;
// Key parts beyond this length are cut by keyParts, while a longer ident makes write fail.
constexpr int maxNameLength = 255;

// The script's side: TRegistryIniFile over the calls of ScriptRegistry.
const char *const prelude = R"JS(
(function (r, g) {
  function TRegistryIniFile(fileName) { this.FileName = fileName === undefined ? "" : String(fileName); }
  function reader(kind) {
    return function (section, ident, fallback) {
      var value = r.read(this.FileName, String(section), String(ident), kind);
      return value === undefined ? fallback : value;
    };
  }
  function writer(kind) {
    return function (section, ident, value) { r.write(this.FileName, String(section), String(ident), value, kind); };
  }
  ["String", "Integer", "Bool", "Float", "Date", "DateTime", "Time"].forEach(function (kind) {
    TRegistryIniFile.prototype["Read" + kind] = reader(kind);
    TRegistryIniFile.prototype["Write" + kind] = writer(kind);
  });
  function fill(strings, names) {
    if (strings && typeof strings === "object") {
      if (typeof strings.Clear === "function") strings.Clear(); else if (Array.isArray(strings)) strings.length = 0;
      names.forEach(function (name) { if (typeof strings.Add === "function") strings.Add(name); else strings.push(name); });
    }
    return names;
  }
  var p = TRegistryIniFile.prototype;
  p.SectionExists = function (section) { return r.sectionExists(this.FileName, String(section)); };
  p.ValueExists = function (section, ident) { return r.valueExists(this.FileName, String(section), String(ident)); };
  p.ReadSection = function (section, strings) { return fill(strings, r.idents(this.FileName, String(section))); };
  p.ReadSections = function (strings) { return fill(strings, r.sections(this.FileName)); };
  p.EraseSection = function (section) { r.eraseSection(this.FileName, String(section)); };
  p.DeleteKey = function (section, ident) { r.deleteValue(this.FileName, String(section), String(ident)); };
  p.UpdateFile = function () {};
  p.Free = function () {};
  TRegistryIniFile.Create = function (fileName) { return new TRegistryIniFile(fileName); };
  g.TRegistryIniFile = TRegistryIniFile;
})
)JS";

// The parts of a key a script names, with nothing that could climb out of it.
QStringList keyParts(const QString &key)
{
    QStringList parts;
    // Both slashes separate parts and empty parts vanish, so a leading or doubled separator has no
    // effect.
    for (const QString &part : QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().left(maxNameLength);
        // Dot parts are dropped, not resolved: "A\..\B" gives A and B, not B alone. Trimming comes
        // first, so " .. " is caught as well.
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            parts << name;
    }
    return parts;
}

} // namespace

ScriptRegistry::ScriptRegistry(const QString &reportKey)
{
    const QStringList parts = keyParts(reportKey);
    // A host key "\Software\Host" becomes "Software\Host\frxReport\Script". A key without usable
    // parts leaves m_root empty, which keyOf takes as having no store.
    if (!parts.isEmpty())
        m_root = (parts + QStringList{QStringLiteral("frxReport"), QStringLiteral("Script")}).join(QLatin1Char('\\'));
}

void ScriptRegistry::install(QJSEngine &engine)
{
    // read needs the engine to make date values and fail needs it to throw, so it must outlive the
    // script's calls; a later install replaces it.
    m_engine = &engine;
    InstallScriptPrelude(engine, this, prelude, "registry class");
}

QString ScriptRegistry::keyOf(const QString &fileName, const QString &section) const
{
    if (m_root.isEmpty())
        return QString();
    // The empty first element puts a backslash in front: root "Host\frxReport\Script", file
    // "Forms" and section "Main" give "\Host\frxReport\Script\Forms\Main". An empty section adds
    // no part, which leaves the key of the file itself.
    return (QStringList{QString(), m_root} + keyParts(fileName) + keyParts(section)).join(QLatin1Char('\\'));
}

// throwError only marks the error in the engine and C++ runs on, so a caller must return straight
// after; the script sees the exception once the call ends.
QJSValue ScriptRegistry::fail(const QString &text)
{
    m_engine->throwError(QJSValue::GenericError, text);
    return QJSValue();
}

QJSValue ScriptRegistry::read(const QString &fileName, const QString &section, const QString &ident, const QString &kind)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    // The undefined value returned here is what makes the prelude's reader answer with the
    // script's fallback.
    if (key.isEmpty() || !reg.OpenKeyReadOnly(key) || !reg.ValueExists(ident))
        return QJSValue();
    try {
        if (kind == QLatin1String("Integer"))
            return reg.ReadInteger(ident);
        if (kind == QLatin1String("Bool"))
            return reg.ReadBool(ident);
        if (kind == QLatin1String("Float"))
            return reg.ReadFloat(ident);
        // A JavaScript Date always has a time, so a bare date gets midnight.
        if (kind == QLatin1String("Date"))
            return m_engine->toScriptValue(QDateTime(reg.ReadDate(ident), QTime(0, 0)));
        if (kind == QLatin1String("DateTime"))
            return m_engine->toScriptValue(reg.ReadDateTime(ident));
        // A bare time needs some day to become a JavaScript Date; this one is day zero of Delphi's
        // TDateTime, and write drops the day again.
        if (kind == QLatin1String("Time"))
            return m_engine->toScriptValue(QDateTime(QDate(1899, 12, 30), reg.ReadTime(ident)));
        return reg.ReadString(ident);
    } catch (const ERegistryException &) {
        return QJSValue(); // stored as another kind: the default
    }
}

void ScriptRegistry::write(const QString &fileName, const QString &section, const QString &ident, const QJSValue &value,
                           const QString &kind)
{
    const QString key = keyOf(fileName, section);
    if (key.isEmpty()) {
        fail(QStringLiteral("TRegistryIniFile: у отчёта нет своего ключа настроек"));
        return;
    }
    // The counter goes up before the test, so refused writes count too: the 10000th write may
    // pass, the 10001st fails. It is not reset by install. The length is measured on the value's
    // text, whatever its kind.
    if (++m_writes > maxWrites || ident.size() > maxNameLength || value.toString().size() > maxValueLength) {
        fail(QStringLiteral("TRegistryIniFile: запись отклонена (не больше %1 записей за отчёт, имена до %2 и значения до %3 знаков)")
                 .arg(maxWrites)
                 .arg(maxNameLength)
                 .arg(maxValueLength));
        return;
    }
    TReg reg;
    reg.OpenKey(key, true);
    // The kind comes from the name of the script's method and decides the conversion, not the
    // value's own type: "12" passed to WriteInteger is stored as the number 12.
    if (kind == QLatin1String("Integer"))
        reg.WriteInteger(ident, value.toInt());
    else if (kind == QLatin1String("Bool"))
        reg.WriteBool(ident, value.toBool());
    else if (kind == QLatin1String("Float"))
        reg.WriteFloat(ident, value.toNumber());
    else if (kind == QLatin1String("Date"))
        reg.WriteDate(ident, value.toDateTime().date());
    else if (kind == QLatin1String("DateTime"))
        reg.WriteDateTime(ident, value.toDateTime());
    else if (kind == QLatin1String("Time"))
        reg.WriteTime(ident, value.toDateTime().time());
    else
        reg.WriteString(ident, value.toString());
}

bool ScriptRegistry::sectionExists(const QString &fileName, const QString &section)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    return !key.isEmpty() && reg.KeyExists(key);
}

bool ScriptRegistry::valueExists(const QString &fileName, const QString &section, const QString &ident)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    // The order matters: the value is looked up in the key that the call before it has opened.
    return !key.isEmpty() && reg.OpenKeyReadOnly(key) && reg.ValueExists(ident);
}

QStringList ScriptRegistry::sections(const QString &fileName)
{
    // With no section, keyOf gives the file's own key, whose subkeys are the sections.
    const QString key = keyOf(fileName, QString());
    TReg reg;
    return !key.isEmpty() && reg.OpenKeyReadOnly(key) ? reg.GetKeyNames() : QStringList();
}

QStringList ScriptRegistry::idents(const QString &fileName, const QString &section)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    return !key.isEmpty() && reg.OpenKeyReadOnly(key) ? reg.GetValueNames() : QStringList();
}

void ScriptRegistry::eraseSection(const QString &fileName, const QString &section)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    // An empty key means there is no store, and then nothing is deleted.
    if (!key.isEmpty())
        reg.DeleteKey(key);
}

void ScriptRegistry::deleteValue(const QString &fileName, const QString &section, const QString &ident)
{
    const QString key = keyOf(fileName, section);
    TReg reg;
    if (!key.isEmpty() && reg.OpenKeyReadOnly(key))
        reg.DeleteValue(ident);
}
