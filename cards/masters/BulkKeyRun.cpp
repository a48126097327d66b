/*
 * Turns the operator's filters and the rule into one SELECT, then carries the rule out on the rows
 * it returned. Select only reads; Run hands each row to applyRow, which lets changeRow do the
 * database work inside a transaction and journals the command after it. Rows may be out of date by
 * the time they are reached, so changeRow reads the issue again and decides from that. The command
 * row carries the issue as it stands after the change, or as it last stood for a take-back.
 */
#include "BulkKeyRun.h"

#include "CommDLL.h"
#include "DM.h"
#include "DynSQL.h"
#include "FTable.h"

#include <QScopeGuard>

namespace {

// The result is spliced into the UPDATE text of changeRow, where a placeholder cannot stand for a
// column name, so it has to come from this fixed list.
const char *settingColumn(TKeySetting setting)
{
    switch (setting) {
    case TKeySetting::AccessLevel:
        return "PALEVEL";
    case TKeySetting::GuardLevel:
        return "PGLEVEL";
    case TKeySetting::AntiPassback:
        return "APB";
    case TKeySetting::Layout:
        return "PMAKET";
    }
    return "";
}

int settingComment(TKeySetting setting)
{
    switch (setting) {
    case TKeySetting::AccessLevel:
        return 257;
    case TKeySetting::GuardLevel:
        return 258;
    case TKeySetting::AntiPassback:
        return 259;
    case TKeySetting::Layout:
        return 260;
    }
    return 0;
}

constexpr int commentProlong = 253, commentTakeBack = 214;

int intOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

// The bounds of one period column as conditions with their values.
void addPeriod(const char *column, const TBulkKeySelection &s, QStringList &where, QVariantList &params)
{
    // The bounds are independent and inclusive. Each adds its condition and its value together,
    // because placeholders are matched by position: a lower bound alone on DFROM gives CK.DFROM>=?
    // and one value.
    if (s.lower.isValid()) {
        where << QStringLiteral("CK.%1>=?").arg(QLatin1String(column));
        params << s.lower;
    }
    if (s.upper.isValid()) {
        where << QStringLiteral("CK.%1<=?").arg(QLatin1String(column));
        params << s.upper;
    }
}

} // namespace

QDateTime ProlongedEnd(const QDateTime &end, const TBulkKeyRule &rule)
{
    // A valid date wins over unit and count, and the old end then plays no part.
    if (rule.prolongTo.isValid())
        return rule.prolongTo;
    switch (rule.unit) {
    case TProlongUnit::Day:
        return end.addDays(rule.count);
    case TProlongUnit::Month:
        // Only the date moves; the time of day is kept. addMonths falls back to the last day of a
        // shorter month, so 31 January plus 1 month is 28 or 29 February.
        return QDateTime(end.date().addMonths(rule.count), end.time());
    case TProlongUnit::Year:
        return QDateTime(end.date().addMonths(12 * rule.count), end.time());
    }
    return end;
}

QList<TBulkKeyRun::Row> TBulkKeyRun::Select(const TBulkKeySelection &s, const TBulkKeyRule &rule) const
{
    QStringList where;
    QVariantList params;
    // The test is on the owner's row, not on the issue, which is why the query joins CARDS.
    if (rule.kind == TBulkKeyRule::TakeBack && rule.takeBack == TTakeBackKind::NotReturned)
        where << QStringLiteral("C.DDIVORCE IS NOT NULL");
    // The comparison is strict: a key that ends exactly at overdueAt is not yet overdue.
    if (rule.kind == TBulkKeyRule::TakeBack && rule.takeBack == TTakeBackKind::Overdue) {
        where << QStringLiteral("CK.DTO<?");
        params << rule.overdueAt;
    }
    // An empty list must add no condition, since IN () is not valid SQL.
    if (!s.cardTypes.isEmpty()) {
        QStringList types;
        for (const int type : s.cardTypes)
            types << QString::number(type);
        where << QStringLiteral("CK.CARDTYPE IN (%1)").arg(types.join(','));
    }
    if (s.byStart)
        addPeriod("DFROM", s, where, params);
    if (s.byEnd)
        addPeriod("DTO", s, where, params);
    if (s.maket != 0) {
        where << QStringLiteral("CK.PMAKET=?");
        params << s.maket;
    }
    // The list's text is inserted with its own placeholders, so its values have to join params at
    // this point and not later.
    if (!s.mainList.text.isEmpty()) {
        where << (s.mainListOfIssues ? QStringLiteral("CK.PKEY IN (%1)") : QStringLiteral("C.ID IN (%1)"))
                     .arg(s.mainList.text);
        params << s.mainList.params;
    }
    // A key without an end is never prolonged nor taken back in bulk.
    if (rule.kind != TBulkKeyRule::Process)
        where << QStringLiteral("CK.DTO IS NOT NULL");
    QString sql = QStringLiteral("SELECT CK.PKEY, CK.PCARD, K.NAME, C.NAME1, C.NAME2, C.NAME3 FROM CKEYS "
                                 "CK "
                                 "JOIN CARDS C ON C.ID=CK.PCARD JOIN KEYS K ON K.ID=CK.PKEY");
    // A Process rule with an empty selection leaves no condition and so selects every issue that
    // has its card and key rows.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QList<Row> rows;
    RunOneOff(&m_dm.Database, sql, params, [&rows](FBStatement &st) {
        rows.append({st.asInt(0), st.asInt(1), st.asString(2), st.asString(3), st.asString(4), st.asString(5)});
    });
    return rows;
}

QString TBulkKeyRun::StatusText(const TBulkKeyRule &rule, const Row &row)
{
    const char *text = rule.kind == TBulkKeyRule::Prolong ? "Продление карты/пропуска %1 для %2..."
                       : rule.kind == TBulkKeyRule::TakeBack ? "Возврат карты/пропуска %1 для %2..."
                                                             : "Обработка карты/пропуска %1 для %2...";
    return QString::fromUtf8(text).arg(row.keyName, FormatPersonName(row.name1, row.name2, row.name3, true));
}

bool TBulkKeyRun::Run(const QList<Row> &rows, const TBulkKeyRule &rule, const QString &comment, const StopCheck &stop)
{
    const auto reload = qScopeGuard([this] {
        m_dm.PutRefresh(m_cardKeys, true);
        RefreshDataSet(m_cardKeys);
    });
    for (const Row &row : rows) {
        // The check comes before the change, so a stop leaves the row it named untouched. An empty
        // stop function lets the run go through to the end.
        if (stop && stop(StatusText(rule, row)))
            return false;
        applyRow(row, rule, comment);
    }
    return true;
}

// One key in its own transaction: the change (or the delete) and its command.
bool TBulkKeyRun::applyRow(const Row &row, const TBulkKeyRule &rule, const QString &comment)
{
    TDynSQL sql(&m_dm.Database);
    std::optional<TKeyCommandRow> command;
    CommitTogether(sql, [&] { command = changeRow(sql, row, rule, comment); });
    // Journalled only after CommitTogether has returned, so an exception from the change skips
    // this line.
    if (command)
        m_commands.JournalCommands({*command});
    return command.has_value();
}

// The change of one issue and its command row, not yet committed; none
// when the issue is gone or already as the rule asks.
std::optional<TKeyCommandRow> TBulkKeyRun::changeRow(TDynSQL &sql, const Row &row, const TBulkKeyRule &rule,
                                                     const QString &comment)
{
    FBStatement &st = sql.statement();
    // Both PKEY and PCARD must match: a key that was given to another card since the selection
    // finds no row here and is left alone.
    const QString read = QStringLiteral("SELECT CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET, APB FROM CKEYS "
                                        "WHERE PKEY=? AND PCARD=?");
    st.setSQL(read);
    st.setParam(0, row.key);
    st.setParam(1, row.card);
    sql.ExecSQL(read);
    if (!sql.Next())
        return std::nullopt; // the issue is gone
    TKeyIssueData issue{intOf(st.value(0)), st.asDateTime(1),   st.asDateTime(2),
                        intOf(st.value(3)), intOf(st.value(4)), intOf(st.value(5))};
    const QString apb = st.asString(6);
    // The lambda reuses the statement that read the issue, so all columns must have been copied
    // out before its first call.
    const auto exec = [&](const QString &text, const QVariantList &values) {
        st.setSQL(text);
        for (int i = 0; i < values.size(); ++i)
            st.setParam(i, values[i]);
        sql.ExecSQL(text);
    };
    // Prolong and Process keep this value: a changed key is sent as an issue with its new data.
    // TakeBack alone replaces it.
    TKeyCommand event = KeyIssue;
    int commentType = 0;
    switch (rule.kind) {
    case TBulkKeyRule::Prolong:
        issue.dTo = ProlongedEnd(issue.dTo, rule);
        exec(QStringLiteral("UPDATE CKEYS SET DTO=? WHERE PKEY=?"), {issue.dTo, row.key});
        commentType = commentProlong;
        break;
    case TBulkKeyRule::TakeBack:
        exec(QStringLiteral("DELETE FROM CKEYS WHERE PKEY=?"), {row.key});
        event = KeyTakeBack;
        commentType = commentTakeBack;
        break;
    case TBulkKeyRule::Process: {
        // Old and new are compared as text, because APB is a string and the others are numbers. A
        // NULL level was read as 0, so it counts as equal to a new value of 0.
        const QVariant old = rule.setting == TKeySetting::AccessLevel  ? QVariant(issue.pALevel)
                             : rule.setting == TKeySetting::GuardLevel ? QVariant(issue.pGLevel)
                             : rule.setting == TKeySetting::Layout     ? QVariant(issue.pMaket)
                                                                       : QVariant(apb);
        if (old.toString() == rule.value.toString())
            return std::nullopt; // already so: no command
        exec(QStringLiteral("UPDATE CKEYS SET %1=? WHERE PKEY=?").arg(QLatin1String(settingColumn(rule.setting))),
             {rule.value, row.key});
        // The command must carry the new value, not the one read above. APB has no member in
        // issue, so for it the comment type alone tells of the change.
        if (rule.setting == TKeySetting::AccessLevel)
            issue.pALevel = rule.value.toInt();
        else if (rule.setting == TKeySetting::GuardLevel)
            issue.pGLevel = rule.value.toInt();
        else if (rule.setting == TKeySetting::Layout)
            issue.pMaket = rule.value.toInt();
        commentType = settingComment(rule.setting);
        break;
    }
    }
    const TKeyCommandRow command{event, row.key, row.card, commentType, comment, issue};
    // Queued on the transaction of the change, so that both are committed or lost together.
    m_commands.QueueCommands(sql.transaction(), {command});
    return command;
}
