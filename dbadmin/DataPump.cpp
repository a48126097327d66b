/*
 * Copies the tables of another program's database into the current one. Run walks the table list,
 * TransferTable first brings over the tables that a table refers to, and copySourceTables opens
 * the source, empties the target if asked and hands the rows to copyRows. Each row then goes
 * through storeRow, which retries insertRow with changed values when a key stands in the way.
 * Refused tables and lost values are collected on the way and raised together at the end. BusyWait
 * is the shared flag that keeps the transfer going.
 */
#include "DataPump.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonErrors.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "DatasetRoutines.h"
#include "EFBError.h"
#include "ExceptionHandler.h"
#include "Maintenance.h"
#include "ParadoxTable.h"
#include "StatusList.h"
#include "TableReferences.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

using G = TPumpGroup;

// A journal row whose moment is taken moves on by 1 ms; this many steps at
// most, then the row is reported as skipped.
constexpr int journalMomentSteps = 1000;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Why "Очищать таблицы" could not empty a table, in the operator's words.
QString clearRefusal(const TExceptionInfo &info)
{
    if (IsForeignKeyViolation(info))
        return text("на строки таблицы ссылаются строки других таблиц текущей базы данных");
    if (IsLockConflict(info))
        return text("строки таблицы изменяет другой пользователь");
    // The caller prints the engine's own message on the next line, which is the reason this text
    // points to.
    return text("база данных не удалила строки (причина ниже)");
}

// Why the current database refused a row: a duplicate in our words, with
// the key the engine names; anything else as the engine tells it.
QString rowRefusal(const TExceptionInfo &info, const QString &message)
{
    if (!IsKeyViolation(info))
        return message;
    // The engine's message has several lines; the multiline option lets the dollar sign match at a
    // line's end, so only the key value itself is captured.
    static const QRegularExpression keyValue(QStringLiteral("Problematic key value is (.*)$"),
                                             QRegularExpression::MultilineOption);
    const auto match = keyValue.match(message);
    return text("в текущей базе данных уже есть запись с таким ключом")
           + (match.hasMatch() ? QStringLiteral(" %1").arg(match.captured(1).trimmed()) : QString());
}

} // namespace

const QList<TPumpKindInfo> &PumpKinds()
{
    // PumpKindInfo uses the enum's number as an index into this list, so the rows must stand in
    // the order of TPumpKind.
    static const QList<TPumpKindInfo> kinds = {
        {TPumpKind::Gardix3, "DataPumpGardix3", "Из базы данных Gardix 3", "Gardix 3", false},
        {TPumpKind::GardixParadox, "DataPumpGardixParadox", "Из базы данных Gardix PRO", "Gardix PRO", true},
        {TPumpKind::GardixSQL, "DataPumpGardixSQL", "Из базы данных Gardix SQL", "Gardix SQL", false},
        {TPumpKind::Portalis, "DataPumpPortalis", "Из базы данных Portalis", "Portalis", false},
        {TPumpKind::LorvantLite, "DataPumpLorvantLite", "Из базы данных Lorvant Lite", "Lorvant Lite", true},
        {TPumpKind::LorvantPro, "DataPumpLorvantPro", "Из базы данных Lorvant Pro", "Lorvant Pro", false},
        {TPumpKind::Korvanel, "DataPumpKorvanel", "Из базы данных Korvanel", "Korvanel", true},
    };
    return kinds;
}

const TPumpKindInfo &PumpKindInfo(TPumpKind kind)
{
    return PumpKinds()[int(kind)];
}

QStringList PumpGroupCaptions(TPumpKind kind)
{
    // These five captions pair by position with korvanelItems, which says what groups each one
    // stands for.
    if (kind == TPumpKind::Korvanel)
        return {text("Пользователи и права доступа"), text("Охранники"), text("Контрольные точки"),
                text("Маршруты"), text("Устройства")};
    // Here a caption's position is the number of its TPumpGroup, because groupTicked uses that
    // number as the index into the ticked items. A caption moved or inserted would tick another
    // group.
    return {text("Аппаратная конфигурация"), text("Уровни доступа/ОПС"), text("Конфигурация планов"),
            text("Изображения объектов плана"), text("Карты"), text("Владельцы карт"), text("Выданные карты"),
            text("Макеты карт"), text("Пользователи и полномочия"), text("Рабочие графики"), text("Отклонения"),
            text("Прочее")};
}

const QList<TPumpTable> &PumpTables()
{
    // The group decides whether a table is taken in a selective transfer. EVENTS has no group,
    // which keeps it out of Run's loop and out of the followed references, so it is copied only on
    // the journal option. The order here is only a starting order, since TransferTable pulls
    // referenced tables forward.
    static const QList<TPumpTable> tables = {
        {"RTYPES", G::Users},        {"USERS", G::Users},          {"EVENTS", G::None},
        {"FIRMS", G::CardOwners},    {"DEPARTS", G::CardOwners},   {"POSTS", G::CardOwners},
        {"CGROUPS", G::CardOwners},  {"CARDS", G::CardOwners},    {"FIELDS", G::CardOwners},
        {"VFIELDS", G::CardOwners}, {"KEYS", G::Keys},           {"CKEYS", G::IssuedCards},
        {"MAKETS", G::Layouts},     {"MOBJECTS", G::Layouts},    {"CTYPES", G::IssuedCards},
        {"CONTROLS", G::Hardware},  {"PANELS", G::Hardware},     {"PDEVICES", G::Hardware},
        {"PCDEVS", G::Hardware},    {"PCCDEVS", G::Hardware},    {"HOLIDS", G::Hardware},
        {"TZONES", G::Hardware},    {"TZINTS", G::Hardware},     {"ALEVELS", G::AccessLevels},
        {"ALDEVS", G::AccessLevels}, {"AZONES", G::Hardware},    {"AZIDEVS", G::Hardware},
        {"AZODEVS", G::Hardware},   {"AZLIMITS", G::Hardware},   {"AZICARDS", G::Other},
        {"AGROUPS", G::Hardware},   {"AGZONES", G::Hardware},    {"GLEVELS", G::AccessLevels},
        {"GLDEVS", G::AccessLevels}, {"GZONES", G::Hardware},    {"GZDEVS", G::Hardware},
        {"GGROUPS", G::Hardware},   {"GGZONES", G::Hardware},    {"OBJECTS", G::PlanImages},
        {"OIMAGES", G::PlanImages}, {"PLANS", G::Plans},         {"POBJECTS", G::Plans},
        {"ENAMES", G::Hardware},    {"WGRAPHS", G::WorkGraphs},  {"WGDATES", G::WorkGraphs},
        {"WGDAYS", G::WorkGraphs},  {"WGZONES", G::WorkGraphs},  {"WGDECS", G::Declines},
        {"WDECNAME", G::Declines},  {"SYSTEMS", G::Hardware},    {"APPS", G::Other},
        {"OGROUPS", G::Hardware},   {"OGOBJS", G::Hardware},     {"WPARAMS", G::Other},
        {"ACTIONS", G::Hardware},   {"ASTEPS", G::Hardware},
    };
    return tables;
}

namespace {

const TPumpTable *tableInfo(const QString &name)
{
    for (const TPumpTable &table : PumpTables())
        if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

// The tables the portable reader's source visits at the top level (its
// object groups and their objects stand in the places of OBJECTS and OIMAGES).
const QStringList korvanelTopTables = {"RTYPES", "USERS", "CARDS", "KEYS", "CKEYS", "PANELS", "OGROUPS", "OGOBJS"};

// The groups that each item of the portable reader's options list stands for.
const QList<QList<TPumpGroup>> korvanelItems = {
    {G::Users}, {G::CardOwners, G::IssuedCards}, {G::Keys}, {G::PlanImages}, {G::Hardware}};

} // namespace

TDataPump::TDataPump(FBDatabase &current, TStatusList &status, TPumpKind kind, TPumpSource &source,
                     const TDataPumpOptions &options)
    : m_current(current), m_status(status), m_kind(kind), m_source(source), m_options(options)
{
    // The caller's list may be short; groups without an entry count as not ticked.
    while (m_options.Items.size() < PumpGroupCaptions(kind).size())
        m_options.Items << false;
}

TDataPump::~TDataPump() = default;

// Describes a table of the current database from its system tables, once per table; later calls
// return the stored description. The description lives behind a pointer, so the reference held by
// TransferTable stays good while its recursive calls add further tables.
const TDataPump::Target &TDataPump::target(const QString &table)
{
    auto &slot = m_targets[table];
    if (slot)
        return *slot;
    slot = std::make_unique<Target>();
    Target &t = *slot;
    t.number = TableNumberOf(table);
    // Computed columns are left out because they cannot be inserted into. A column's own default
    // goes before that of its domain, and the names are trimmed because system tables pad them
    // with spaces.
    const auto columns = PumpQuery(
        m_current,
        QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                       "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION"),
        {table});
    for (const QVariantList &row : columns) {
        TPumpColumn column;
        column.name = row[0].toString();
        const int type = row[1].toInt();
        // Firebird's codes for field types: 261 is a blob, 7, 8 and 16 are the whole-number
        // storage types, 14 and 37 are CHAR and VARCHAR. A blob of sub-type 1 holds text.
        column.blob = type == 261;
        column.textBlob = column.blob && row[2].toInt() == 1;
        column.integer = type == 7 || type == 8 || type == 16;
        column.text = type == 14 || type == 37;
        if (!row[3].isNull()) {
            // The source text starts with the keyword, whose 7 letters are cut off. DEFAULT 'a''b'
            // thus becomes a'b with its doubled quote undone, DEFAULT 0 becomes 0, and DEFAULT
            // NULL leaves the default unset.
            QString source = row[3].toString().trimmed().mid(7).trimmed(); // after "DEFAULT"
            if (source.startsWith('\'') && source.endsWith('\'') && source.size() >= 2)
                column.defaultValue = source.mid(1, source.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            else if (source.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) != 0)
                column.defaultValue = source;
        }
        t.columns << column;
    }
    // Goes from each foreign key of this table to the unique key it points at, and so to the table
    // owning that key. A table that refers to itself is left out, since it cannot be copied before
    // itself.
    for (const QVariantList &row : PumpQuery(
             m_current,
             QStringLiteral("SELECT DISTINCT TRIM(C.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS A "
                            "JOIN RDB$REF_CONSTRAINTS B ON B.RDB$CONSTRAINT_NAME = A.RDB$CONSTRAINT_NAME "
                            "JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME = B.RDB$CONST_NAME_UQ "
                            "WHERE A.RDB$RELATION_NAME = ? AND A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
             {table}))
        if (row[0].toString() != table)
            t.references << row[0].toString();
    // For CARDS this looks for a view VCARDS, and the next check for a generator
    // CARDSID_GENERATOR. Only when both exist does filterOf leave out the rows with ID 0 and
    // below.
    t.hasView = !PumpQuery(m_current, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                           {QStringLiteral("V") + table})
                     .isEmpty();
    t.autoIncrementId =
        !PumpQuery(m_current, QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                   {table + QStringLiteral("ID_GENERATOR")})
             .isEmpty();
    return t;
}

bool TDataPump::groupTicked(TPumpGroup group) const
{
    // For the other kinds the group's number is the item's index; an index past the end gives
    // false.
    if (m_kind != TPumpKind::Korvanel)
        return m_options.Items.value(int(group));
    // One item can cover several groups: ticking the second one takes in both card owners and
    // issued cards.
    for (int item = 0; item < korvanelItems.size(); ++item)
        if (m_options.Items.value(item) && korvanelItems[item].contains(group))
            return true;
    return false;
}

// Whether a table is transferred when reached as a dependency: the lookups
// and master links of the data module stay within what is transferred.
bool TDataPump::follows(const QString &table) const
{
    const TPumpTable *info = tableInfo(table);
    // An unknown table and the journal are never pulled in by a reference.
    if (!info || info->group == G::None)
        return false;
    if (m_kind == TPumpKind::Korvanel && !korvanelTable(table))
        return false;
    return !m_options.Selective || groupTicked(info->group);
}

bool PumpCancelled()
{
    // BusyWait must be true before anything polls this, or the work counts as cancelled at once;
    // Run sets it first. Clearing it from elsewhere is how a running transfer is stopped.
    return !BusyWait || IsTerminating();
}

bool TDataPump::cancelled() const
{
    return PumpCancelled();
}

void TDataPump::refuseTable(const QString &display, const TParadoxTableRefused &refused)
{
    // The refusal is noted and shown but not raised, so the remaining tables still get their turn;
    // reportProblems turns the note into an error at the end.
    m_refused << display;
    m_status.ShowStatus(QStringLiteral("Таблица %1 не перенесена: %2").arg(display, QString::fromUtf8(refused.what())));
}

void TDataPump::valueNotPlaced(int rowNumber, const QString &field, const QString &value, const QString &reason)
{
    m_notPlaced << QStringLiteral("«%1» поля «%2» (запись %3)").arg(value, field).arg(rowNumber);
    // The three texts go in through one arg call, so a percent sign with a digit inside a value is
    // not taken for a placeholder.
    m_status.ShowStatus(QStringLiteral("Запись %1: значение «%2» поля «%3» не перенесено: %4")
                            .arg(rowNumber)
                            .arg(value, field, reason));
    // The copy's progress line takes the place of the last line.
    m_status.ShowStatus(QString());
}

void TDataPump::reportProblems()
{
    QStringList problems;
    if (!m_refused.isEmpty())
        problems << QStringLiteral("не перенесены таблицы %1").arg(m_refused.join(QStringLiteral(", ")));
    if (!m_notCleared.isEmpty())
        problems << QStringLiteral("не очищены таблицы %1").arg(m_notCleared.join(QStringLiteral(", ")));
    if (!m_notPlaced.isEmpty())
        problems << QStringLiteral("не перенесены значения %1").arg(m_notPlaced.join(QStringLiteral(", ")));
    // Tables refused, tables not emptied and values not placed count as problems. Single rows
    // skipped by copyRows are named only in the status list and do not make the transfer fail.
    if (problems.isEmpty())
        return;
    m_status.ShowStatus(QString());
    m_status.ShowStatus(QStringLiteral("Перенесены таблицы: %1.").arg(m_copied.isEmpty() ? QStringLiteral("нет") : m_copied.join(QStringLiteral(", "))));
    // The exception text is UTF-8 and carries only the summary; the status list above already
    // holds the reasons.
    throw std::runtime_error(
        QStringLiteral("Перенос данных не завершен: %1 (причины выше).").arg(problems.join(QStringLiteral("; "))).toStdString());
}

void TDataPump::Run()
{
    BusyWait = true;
    // Every way out of Run has to call this, the rethrow included, or BusyWait would stay set
    // after the transfer has ended.
    const auto finish = [] { BusyWait = false; };
    try {
        for (const TPumpTable &table : PumpTables()) {
            const QString name = QLatin1String(table.name);
            if (table.group == G::None)
                continue;
            if (m_options.Selective && !groupTicked(table.group))
                continue;
            // Only the tables in korvanelTopTables start a transfer here; others that have a
            // source are still reached through references.
            if (m_kind == TPumpKind::Korvanel && !korvanelTopTables.contains(name))
                continue;
            TransferTable(name);
            // A cancelled transfer returns normally, without the final OK and without reporting
            // the problems gathered so far.
            if (cancelled()) {
                finish();
                return;
            }
        }
        if (m_options.Journal) {
            // The journal is named directly and comes last, after the tables chosen above.
            TransferTable(QStringLiteral("EVENTS"));
            // A folder's journal lacks the columns the journal derives from
            // its rows (zones, persons of the portable reader's readings).
            if (m_source.IsFolder() && !cancelled())
                RecalcEvents(m_current, m_status);
        }
        // Asked again because the journal step may have been cancelled after the loop ended.
        if (cancelled()) {
            finish();
            return;
        }
        reportProblems();
        m_status.ShowStatus(QStringLiteral("OK"));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

TPumpFilter TDataPump::filterOf(const QString &table, const Target &t) const
{
    // The period is given both as a condition text and as a test on a row, with both days
    // included: the same first and last day selects that whole day, from 00:00 to 23:59:59.999.
    if (table == QLatin1String("EVENTS")) {
        const int first = GetDayNumber(m_options.FirstDay);
        const int last = GetDayNumber(m_options.LastDay);
        const QDateTime from(m_options.FirstDay, QTime(0, 0));
        const QDateTime to(m_options.LastDay, QTime(23, 59, 59, 999));
        return {GetDateTimePeriod(from, to), [first, last](const TPumpRow &row) {
                    const QVariant d = row.value(QStringLiteral("D"));
                    // The day may arrive as a date or already as a day number; both are brought to
                    // the number before comparing.
                    const int day = d.typeId() == QMetaType::QDate ? GetDayNumber(d.toDate()) : d.toInt();
                    return day >= first && day <= last;
                }};
    }
    // Rows with ID 0 are not taken from the source, and copySourceTables uses the same condition
    // to keep them in the target when it empties a table.
    if (t.hasView && t.autoIncrementId)
        return {QStringLiteral("ID>0"), [](const TPumpRow &row) { return row.value(QStringLiteral("ID")).toInt() > 0; }};
    return {};
}

void TDataPump::TransferTable(const QString &table)
{
    if (m_handled.contains(table))
        return;
    // Marked before the references are followed, which ends circles: if A and B refer to each
    // other, the inner call for A returns at once and B is copied first. Rows of B that need a
    // missing row of A then fall back to the column's default in storeRow.
    m_handled << table;
    const Target &t = target(table);
    for (const QString &reference : t.references) {
        if (cancelled())
            return;
        if (follows(reference))
            TransferTable(reference);
    }
    if (cancelled())
        return;
    const QString display = displayName(table, t);
    m_status.ShowStatus(QStringLiteral("Перенос таблицы %1...").arg(display));
    try {
        // False means nothing was taken over or the copy was cancelled between journal periods;
        // the table is then not listed as copied and its generator is left alone.
        if (copySourceTables(table, t)) {
            m_copied << display;
            raiseGenerator(table, t);
            if (OnTableCopied)
                OnTableCopied(t.number);
        }
    } catch (const TParadoxTableRefused &refused) {
        // Each source table is read whole before its first row is stored:
        // a refused one leaves the target as it was.
        refuseTable(display, refused);
    } catch (const TParadoxReadCancelled &) {
        // A cancelled read is reported here and not passed on; the callers notice the cancellation
        // when they ask cancelled().
        m_status.ShowStatus(GetStr(9201));
        isError = true;
    }
}

QString TDataPump::displayName(const QString &table, const Target &t) const
{
    const QString shown = m_kind == TPumpKind::Korvanel ? GetTableName(5, t.number) : GetTableNameW(t.number);
    // A table without a caption is shown under its database name.
    return shown.isEmpty() ? table : shown;
}

bool TDataPump::copySourceTables(const QString &table, const Target &t)
{
    const bool journal = table == QLatin1String("EVENTS");
    TPumpFilter filter = filterOf(table, t);
    // The target is emptied only once its source has been read: a source
    // table refused while it is read leaves the target's rows as they were.
    const auto clearTarget = [&] {
        if (!m_options.ClearTables)
            return;
        m_status.ShowStatus(QStringLiteral("Очистка..."), TStatusMode::Append);
        try {
            // The journal is emptied whole; elsewhere the rows under ID 0 stay.
            const bool keepZero = !journal && !filter.sql.isEmpty();
            // The journal's filter is a period, so using it here would leave older rows in place;
            // that is why only other tables take their condition into the DELETE.
            PumpQuery(m_current, QStringLiteral("DELETE FROM ") + table + (keepZero ? " WHERE " + filter.sql : QString()));
        } catch (const EFBError &error) {
            // The rows stay, and the copy goes on beside them: what collides is skipped and named.
            m_notCleared << displayName(table, t);
            // The short reason joins the status line and the engine's full message follows on its
            // own line.
            m_status.ShowStatus(QStringLiteral("не выполнена: %1").arg(clearRefusal(SaveExceptionInfo(error))),
                                TStatusMode::Append);
            m_status.ShowStatus(error.message());
            return;
        }
        m_status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    };
    QString sourceTable = table;
    if (m_kind == TPumpKind::Korvanel) {
        const auto korvanel = korvanelTable(table);
        // This source has no counterpart for the table, so the target is emptied if asked and
        // nothing is copied.
        if (!korvanel) {
            clearTarget();
            return false;
        }
        sourceTable = korvanel->source;
        filter = korvanel->filter;
        // The readings take columns from the registrations and the operators.
        if (journal)
            readReaderTables();
    }
    // The journal is requested newest first, so a transfer stopped halfway has dealt with the
    // latest events. Opening has to stay ahead of clearTarget, because a refusal raised here must
    // skip the emptying.
    auto cursor = m_source.Open(sourceTable, filter, journal ? QStringLiteral("D Desc, T Desc") : QString());
    // The older edition kept its journal in one more table per period.
    auto *folder = dynamic_cast<TFolderSource *>(&m_source);
    // A source that is not a folder gives a null pointer from the cast and so an empty list, and
    // only the main table is read.
    const QList<int> periods = journal && folder && m_kind == TPumpKind::GardixParadox ? folder->EventTableNumbers()
                                                                                        : QList<int>();
    // This also runs when the source has no such table: the target is then emptied although no
    // rows follow.
    clearTarget();
    if (!cursor && periods.isEmpty())
        return false;
    if (cursor)
        copyRows(*cursor, table, t);
    for (int n : periods) {
        if (cancelled())
            return false;
        const QString name = QStringLiteral("Ev%1").arg(n);
        try {
            if (auto period = m_source.Open(name, filter)) {
                m_status.ShowStatus(QStringLiteral("Перенос журнала событий %1...").arg(name));
                copyRows(*period, table, t);
            }
        } catch (const TParadoxTableRefused &refused) {
            // A refused period is noted and the next one is tried, unlike a refusal of the main
            // table, which leaves this method and ends the table's transfer.
            refuseTable(name, refused);
        }
    }
    return true;
}

void TDataPump::raiseGenerator(const QString &table, const Target &t)
{
    // Rows are stored with the IDs they bring along, so this comes after the copy, and only for
    // tables that have an ID generator.
    if (t.autoIncrementId)
        GetGenID(&m_current, table, QStringLiteral("ID"));
}

void TDataPump::copyRows(TPumpCursor &cursor, const QString &table, const Target &t)
{
    // An empty line is added first because the progress texts replace the last line and would
    // otherwise overwrite the heading.
    m_status.ShowStatus(QString());
    const int total = cursor.Total();
    int rowNumber = 0;
    int stored = 0;
    TPumpRow row;
    for (;;) {
        // With 25 rows the progress line changes at 0, 10 and 20; the pass after the last row then
        // shows how many of the 25 were really stored. An empty table goes straight to 0 of 0.
        if (rowNumber >= total)
            m_status.ShowStatus(QStringLiteral("Перенесено записей - %1 из %2...").arg(stored).arg(total),
                                TStatusMode::Replace);
        else if (rowNumber % 10 == 0)
            m_status.ShowStatus(QStringLiteral("Идет перенос записей - %1 из %2...").arg(rowNumber).arg(total),
                                TStatusMode::Replace);
        if (cancelled()) {
            m_status.ShowStatus(GetStr(9201));
            isError = true;
            break;
        }
        if (!cursor.Next(row))
            break;
        ++rowNumber;
        QString error;
        try {
            // Mapping may refuse a row by exception; that row is skipped just like one the
            // database refuses, and the loop goes on.
            QVariantMap values = MapRowFields(table, row, rowNumber);
            if (storeRow(table, t, values, error)) {
                ++stored;
                // Remembered only after a successful insert, so the set holds no ID of a skipped
                // row; a table without an ID column adds 0.
                m_storedIds[table].insert(values.value(QStringLiteral("ID")).toInt());
                continue;
            }
        } catch (const TRowRefused &refused) {
            error = refused.reason;
        }
        m_status.ShowStatus(
            QStringLiteral("Ошибка на записи %1 из %2 - пропущена: %3").arg(rowNumber).arg(total).arg(error));
        // The fresh line keeps the next progress text from replacing the error above it.
        m_status.ShowStatus(QString());
    }
    m_status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
}

// Inserts one row and turns a database refusal into a false result with its text and two flags.
// The flags are written only on failure, so the caller has to reset them before each try.
bool TDataPump::insertRow(const QString &table, const Target &t, const QVariantMap &values, QString &error,
                          bool &foreignKey, bool &keyViolation)
{
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (const TPumpColumn &column : t.columns) {
        names << column.name;
        marks << QStringLiteral("?");
        // A column without a mapped value is bound as empty and still named in the statement, so
        // the database does not fill in its own default.
        QVariant value = values.value(column.name);
        // An empty text means no value to a column that holds no text.
        if (!column.text && !column.blob && value.typeId() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();
        bound << value;
    }
    try {
        PumpQuery(m_current,
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                  bound);
        return true;
    } catch (const EFBError &e) {
        const TExceptionInfo info = SaveExceptionInfo(e);
        foreignKey = IsForeignKeyViolation(info);
        keyViolation = IsKeyViolation(info);
        // For a broken reference storeRow searches this text for the constraint's name, so the
        // engine's wording must reach it unchanged.
        error = rowRefusal(info, e.message());
        return false;
    }
}

// Inserts a row and repairs it between tries: a journal row with a taken moment is shifted in
// time, and a reference to a missing row is replaced by the column's default. The changes are made
// in the caller's map, so after success it holds what was really stored.
bool TDataPump::storeRow(const QString &table, const Target &t, QVariantMap &values, QString &error)
{
    const bool journal = table == QLatin1String("EVENTS");
    QDateTime moment;
    if (journal)
        moment = GetDateTime(values.value(QStringLiteral("D")).toInt(), values.value(QStringLiteral("T")).toInt());
    int momentSteps = 0;
    // The counter is raised in the body, not here, so time shifts do not use up the tries meant
    // for broken references. A row can need one repair per column, hence the bound.
    for (int attempt = 0; attempt <= t.columns.size();) {
        if (journal) {
            // Day and time are both rewritten from the moment, so a shift over midnight carries:
            // 86399999 ms plus 1 becomes 0 on the next day.
            values[QStringLiteral("D")] = GetDayNumber(moment.date());
            values[QStringLiteral("T")] = moment.time().msecsSinceStartOfDay();
        }
        bool foreignKey = false;
        bool keyViolation = false;
        if (insertRow(table, t, values, error, foreignKey, keyViolation))
            return true;
        // After 1000 shifts, one second beyond the original moment, the key violation is treated
        // as final and the row is given up.
        if (journal && keyViolation && momentSteps < journalMomentSteps) {
            moment = moment.addMSecs(1);
            ++momentSteps;
            continue;
        }
        ++attempt;
        if (!foreignKey || attempt > t.columns.size())
            return false;
        // INTEG_ is the prefix Firebird gives to constraints declared without a name.
        static const QRegularExpression integ(QStringLiteral("\"(INTEG_[^\"]*)\""));
        const auto match = integ.match(error);
        // Without such a name the column cannot be found. This exception is not caught per row or
        // per table, so it ends the whole transfer.
        if (!match.hasMatch())
            throw std::runtime_error(error.toStdString());
        const QString column = referencingColumn(match.captured(1));
        if (column.isEmpty())
            return false;
        // One column is reset per try; if another reference is broken too, the next insert names
        // it and the loop comes back here. A column without a default gets an empty value.
        for (const TPumpColumn &c : t.columns)
            if (c.name == column)
                values[column] = c.defaultValue;
    }
    return false;
}

QString TDataPump::referencingColumn(const QString &constraint)
{
    // A foreign key is backed by an index, and the index segments name its columns.
    const auto rows = PumpQuery(
        m_current,
        QStringLiteral("SELECT E.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS A "
                       "JOIN RDB$INDEX_SEGMENTS E ON E.RDB$INDEX_NAME = A.RDB$INDEX_NAME "
                       "WHERE A.RDB$CONSTRAINT_NAME = ?"),
        {constraint});
    // Only the first column found is used, and an unknown constraint gives an empty name, on which
    // storeRow gives the row up.
    return rows.isEmpty() ? QString() : rows[0][0].toString().trimmed();
}
