#include "Migration.h"

#include "EFBError.h"
#include "EventNameRows.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "SchemaCatalogue.h"
#include "SchemaDefinitions.h"
#include "SqlScript.h"
#include "StatusList.h"
#include "UpgradeScript.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// The first column of every row of a query, trimmed.
QStringList queryColumn(FBDatabase &database, const QString &sql)
{
    QStringList values;
    for (const QVariantList &row : FBQueryRows(&database, sql).rows)
        values << row.value(0).toString().trimmed();
    return values;
}

// Tries statements in one transaction and rolls them back: true when all succeeded.
bool probe(FBDatabase &database, const QStringList &statements)
{
    FBTransaction transaction(&database);
    transaction.start();
    bool succeeded = true;
    try {
        for (const QString &sql : statements) {
            FBStatement statement(&database, &transaction);
            statement.setSQL(sql);
            statement.execute();
        }
    } catch (const EFBError &) {
        succeeded = false;
    }
    transaction.rollback();
    return succeeded;
}

bool constraintExists(FBDatabase &database, const QString &table, const QString &constraint)
{
    return !queryColumn(database, QStringLiteral("SELECT A.RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS A "
                                                 "WHERE (A.RDB$RELATION_NAME='%1')and(A.RDB$CONSTRAINT_NAME='%2')")
                                      .arg(table, constraint))
                .isEmpty();
}

class Checks
{
public:
    explicit Checks(FBDatabase &database) : m_db(database) {}

    QStringList run()
    {
        foreignKey(QStringLiteral("EVENTS"), QStringLiteral("PAZONEIN"),
                   {QStringLiteral("UPDATE Events SET PAZoneIn=(SELECT first 1 PAZone FROM AZIDevs WHERE "
                                   "PDevice=Events.PObject) WHERE PAZoneIn is Null"),
                    QStringLiteral("UPDATE Events SET PAZoneIn=0 WHERE PAZoneIn is Null")});
        foreignKey(QStringLiteral("EVENTS"), QStringLiteral("PAZONEOUT"),
                   {QStringLiteral("UPDATE Events SET PAZoneOut=(SELECT first 1 PAZone FROM AZODevs WHERE "
                                   "PDevice=Events.PObject) WHERE PAZoneOut is Null"),
                    QStringLiteral("UPDATE Events SET PAZoneOut=0 WHERE PAZoneOut is Null")});
        QStringList fromKeys;
        for (const char *column : {"PCardType=(SELECT CardType", "DFrom=(SELECT DFrom", "DTo=(SELECT DTo",
                                   "PIN=(SELECT PIN", "APB=(SELECT APB", "PMaket=(SELECT PMaket"}) {
            const QString assignment = QString::fromLatin1(column);
            fromKeys << QStringLiteral("UPDATE Events SET %1 FROM CKeys WHERE CKeys.PKey=Events.PKey) WHERE %2 is Null")
                            .arg(assignment, assignment.section('=', 0, 0));
        }
        fromKeys << QStringLiteral("UPDATE Events SET PMaket=0 WHERE PMaket is Null");
        foreignKey(QStringLiteral("EVENTS"), QStringLiteral("PMAKET"), fromKeys);
        objectNames();
        foreignKey(QStringLiteral("ASTEPS"), QStringLiteral("PACTION"), {});
        objectGroupKey();
        declineKey();
        imageKey();
        cardFieldsText();
        return m_lines;
    }

private:
    void append(const QString &block) { m_lines << block.split('\n') << QString::fromLatin1(BlockEnd); }

    // The foreign key of a column: added (after the back-fill) when missing,
    // and only the first kept when there are several.
    void foreignKey(const QString &table, const QString &column, const QStringList &backFill)
    {
        const QStringList constraints = queryColumn(
            m_db, QStringLiteral("SELECT A.RDB$CONSTRAINT_NAME FROM RDB$REF_CONSTRAINTS B,RDB$RELATION_CONSTRAINTS A,"
                                 "RDB$RELATION_CONSTRAINTS C,RDB$INDEX_SEGMENTS D,RDB$INDEX_SEGMENTS E,RDB$INDICES I "
                                 "WHERE (A.RDB$CONSTRAINT_NAME=B.RDB$CONSTRAINT_NAME)and"
                                 "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME)and(C.RDB$INDEX_NAME=D.RDB$INDEX_NAME)and"
                                 "(A.RDB$INDEX_NAME=E.RDB$INDEX_NAME)and(A.RDB$INDEX_NAME=I.RDB$INDEX_NAME)and"
                                 "(A.RDB$RELATION_NAME='%1')and(E.RDB$FIELD_NAME='%2')")
                      .arg(table, column));
        if (constraints.isEmpty()) {
            for (const QString &block : backFill)
                append(block);
            append(SchemaForeignKey(table, column));
            return;
        }
        for (const QString &extra : constraints.mid(1))
            append(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, extra));
    }

    void objectNames()
    {
        if (probe(m_db, {QStringLiteral("SELECT LObject FROM Events WHERE D=0 and T=0")}))
            return;
        append(QStringLiteral("UPDATE Events SET LObject=(SELECT Name FROM Panels WHERE Panels.ID=Events.PObject) "
                              "WHERE LObject is Null and (Event=90 or Event=91)"));
        append(QStringLiteral("UPDATE Events SET LObject=(SELECT Name FROM PDevices WHERE PDevices.ID=Events.PObject) "
                              "WHERE LObject is Null"));
    }

    // A key over a column that still accepts null (or is too narrow) is built
    // again: dropped, the column changed, and added, in one block.
    void rebuildKey(const QString &table, const QString &constraint, const QString &column, const QString &keyColumns,
                    const QString &index)
    {
        // The column cannot become NOT NULL over rows that hold null: they
        // get 0, the row that stands for "none", in a block of their own,
        // since a table changed by a transaction cannot be altered in it.
        append(QStringLiteral("UPDATE %1 SET %2=0 WHERE %2 IS NULL").arg(table, column));
        append(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;\n"
                              "ALTER TABLE %1 ALTER %3 TYPE D_ID;\n"
                              "ALTER TABLE %1 ALTER %3 SET NOT NULL;\n"
                              "ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%4) USING INDEX %5;")
                   .arg(table, constraint, column, keyColumns, index));
    }

    // Whether a column still accepts null, by the catalogue (the column's own
    // flag and its domain's), failures swallowed. A probe insert of a row
    // with a null there answers by the rows too: the engine takes a stored
    // row with the same key as a duplicate (null segments of a compound
    // unique key compare equal), and a row another transaction holds as a
    // lock conflict, so the probe missed the rebuild on such a table.
    bool quietAcceptsNull(const QString &table, const QString &column)
    {
        try {
            const QStringList flags = queryColumn(
                m_db, QStringLiteral("SELECT COALESCE(RF.RDB$NULL_FLAG, 0) + COALESCE(F.RDB$NULL_FLAG, 0) "
                                     "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                     "WHERE RF.RDB$RELATION_NAME = '%1' AND RF.RDB$FIELD_NAME = '%2'")
                          .arg(table, column));
            return flags.size() == 1 && flags.first().toInt() == 0;
        } catch (const EFBError &) {
            return false;
        }
    }

    bool quietConstraintExists(const QString &table, const QString &constraint)
    {
        try {
            return constraintExists(m_db, table, constraint);
        } catch (const EFBError &) {
            return false;
        }
    }

    // The key is built with the order number, as the script's own block
    // builds it, so that one upgrade ends with the current key.
    void objectGroupKey()
    {
        if (quietAcceptsNull(QStringLiteral("OGOBJS"), QStringLiteral("POBJECT"))
            && quietConstraintExists(QStringLiteral("OGOBJS"), QStringLiteral("INTEG_24")))
            rebuildKey(QStringLiteral("OGOBJS"), QStringLiteral("INTEG_24"), QStringLiteral("POBJECT"),
                       QStringLiteral("POGROUP,POBJECT,N"), QStringLiteral("RDB$PRIMARY24"));
    }

    void declineKey()
    {
        if (quietAcceptsNull(QStringLiteral("WGDECS"), QStringLiteral("DTYPE"))
            && quietConstraintExists(QStringLiteral("WGDECS"), QStringLiteral("INTEG_133")))
            rebuildKey(QStringLiteral("WGDECS"), QStringLiteral("INTEG_133"), QStringLiteral("DTYPE"),
                       QStringLiteral("PCARD,DTO,DFROM,DTYPE,PWGRAPH"), QStringLiteral("RDB$PRIMARY133"));
    }

    // An image type that cannot hold 65536 is too narrow.
    void imageKey()
    {
        if (probe(m_db, {QStringLiteral("INSERT INTO OIMAGES (POBJECT,ITYPE,ID) VALUES (0,65536,0)")}))
            return;
        if (constraintExists(m_db, QStringLiteral("OIMAGES"), QStringLiteral("INTEG_21")))
            rebuildKey(QStringLiteral("OIMAGES"), QStringLiteral("INTEG_21"), QStringLiteral("ITYPE"),
                       QStringLiteral("POBJECT,ITYPE,ID"), QStringLiteral("RDB$PRIMARY21"));
    }

    // The extra fields of a person become text. The engine changes no blob's
    // type in place: a text column is added, filled, and takes the old one's
    // name and place, with the views that read it dropped and made again.
    void cardFieldsText()
    {
        const QStringList source = queryColumn(m_db, QStringLiteral("SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS "
                                                                    "WHERE RDB$RELATION_NAME='CARDS' AND "
                                                                    "RDB$FIELD_NAME='FIELDS'"));
        if (source.isEmpty() || source.first() == QLatin1String("D_TEXT"))
            return;
        const QStringList readers = {"VVISTOREVENTS", "VEVENTS", "VCARDSKEYS", "VCKEYS", "VAZICARDS", "VCARDSAZ",
                                     "VCARDS"};
        for (const QString &view : readers)
            append(QStringLiteral("DROP VIEW ") + view);
        append(QStringLiteral("ALTER TABLE CARDS ADD FIELDS_TEXT D_TEXT"));
        append(QStringLiteral("UPDATE CARDS SET FIELDS_TEXT=FIELDS"));
        append(QStringLiteral("ALTER TABLE CARDS DROP FIELDS"));
        append(QStringLiteral("ALTER TABLE CARDS ALTER FIELDS_TEXT TO FIELDS"));
        append(QStringLiteral("ALTER TABLE CARDS ALTER FIELDS POSITION %1")
                   .arg(SchemaColumnPosition(QStringLiteral("CARDS"), QStringLiteral("FIELDS"))));
        for (auto view = readers.crbegin(); view != readers.crend(); ++view)
            append(SchemaDefinition(QStringLiteral("VIEW"), *view));
    }

    FBDatabase &m_db;
    QStringList m_lines;
};

// The statements of a block under the current terminator.
QStringList blockStatements(const QString &block, const QString &terminator)
{
    if (terminator == QLatin1String(";"))
        return SplitSqlScript(block);
    return SplitSqlScript(QStringLiteral("SET TERM %1 ;\n").arg(terminator) + block);
}

// An older database may name only a few events: the journal and its
// reports then read "Событие N" until the configurator first runs.
void completeEventNames(FBDatabase &database, TStatusList &status)
{
    try {
        if (const int added = CompleteEventNames(database); added > 0)
            status.ShowStatus(QStringLiteral("Названия событий дополнены: %1.").arg(added));
    } catch (const EFBError &error) {
        status.ShowStatus(QStringLiteral("Названия событий не дополнены: ") + error.message());
    }
}

} // namespace

QStringList MigrationChecks(FBDatabase &database)
{
    return Checks(database).run();
}

QList<TFailedBlock> ExecuteBlockScript(FBDatabase &database, const QStringList &lines, TStatusList &status)
{
    QList<TFailedBlock> failed;
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s+\\S+\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    FBTransaction transaction(&database);
    QString terminator = QStringLiteral(";");
    QStringList block;
    for (int index = 0; index < lines.size(); ++index) {
        const QString &line = lines[index];
        if (line != QLatin1String(BlockEnd)) {
            block << line;
            continue;
        }
        const QString text = block.join('\n');
        block.clear();
        status.ShowStatus(QString());
        transaction.ensureStarted();
        status.ShowStatus(text);
        try {
            if (const auto match = setTerm.match(text.trimmed()); match.hasMatch())
                terminator = match.captured(1);
            else
                for (const QString &statement : blockStatements(text, terminator))
                    transaction.executeImmediate(statement);
            if (transaction.inTransaction())
                transaction.commit();
            status.ShowStatus(QStringLiteral("OK"));
        } catch (const EFBError &error) {
            status.ShowStatus(error.message());
            failed.append({index, text, error.message()});
            if (transaction.inTransaction())
                transaction.rollback();
        }
    }
    return failed;
}

void MigrateDatabase(FBDatabase &database, TStatusList &status)
{
    QStringList script = UpgradeScriptLines();
    while (script.size() > 1 && script.last().trimmed().isEmpty())
        script.removeLast();
    const int checksFrom = int(script.size());
    script << MigrationChecks(database);
    // A current database answers most blocks with "already exists": whether
    // anything changed is read from the schema itself, and said first.
    const auto schema = [&database] { return SchemaCatalogue(database) + SchemaSources(database); };
    const QString before = schema();
    const int first = int(status.Lines().size());
    QStringList checkFailures;
    for (const TFailedBlock &block : ExecuteBlockScript(database, script, status))
        if (block.endLine >= checksFrom)
            checkFailures << block.text.section('\n', 0, 0);
    // The script's own blocks may fail as the normal outcome on a database
    // that has or lacks their object; a block that the checks appended was
    // asked for by what the database holds, and its failure leaves the
    // upgrade undone.
    status.InsertStatus(first, !checkFailures.isEmpty() ? QStringLiteral("Структура базы данных обновлена не полностью.")
                               : schema() == before
                                   ? QStringLiteral("Структура базы данных уже текущая: обновление не потребовалось.")
                                   : QStringLiteral("Структура базы данных обновлена."));
    completeEventNames(database, status);
    if (!checkFailures.isEmpty())
        throw std::runtime_error(QStringLiteral("Обновление структуры базы данных не завершено: не выполнены блоки "
                                                "(причины выше):\n%1")
                                     .arg(checkFailures.join('\n'))
                                     .toStdString());
}
