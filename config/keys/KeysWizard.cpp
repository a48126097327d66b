/*
 * Turns what the operator chose in the wizard into one SQL condition with bound values, and runs
 * that condition against VKEYS to count, change or delete the matching rows, or renders it as
 * plain filter text for the list. The condition's text and its value list are built side by side,
 * so the order of the question marks must match the order of the values wherever either is
 * extended. Number fields are packed into key codes on the way in and unpacked again for display.
 * The criteria themselves are kept in and read back from a settings key.
 */
#include "KeysWizard.h"

#include "Clock.h"
#include "CommonKeys.h"
#include "CommonTime.h"
#include "DatasetRoutines.h"
#include "FBStatement.h"
#include "KeyIntake.h"
#include "Reg.h"

#include <stdexcept>

namespace {

// Blanks around the number are ignored; empty text, a sign, stray characters or a value beyond 32
// bits raise std::invalid_argument, whose message quotes the text as typed.
quint32 parseNumber(const QString &text, int base)
{
    bool ok = false;
    const quint32 value = text.trimmed().toUInt(&ok, base);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" не является числом").arg(text).toStdString());
    return value;
}

// Parentheses around each term keep an inner OR from leaking out, and also separate the bare "and"
// from its neighbours: two terms give (a)and(b).
void addTerm(TKeysCondition &c, const QString &term)
{
    if (!c.sql.isEmpty())
        c.sql += QStringLiteral("and");
    c.sql += QLatin1Char('(') + term + QLatin1Char(')');
}

const QString KeysView = QStringLiteral("VKEYS");

} // namespace

// Type 0 reads the number as hexadecimal and ignores the site code. The other types put the site
// code above the low 16 bits: site 12 and number 345 give 12 * 65536 + 345 = 786777. Type 1 then
// passes that through HID26ToInt.
int WizardKeyCode(int keyType, const QString &siteCode, const QString &number)
{
    if (keyType == 0)
        return int(parseNumber(number, 16));
    const int combined = int(parseNumber(siteCode, 10) << 16 | (parseNumber(number, 10) & 0xFFFF));
    return keyType == 1 ? HID26ToInt(combined) : combined;
}

void WizardKeyFields(int keyType, int storedCode, QString &siteCode, QString &number)
{
    // Flipping the top bit maps the signed range onto the unsigned one in the same order:
    // -2147483648 becomes 0 and 0 becomes 0x80000000.
    const quint32 code = quint32(storedCode) ^ 0x80000000u;
    if (keyType == 1) {
        // The Wiegand frame without its trailing parity bit.
        const quint32 frame = code >> 1;
        // The site code is the 8 bits above the number, so the mask drops the leading parity bit:
        // frame 0x0C0159 gives site 12, number 345.
        siteCode = QString::number((frame >> 16) & 0xFF);
        number = QString::number(frame & 0xFFFF);
    } else if (keyType == 2 || keyType == 5) {
        siteCode = QString::number(code >> 16);
        number = QString::number(code & 0xFFFF);
    } else {
        siteCode.clear();
        number = QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
    }
}

TKeysCondition BuildKeysCondition(const TKeysWizardCriteria &c)
{
    TKeysCondition condition;
    if (c.byName) {
        // The order follows NameMode. An out-of-range mode, which stored settings could hold, is
        // clamped: 7 is taken as Equals.
        static const char *const ops[] = {" starting with ?", " containing ?", "=?"};
        addTerm(condition, QStringLiteral("UPPER(Name)") + QLatin1String(ops[qBound(0, c.nameMode, 2)]));
        condition.values << c.name.toUpper();
    }
    // A blank bound leaves the range open on that side, and any other key type adds no term at
    // all.
    if (c.byKey && (c.keyType == 0 || c.keyType == 1 || c.keyType == 2 || c.keyType == 5)) {
        if (!c.from.trimmed().isEmpty()) {
            addTerm(condition, QStringLiteral("K>=?"));
            condition.values << StoredKeyCode(quint32(WizardKeyCode(c.keyType, c.siteCode, c.from)));
        }
        if (!c.to.trimmed().isEmpty()) {
            addTerm(condition, QStringLiteral("K<=?"));
            condition.values << StoredKeyCode(quint32(WizardKeyCode(c.keyType, c.siteCode, c.to)));
        }
    }
    if (c.byUsed) {
        if (!c.withIssued)
            addTerm(condition, QStringLiteral("NOT EXISTS (SELECT PKEY FROM CKEYS K WHERE K.PKEY=VKEYS.ID)"));
        // A key without any event passes as well, since the test is for the absence of events from
        // that day on.
        addTerm(condition,
                QStringLiteral("NOT EXISTS (SELECT first 1 PKEY FROM EVENTS E WHERE E.PKEY=VKEYS.ID and E.D>=?)"));
        condition.values << GetDayNumber(c.usedSince);
    }
    return condition;
}

QString KeysFilterText(const TKeysCondition &condition)
{
    QString text;
    int next = 0;
    bool quoted = false;
    // Marks inside quotes are copied as they are; a doubled quote flips the state twice and so
    // leaves it unchanged. Inserted values are not scanned again, so a question mark in a name
    // stays put.
    for (const QChar ch : condition.sql) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        if (ch == QLatin1Char('?') && !quoted)
            text += VariantToSQL(condition.values.value(next++), true);
        else
            text += ch;
    }
    return text;
}

int CountKeys(FBDatabase &db, const TKeysCondition &condition)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + KeysView;
    if (!condition.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    return FBQueryRows(&db, sql, condition.values).rows.value(0).value(0).toInt();
}

// Deleting takes precedence over the settings, and an action with nothing to set returns without
// touching the database. An empty condition adds no WHERE, so the statement then covers the whole
// view.
void ApplyKeysMaster(FBDatabase &db, const TKeysCondition &condition, const TKeysMasterAction &action)
{
    QString sql;
    QVariantList values;
    if (action.remove)
        sql = QStringLiteral("DELETE FROM ") + KeysView;
    else {
        QStringList sets;
        if (action.setUse) {
            static const int uses[] = {0, 2, 3};
            sets << QStringLiteral("USE=?");
            // Item 1 stores USE 2; no choice (-1) stores 0.
            values << (action.useItem >= 0 && action.useItem < 3 ? uses[action.useItem] : 0);
        }
        if (action.setUses) {
            sets << QStringLiteral("KUSES=?") << QStringLiteral("DKUSES=?");
            values << action.kuses << Now();
        }
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("UPDATE ") + KeysView + QStringLiteral(" SET ") + sets.join(QLatin1Char(','));
    }
    if (!condition.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    // The SET marks stand before the WHERE marks in the text, so the condition's values go last.
    values += condition.values;
    FBQueryRows(&db, sql, values);
}

void SaveKeysWizard(TReg &reg, const QString &key, const TKeysWizardCriteria &c, int currentKeyId)
{
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteBool(QStringLiteral("bByName"), c.byName);
    reg.WriteInteger(QStringLiteral("cByName"), c.nameMode);
    reg.WriteString(QStringLiteral("ByName"), c.name);
    reg.WriteBool(QStringLiteral("bKey"), c.byKey);
    reg.WriteInteger(QStringLiteral("mKey"), currentKeyId);
    reg.WriteInteger(QStringLiteral("cKeyFmt"), c.keyType);
    reg.WriteString(QStringLiteral("KeySiteCode"), c.siteCode);
    reg.WriteString(QStringLiteral("KeyFrom"), c.from);
    reg.WriteString(QStringLiteral("KeyTo"), c.to);
    reg.WriteBool(QStringLiteral("bByUsed"), c.byUsed);
    // No date is kept as no value: an empty date written as one could not
    // be read back.
    if (c.usedSince.isValid())
        reg.WriteDate(QStringLiteral("ByUsed"), c.usedSince);
    else
        reg.DeleteValue(QStringLiteral("ByUsed"));
    reg.WriteBool(QStringLiteral("bByUsedWithCKeys"), c.withIssued);
    reg.CloseKey();
}

// A value missing from the settings leaves the caller's own in place, so fill the criteria with
// defaults first.
bool LoadKeysWizard(TReg &reg, const QString &key, TKeysWizardCriteria &c, int currentKeyId)
{
    if (!reg.OpenKeyReadOnly(key))
        return false;
    const auto has = [&reg](const char *name) { return reg.ValueExists(QLatin1String(name)); };
    if (has("bByName"))
        c.byName = reg.ReadBool(QStringLiteral("bByName"));
    if (has("cByName"))
        c.nameMode = reg.ReadInteger(QStringLiteral("cByName"));
    if (has("ByName"))
        c.name = reg.ReadString(QStringLiteral("ByName"));
    if (has("bKey"))
        c.byKey = reg.ReadBool(QStringLiteral("bKey"));
    // The numbers belong to the key they were typed for.
    if (!has("mKey") || reg.ReadInteger(QStringLiteral("mKey")) == currentKeyId) {
        // Settings without mKey count as a match; for another key the format and numbers stay as
        // the caller set them.
        if (has("cKeyFmt"))
            c.keyType = reg.ReadInteger(QStringLiteral("cKeyFmt"));
        c.siteCode = reg.ReadString(QStringLiteral("KeySiteCode"));
        c.from = reg.ReadString(QStringLiteral("KeyFrom"));
        c.to = reg.ReadString(QStringLiteral("KeyTo"));
    }
    if (has("bByUsed"))
        c.byUsed = reg.ReadBool(QStringLiteral("bByUsed"));
    if (has("ByUsed"))
        c.usedSince = reg.ReadDate(QStringLiteral("ByUsed"));
    if (has("bByUsedWithCKeys"))
        c.withIssued = reg.ReadBool(QStringLiteral("bByUsedWithCKeys"));
    reg.CloseKey();
    return true;
}
