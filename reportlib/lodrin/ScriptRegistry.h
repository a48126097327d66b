#pragma once
#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariant>

class QJSEngine;

// The registry class of a template's scripts, TRegistryIniFile: an ini file
// whose sections are registry keys and whose idents are their values, with
// ReadString/WriteString, ReadInteger/WriteInteger, ReadBool/WriteBool,
// ReadFloat/WriteFloat, ReadDate/WriteDate, ReadDateTime/WriteDateTime,
// ReadTime/WriteTime, SectionExists, ValueExists, ReadSection,
// ReadSections, EraseSection, DeleteKey, UpdateFile and Free.
// A template is a user's file: the key its script names (the ini file's
// name) and its sections are taken below the report's own key in the
// system's settings store (the host's key followed by "\frxReport\Script"),
// whatever they say, so that a script reads and writes only settings of
// its report. Values and writes per run are bounded.
class ScriptRegistry : public QObject
{
    Q_OBJECT
public:
    // reportKey: the host's key of the report; empty: no store, reads give
    // their defaults and writes fail.
    explicit ScriptRegistry(const QString &reportKey);

    void install(QJSEngine &engine);

    // The key a script's file name and section stand for.
    QString keyOf(const QString &fileName, const QString &section) const;

    // The calls of the script's class; kind is the value's type as the
    // read and write routines name it ("String", "Integer", "Bool",
    // "Float", "Date", "DateTime", "Time"). A missing value reads as undefined.
    Q_INVOKABLE QJSValue read(const QString &fileName, const QString &section, const QString &ident, const QString &kind);
    Q_INVOKABLE void write(const QString &fileName, const QString &section, const QString &ident, const QJSValue &value,
                           const QString &kind);
    Q_INVOKABLE bool sectionExists(const QString &fileName, const QString &section);
    Q_INVOKABLE bool valueExists(const QString &fileName, const QString &section, const QString &ident);
    Q_INVOKABLE QStringList sections(const QString &fileName);
    Q_INVOKABLE QStringList idents(const QString &fileName, const QString &section);
    Q_INVOKABLE void eraseSection(const QString &fileName, const QString &section);
    Q_INVOKABLE void deleteValue(const QString &fileName, const QString &section, const QString &ident);

private:
    QJSValue fail(const QString &text);

    QString m_root;
    QJSEngine *m_engine = nullptr;
    int m_writes = 0;
};
