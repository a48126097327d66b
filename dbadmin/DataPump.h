#pragma once
#include "DataPumpSource.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <memory>

class FBDatabase;
class TDM;
class TStatusList;

// The kinds of source of the data transfer, in the order of the menu.
enum class TPumpKind
{
    Gardix3,
    GardixParadox,
    GardixSQL,
    Portalis,
    LorvantLite,
    LorvantPro,
    Korvanel,
};

struct TPumpKindInfo
{
    TPumpKind kind;
    const char *menuName; // the menu item's component name
    const char *caption;
    const char *hint;     // the source product's name
    bool folder;          // a folder of Paradox tables, else a database file
};

const QList<TPumpKindInfo> &PumpKinds();
const TPumpKindInfo &PumpKindInfo(TPumpKind kind);

// The groups of tables of a selective transfer, in the order of the options list.
enum class TPumpGroup
{
    Hardware,
    AccessLevels,
    Plans,
    PlanImages,
    Keys,
    CardOwners,
    IssuedCards,
    Layouts,
    Users,
    WorkGraphs,
    Declines,
    Other,
    None, // the journal: only by its own option
};
constexpr int pumpGroupCount = 12;

// The captions of the options list of a source kind.
QStringList PumpGroupCaptions(TPumpKind kind);

// A table of the current schema that the transfer fills, in the order the
// data module lists its tables.
// Its number is the schema's (TableNumberOf).
struct TPumpTable
{
    const char *name;
    TPumpGroup group;
};
const QList<TPumpTable> &PumpTables();

// The options of one transfer, as the confirmation dialog gives them.
struct TDataPumpOptions
{
    bool Journal = false;
    QDate FirstDay = QDate::currentDate();
    QDate LastDay = QDate::currentDate();
    bool ClearTables = false;
    bool Selective = false;
    // One flag per item of the source's options list.
    QList<bool> Items;
    bool Merge = false;
    int ObjectNumber = 1;
};

// A column of a target table as the current database describes it.
struct TPumpColumn
{
    QString name;
    bool blob = false;
    bool textBlob = false;
    bool integer = false;
    bool text = false;
    QVariant defaultValue; // invalid: none
};

// Whether the operator stopped the transfer (Esc) or the program is ending.
bool PumpCancelled();

// A source row that the mapping refuses, with the reason the status list shows.
struct TRowRefused
{
    QString reason;
};

// The data transfer from an older database into the current one: the
// tables one after the other, each after the tables it refers to, row by
// row with the field mapping of the source kind; the journal last. Values
// read from the source travel only as bound parameters.
class TDataPump
{
public:
    TDataPump(FBDatabase &current, TStatusList &status, TPumpKind kind, TPumpSource &source,
              const TDataPumpOptions &options);
    ~TDataPump();

    // Transfers every table the options select, then the journal. Errors
    // are raised; a source table that cannot be read is left out, and the
    // run then ends with an error naming the tables copied and left out.
    void Run();
    // Set when the run was cancelled (Esc or the program ending).
    bool isError = false;
    // Called after a table has been copied (the refresh bus); may be empty.
    std::function<void(int tableNumber)> OnTableCopied;
    // This computer in COMPS: the portable reader's readings name it.
    int ComputerID = 0;

    // One table and, first, what it refers to.
    void TransferTable(const QString &table);
    // The tables handled so far, in the order they were first visited.
    const QStringList &HandledTables() const { return m_handled; }

    // Field mapping (also used by the tests of single rules).
    QVariantMap MapRowFields(const QString &table, const TPumpRow &row, int rowNumber);

private:
    // What the transfer needs to know of a target table.
    struct Target
    {
        int number = 0;
        QList<TPumpColumn> columns;
        QStringList references; // the tables its foreign keys point at
        bool hasView = false;
        bool autoIncrementId = false;
    };
    const Target &target(const QString &table);
    bool groupTicked(TPumpGroup group) const;
    bool follows(const QString &table) const;
    bool cancelled() const;
    TPumpFilter filterOf(const QString &table, const Target &target) const;
    // The table's name as the status list shows it.
    QString displayName(const QString &table, const Target &target) const;
    bool copySourceTables(const QString &table, const Target &target);
    void refuseTable(const QString &display, const TParadoxTableRefused &refused);
    // Ends the run as failed when a table was not copied or not emptied, or a
    // value found no place: each is named in the status list and the error.
    void reportProblems();
    // Names a source value that the current database could not take.
    void valueNotPlaced(int rowNumber, const QString &field, const QString &value, const QString &reason);
    void copyRows(TPumpCursor &cursor, const QString &table, const Target &target);
    bool storeRow(const QString &table, const Target &target, QVariantMap &values, QString &error);
    bool insertRow(const QString &table, const Target &target, const QVariantMap &values, QString &error,
                   bool &foreignKey, bool &keyViolation);
    QString referencingColumn(const QString &constraint);
    void raiseGenerator(const QString &table, const Target &target);

    // Mapping helpers (DataPumpMapping.cpp).
    QString sourceColumn(const QString &table, const QString &field) const;
    bool inRange(const QString &table, const QString &field, const QVariant &value) const;
    bool olderEdition() const;
    QVariant olderEditionRule(const QString &table, const QString &field, const QVariant &value,
                              const TPumpRow &row, int rowNumber);
    QString cardFields(const TPumpRow &row, int rowNumber);
    // The FIELDS row of the name, created when missing; 0 with the reason when neither works.
    int fieldRowId(const QString &name, int n, int type, QString &reason);
    QVariant derivedValue(const QString &column, const TPumpRow &row);

    // The portable reader's source (DataPumpKorvanel.cpp).
    struct KorvanelTable
    {
        QString source;
        TPumpFilter filter;
    };
    std::optional<KorvanelTable> korvanelTable(const QString &target) const;
    QString korvanelColumn(const QString &table, const QString &field) const;
    QVariant korvanelRule(const QString &table, const QString &field, const QVariant &value, const TPumpRow &row,
                          int rowNumber, QVariantMap &values);
    QVariant readingRule(const QString &field, const QVariant &value, const TPumpRow &row, int rowNumber,
                         QVariantMap &values);
    int keyRowId(const QString &keyText, QString *name = nullptr);
    int readerControllerId();
    QString operatorRights(const TPumpRow &row) const;
    void registrationEvent(const QVariant &moment, const QVariantMap &values);
    void readReaderTables();
    QVariant readingColumn(const QString &column, const TPumpRow &row);
    QVariant operatorNumber(const QVariant &keyReg);
    int controlPointPanel(const QString &code);
    QVariant storedRow(const QString &table, const QVariant &id, const QString &refusal) const;

    FBDatabase &m_current;
    TStatusList &m_status;
    TPumpKind m_kind;
    TPumpSource &m_source;
    TDataPumpOptions m_options;
    QStringList m_handled;
    // The tables copied and those whose source could not be read, as the status list names them.
    QStringList m_copied;
    QStringList m_refused;
    // The tables that "Очищать таблицы" could not empty, and the values that found no place.
    QStringList m_notCleared;
    QStringList m_notPlaced;
    std::map<QString, std::unique_ptr<Target>> m_targets;
    // The identifiers of the rows this run stored, by table: the portable
    // reader's rows point at each other by row number.
    QHash<QString, QSet<int>> m_storedIds;
    // The portable reader's registrations by moment and its operators' keys
    // in user-number order, read once when a reading first needs them.
    bool m_readerTablesRead = false;
    QHash<QDateTime, TPumpRow> m_registrations;
    QStringList m_operatorKeys;
};
