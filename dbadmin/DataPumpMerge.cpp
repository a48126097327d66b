/*
 * Rewrites the source database in place so that its rows can join the current one without clashing
 * identifiers. PrepareMerge walks the tables: identifiers up to a limit move by an offset taken
 * from the object number, then rows recognised in both databases take the current row's
 * identifier. CascadeForeignKeys makes the source carry such changes into referencing rows, so its
 * triggers and keys must be in place before PrepareMerge runs. Numbers kept inside text lists or
 * in columns without a key are moved separately by the same offset. The current database is mostly
 * read; only the use lists of shared keys are written there.
 */
#include "DataPumpMerge.h"

#include "CommonBridge.h"
#include "DataPump.h"
#include "EFBError.h"
#include "StatusList.h"
#include "TableReferences.h"

#include <QDateTime>

#include <functional>

#include <stdexcept>

namespace {

// Tables whose identifiers are shared by every site (or not kept at all).
const QStringList notShifted = {"EVENTS", "EVIN",    "EVINFO",  "EVOUT",    "REFRESH", "APPS",
                                "SYSTEMS", "ENAMES", "CTYPES",  "OBJECTS",  "OIMAGES", "MOBJECTS",
                                "POBJECTS", "VFIELDS", "WDECNAME", "REPLS",  "REPLICS"};
// Tables whose rows are not the same row for an equal name.
const QStringList notByName = {"DEPARTS", "CARDS", "KEYS", "TZINTS", "CONTROLS", "PANELS", "PDEVICES"};

// Columns that point at rows of other tables without a foreign key.
const QList<std::pair<const char *, const char *>> pointerColumns = {
    {"POBJECTS", "POBJECT"}, {"OGROUPS", "RES2"}, {"OGOBJS", "POBJECT"}, {"ACTIONS", "POBJECT"},
    {"ACTIONS", "PAR4"},     {"ASTEPS", "PAR2"},  {"ASTEPS", "PAR3"},    {"ASTEPS", "PAR6"},
    {"ASTEPS", "PAR9"},      {"ASTEPS", "PAR12"}, {"ASTEPS", "PAR15"},   {"ASTEPS", "PAR18"},
    {"ASTEPS", "PAR22"},     {"ASTEPS", "PAR25"}};

// The WPARAMS Application value whose Params text holds identifiers; rows of other applications
// keep their text.
constexpr int readerApplication = 3;

// The parts of the merge preparation: the source rewritten, the current database read.
class Merge
{
public:
    // The offset is worked out once, so columns and text lists move by the same amount. The
    // databases are held by reference and must outlive this object.
    Merge(FBDatabase &current, TPumpSource &source, TStatusList &status, int objectNumber)
        : m_current(current), m_source(source), m_status(status), m_offset(MergeOffset(objectNumber))
    {
    }

    // Moves the identifiers 1..limit of a column by the offset.
    void shift(const QString &table, const QString &column, const QString &extra = QString())
    {
        // With an offset of 1000000, identifier 7 becomes 1000007, while nulls, zero, negatives
        // and numbers above the limit stay. The extra condition is pasted in after the last
        // bracket, so it has to begin with "and".
        m_source.Execute(QStringLiteral("UPDATE %1 SET %2=%2+? WHERE not(%2 IS NULL)and(%2>0)and(%2<=?)%3")
                             .arg(table, column, extra),
                         {m_offset, mergeIdLimit});
    }

    // Shifting comes before matching throughout. It clears the low numbers in the source, so a
    // matched row can take the current identifier, and a matched row is not moved away again.
    void prepareTable(const QString &table)
    {
        // The column is looked up in the current database although the update runs on the source.
        // If the source lacks it, the error reaches PrepareMerge, which reports the table.
        if (hasColumn(table, QStringLiteral("ID"))) {
            QString extra;
            // The lowest identifiers stay put, so these rows count as the same row in both
            // databases.
            if (table == "ALEVELS" || table == "GLEVELS" || table == "TZONES")
                extra = QStringLiteral("and(ID>2)");
            else if (table == "USERS" || table == "RTYPES")
                extra = QStringLiteral("and(ID>1)");
            shift(table, QStringLiteral("ID"), extra);
        }
        if (!notByName.contains(table) && hasColumn(table, QStringLiteral("NAME")))
            matchByName(table);
        // Departments and intervals are matched within their firm and time
        // zone once their own identifiers have moved: matched before, their
        // shift would move them off the current rows again.
        if (table == "DEPARTS")
            matchWithin(table, QStringLiteral("PFIRM"));
        else if (table == "CARDS")
            matchPersons();
        else if (table == "ALEVELS")
            shareKeyLevels();
        else if (table == "KEYS") {
            // The lists must be shifted first: shiftKeyUses picks keys whose identifier is above
            // the limit, which a matched key may no longer be, and matchKeys joins the lists as it
            // finds them.
            shiftKeyUses();
            matchKeys();
        } else if (table == "TZINTS")
            matchWithin(table, QStringLiteral("PTZONE"));
        else if (table == "WPARAMS")
            shiftReaderParams();
    }

private:
    bool hasColumn(const QString &table, const QString &column)
    {
        // Firebird's catalogue keeps unquoted names in upper case, so both arguments must be given
        // that way.
        return !PumpQuery(m_current,
                          QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=? AND "
                                         "RDB$FIELD_NAME=?"),
                          {table, column})
                    .isEmpty();
    }

    // The source row takes the current row's identifier; an identifier
    // already taken leaves it as it is.
    void takeId(const QString &table, const QVariant &currentId, const QVariant &sourceId)
    {
        // A refused update is an expected outcome: the row simply keeps the identifier it has
        // after the shift.
        try {
            m_source.Execute(QStringLiteral("UPDATE %1 SET ID=? WHERE ID=?").arg(table), {currentId, sourceId});
        } catch (const EFBError &) {
        }
    }

    void matchByName(const QString &table)
    {
        for (const QVariantList &row : PumpQuery(m_current, QStringLiteral("SELECT ID, Name FROM %1 WHERE ID>0").arg(table))) {
            // Empty names would make unrelated rows equal, so they are left out.
            if (row[1].toString().isEmpty())
                continue;
            // A source row that already has the current identifier is excluded, as it needs no
            // change. Of several rows with the name only the first returned is used.
            const auto found = m_source.Query(QStringLiteral("SELECT ID FROM %1 WHERE ID<>? and Name=?").arg(table),
                                              {row[0], row[1]});
            if (!found.isEmpty())
                takeId(table, row[0], found[0][0]);
        }
    }

    // Rows of a detail table matched by name within their master.
    void matchWithin(const QString &table, const QString &master)
    {
        // The master's identifier from the current database is compared with the one in the
        // source, so the master rows must already have been matched and their references updated.
        // Rows with a null master match nothing, since SQL equality is not true for null.
        for (const QVariantList &row : PumpQuery(
                 m_current, QStringLiteral("SELECT ID, Name, %1 FROM %2 WHERE ID>0").arg(master, table))) {
            const auto found = m_source.Query(
                QStringLiteral("SELECT ID FROM %1 WHERE ID<>? and %2=? and Name=?").arg(table, master),
                {row[0], row[2], row[1]});
            if (!found.isEmpty())
                takeId(table, row[0], found[0][0]);
        }
    }

    // A person of both databases, by key and full name, then by personnel
    // number and full name.
    void matchPersons()
    {
        // The first pass asks for the same key as well as the full name; a blank name proves
        // nothing and is skipped. The views serve only to find people, the identifier itself is
        // changed in CARDS.
        for (const QVariantList &row : PumpQuery(m_current, QStringLiteral("SELECT PCard, CFIO, PKey FROM VCKeys"))) {
            if (row[1].toString().trimmed().isEmpty())
                continue;
            const auto found = m_source.Query(
                QStringLiteral("SELECT PCard FROM VCKeys WHERE PCard<>? and PKey=? and CFIO=?"), {row[0], row[2], row[1]});
            if (!found.isEmpty())
                takeId(QStringLiteral("CARDS"), row[0], found[0][0]);
        }
        for (const QVariantList &row : PumpQuery(m_current, QStringLiteral("SELECT ID, N, CFIO FROM VCards"))) {
            // A missing personnel number reads as 0 and is no evidence of the same person, so it
            // is skipped like a blank name.
            if (row[1].toInt() == 0 || row[2].toString().trimmed().isEmpty())
                continue;
            const auto found = m_source.Query(QStringLiteral("SELECT ID FROM VCards WHERE ID<>? and N=? and CFIO=?"),
                                              {row[0], row[1], row[2]});
            // Here the candidates are tried in turn, and the first one the database accepts ends
            // the search. When the identifier is already taken by another source row, all are
            // refused and nothing changes.
            for (const QVariantList &candidate : found) {
                try {
                    m_source.Execute(QStringLiteral("UPDATE CARDS SET ID=? WHERE ID=?"), {row[0], candidate[0]});
                    break;
                } catch (const EFBError &) {
                }
            }
        }
    }

    // A key with another access level in the source gets the current level
    // there too, with the devices of its source level.
    void shareKeyLevels()
    {
        // Levels 1 and 2 are left out on both sides, as prepareTable keeps them unshifted. Suppose
        // a key has level 5 here and 1000007 in the source: the source gains a level 5 with the
        // current name and copies of the device rows of 1000007. Level 1000007 itself remains.
        for (const QVariantList &row :
             PumpQuery(m_current, QStringLiteral("SELECT PKey, PALevel FROM CKEYS WHERE PALevel>2"))) {
            const auto other = m_source.Query(
                QStringLiteral("SELECT PALevel FROM CKEYS WHERE PALevel<>? and PKey=? and PALevel>2"), {row[1], row[0]});
            if (other.isEmpty())
                continue;
            const auto name = PumpQuery(m_current, QStringLiteral("SELECT Name FROM ALevels WHERE ID=?"), {row[1]});
            // The level may exist already, from the match by name or from an earlier key with the
            // same level. The insert is then refused and the devices are still copied.
            ignoring([&] {
                m_source.Execute(QStringLiteral("INSERT INTO ALevels (ID, NAME) VALUES (?, ?)"),
                                 {row[1], name.value(0).value(0)});
            });
            // Rows go in one by one, so a refused one does not hold up the rest.
            for (const QVariantList &device :
                 m_source.Query(QStringLiteral("SELECT PDevice, PTimeZone, IsPin FROM ALDevs WHERE PALevel=?"), {other[0][0]}))
                ignoring([&] {
                    m_source.Execute(QStringLiteral("INSERT INTO ALDevs (PALevel, PDevice, PTimeZone, IsPin) VALUES (?,?,?,?)"),
                                     {row[1], device[0], device[1], device[2]});
                });
        }
    }

    // A uses list of a shifted key: its access zones move by the offset,
    // its card groups (negative entries) when the source has the moved group.
    void shiftKeyUses()
    {
        // An identifier above the limit marks a key that has been shifted; keys still within it
        // keep their lists.
        for (const QVariantList &row : m_source.Query(
                 QStringLiteral("SELECT ID, CAST(KUses AS VARCHAR(8000)) FROM Keys WHERE (ID>?)and(not KUses is Null)"), {mergeIdLimit})) {
            const QString list = row[1].toString();
            // The list begins and ends with a space, giving each number a space on both sides, as
            // in " 5 12 ".
            QString rebuilt = QStringLiteral(" ");
            for (const QString &item : list.split(' ', Qt::SkipEmptyParts)) {
                bool number = false;
                qint64 value = item.toLongLong(&number);
                // Zero and anything that is not a number drop out of the rebuilt list.
                if (!number || value == 0)
                    continue;
                // With an offset of 1000000, zone 7 becomes 1000007 and group -7 becomes -1000007.
                // The group moves only if the source already has group 1000007, so the groups must
                // have been shifted before the keys; otherwise -7 stays.
                if (value > 0 && value <= mergeIdLimit)
                    value += m_offset;
                else if (value < 0 && -value <= mergeIdLimit && sourceHasGroup(-value + m_offset))
                    value -= m_offset;
                rebuilt += QString::number(value) + ' ';
            }
            if (rebuilt != list)
                writeKeyUses(m_source, rebuilt, row[0]);
        }
    }

    bool sourceHasGroup(qint64 id)
    {
        return !m_source.Query(QStringLiteral("SELECT 1 FROM CGroups WHERE ID=?"), {id}).isEmpty();
    }

    static void writeKeyUses(TPumpSource &database, const QString &list, const QVariant &id)
    {
        // The list and DKUses change together, so the time always belongs to the stored list.
        database.Execute(QStringLiteral("UPDATE Keys SET KUses=?, DKUses=? WHERE ID=?"),
                         {usesValue(list), QDateTime::currentDateTime(), id});
    }

    static QVariant usesValue(const QString &list)
    {
        // A rebuilt list that kept no entries is a single space; it is stored as null rather than
        // as blank text.
        return list.trimmed().isEmpty() ? QVariant() : QVariant(list);
    }

    // Keys of both databases by number and type: one key, with both lists of uses.
    void matchKeys()
    {
        // Keys are paired by number and type together, so an equal number of another type remains
        // a separate key.
        for (const QVariantList &row :
             PumpQuery(m_current, QStringLiteral("SELECT ID, K, KType, CAST(KUses AS VARCHAR(8000)) FROM Keys WHERE ID>0"))) {
            const auto found = m_source.Query(QStringLiteral("SELECT ID, CAST(KUses AS VARCHAR(8000)) FROM Keys WHERE ID<>? and K=? and KType=?"),
                                              {row[0], row[1], row[2]});
            if (found.isEmpty())
                continue;
            // Unlike takeId, this lets an error through: an identifier already taken ends the work
            // on this table, and PrepareMerge reports it.
            m_source.Execute(QStringLiteral("UPDATE Keys SET ID=? WHERE ID=?"), {row[0], found[0][0]});
            const QString current = row[3].toString();
            const QString other = found[0][1].toString();
            if (current == other)
                continue;
            // No separator is added, so the join relies on the space at the edge of the lists: " 5
            // " and " 1000007 " give " 5  1000007 ". The doubled space is harmless where the list
            // is split with empty parts skipped. Equal lists were passed over above, so they are
            // not doubled.
            const QString joined = current + other;
            PumpQuery(m_current, QStringLiteral("UPDATE Keys SET KUses=?, DKUses=? WHERE ID=?"),
                      {usesValue(joined), QDateTime::currentDateTime(), row[0]});
        }
    }

    // The portable reader's parameters name objects by identifier ("<id>/...").
    void shiftReaderParams()
    {
        // Again only rows whose own identifier is above the limit are rewritten.
        for (const QVariantList &row :
             m_source.Query(QStringLiteral("SELECT ID, CAST(Params AS VARCHAR(8000)) FROM WParams WHERE (Application=?)and(ID>?)"),
                            {readerApplication, mergeIdLimit})) {
            const QString text = row[1].toString();
            QString rebuilt = QStringLiteral(" ");
            for (const QString &entry : text.split(' ', Qt::SkipEmptyParts)) {
                const int slash = entry.indexOf('/');
                bool number = false;
                // An entry needs a number before its first slash; without one the value stays 0
                // and the entry is dropped.
                qint64 value = slash > 0 ? entry.left(slash).toLongLong(&number) : 0;
                if (!number || value == 0)
                    continue;
                // Only the leading number moves, away from zero by the offset: 7/1/2 becomes
                // 1000007/1/2 and -7/1 becomes -1000007/1 with an offset of 1000000. The text from
                // the slash on is kept as it was.
                if (qAbs(value) <= mergeIdLimit)
                    value += value > 0 ? m_offset : -m_offset;
                rebuilt += QString::number(value) + entry.mid(slash) + ' ';
            }
            if (rebuilt != text)
                m_source.Execute(QStringLiteral("UPDATE WParams SET Params=? WHERE ID=?"), {usesValue(rebuilt), row[0]});
        }
    }

    // Swallows database errors only; any other exception still reaches the caller.
    static void ignoring(const std::function<void()> &statement)
    {
        try {
            statement();
        } catch (const EFBError &) {
        }
    }

    FBDatabase &m_current;
    TPumpSource &m_source;
    TStatusList &m_status;
    int m_offset;
};

} // namespace

// The tables are handled in the order of PumpTables, which the matching relies on: masters have to
// come before their details, and groups before keys.
void PrepareMerge(FBDatabase &current, TPumpSource &source, TStatusList &status, int objectNumber, bool journal)
{
    Merge merge(current, source, status, objectNumber);
    // The events are deleted from the source itself, before any identifier changes, so no later
    // update has to touch them.
    if (!journal) {
        status.ShowStatus(QStringLiteral("Очистка загружаемого журнала событий..."));
        source.Execute(QStringLiteral("DELETE FROM EVENTS"));
        status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    }
    for (const TPumpTable &table : PumpTables()) {
        const QString name = QLatin1String(table.name);
        // Tables listed there are skipped entirely, so they are not matched by name either.
        if (notShifted.contains(name))
            continue;
        status.ShowStatus(QStringLiteral("Обработка загружаемой таблицы %1...").arg(TableTitle(name)));
        try {
            // A failure is shown and the loop goes on, so one bad table does not stop the others.
            merge.prepareTable(name);
            status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
        } catch (const std::exception &error) {
            status.ShowStatus(QStringLiteral("Ошибка - таблица не обработана: ") + QString::fromUtf8(error.what()));
            status.ShowStatus(QString());
        }
    }
    // No reference carries new identifiers into these columns, so they are moved directly. This
    // runs outside the try block: an error here ends the preparation and goes to the caller.
    for (const auto &[table, column] : pointerColumns)
        merge.shift(QLatin1String(table), QLatin1String(column));
    if (journal) {
        status.ShowStatus(QStringLiteral("Обработка загружаемого журнала событий..."));
        // EVENTS is among the tables not shifted, so its own identifiers stay and only these two
        // pointers move.
        merge.shift(QStringLiteral("EVENTS"), QStringLiteral("POBJECT"));
        merge.shift(QStringLiteral("EVENTS"), QStringLiteral("PVIDEO"));
        status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    }
}

void CascadeForeignKeys(TPumpSource &source)
{
    // Every reference of the schema follows its master's new identifier; a
    // trigger carries the change where no foreign key does (an operator's
    // right type, a panel's controller, a work graph's dates).
    for (const TTableReference &reference : TableReferences()) {
        // The trigger acts only when the identifier really changes, so other updates of the master
        // cost nothing more. CREATE OR ALTER lets the function run again on the same source.
        try {
            source.Execute(QStringLiteral("CREATE OR ALTER TRIGGER MERGE_%2_%3 FOR %1 AFTER UPDATE AS BEGIN "
                                          "IF (NEW.ID<>OLD.ID) THEN UPDATE %2 SET %3=NEW.ID WHERE %3=OLD.ID; END")
                               .arg(reference.master, reference.table, reference.column));
        } catch (const EFBError &) {
            // A source of an older schema without the column has nothing to move there.
        }
    }
    // Each row gives the constraint, its table, the referenced table, the delete rule and the two
    // column lists. Keys that already cascade on update are left out, so a second run finds none
    // to rebuild.
    const auto keys = source.Query(QStringLiteral(
        "SELECT TRIM(A.RDB$CONSTRAINT_NAME), TRIM(A.RDB$RELATION_NAME), TRIM(C.RDB$RELATION_NAME), "
        "TRIM(B.RDB$DELETE_RULE), "
        "CAST((SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME=A.RDB$INDEX_NAME) AS VARCHAR(1000)), "
        "CAST((SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME=C.RDB$INDEX_NAME) AS VARCHAR(1000)) "
        "FROM RDB$RELATION_CONSTRAINTS A JOIN RDB$REF_CONSTRAINTS B ON B.RDB$CONSTRAINT_NAME=A.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME=B.RDB$CONST_NAME_UQ "
        "WHERE A.RDB$CONSTRAINT_TYPE='FOREIGN KEY' AND B.RDB$UPDATE_RULE<>'CASCADE'"));
    for (const QVariantList &key : keys) {
        // Names from the database's own catalogue, quoted as identifiers.
        const auto quoted = [](const QVariant &name) { return '"' + name.toString().replace('"', "\"\"") + '"'; };
        QStringList columns, referenced;
        for (const QString &c : key[4].toString().split(','))
            columns << quoted(c);
        for (const QString &c : key[5].toString().split(','))
            referenced << quoted(c);
        // Firebird's catalogue says RESTRICT where no delete action was declared, and its syntax
        // has no such clause, so nothing is written. Other rules are carried over, for example as
        // ON DELETE SET NULL.
        const QString onDelete = key[3].toString() == QLatin1String("RESTRICT") ? QString() : " ON DELETE " + key[3].toString();
        // Firebird cannot change the rule of an existing key, so the key is dropped and added
        // again under its own name. An error in either statement goes to the caller.
        source.Execute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(quoted(key[1]), quoted(key[0])));
        source.Execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)%6 ON UPDATE CASCADE")
                           .arg(quoted(key[1]), quoted(key[0]), columns.join(','), quoted(key[2]), referenced.join(','),
                                onDelete));
    }
}
