// Locate and lookup of TFCustomDataSet: the window first where allowed,
// else one short statement and the window rebuilt around its row.
#include "FCustomDataSet.h"

#include "FBDatabase.h"

using namespace StatementText;

namespace {

// Prefix of the locate parameters. It keeps a condition on a field from sharing a name with one of
// the select's own parameters in the same statement.
const QString locatePrefix = QStringLiteral("L$C$T$_");

// A list is unpacked only when several fields are named; for one field the value stays whole, even
// if it is a list. Two fields with the single value 5 give one entry, and the callers refuse the
// mismatch in size.
QVariantList valueList(const QVariant &values, qsizetype count)
{
    if (count > 1 && values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// The types for which prepareLocate may replace the comparison with "containing" or "starting
// with"; other types, such as doubles and dates, keep theirs whatever the options say.
bool isTextOrOrdinal(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TFCustomDataSet::locate(const QString &keyFields, const QVariant &keyValues, bool caseInsensitive, bool partialKey)
{
    LocateOptionsExt options;
    options.setFlag(leCaseInsensitive, caseInsensitive);
    options.setFlag(lePartialKey, partialKey);
    return locateRow(keyFields, keyValues, LocateMode::Plain, options);
}

bool TFCustomDataSet::locateExt(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options)
{
    return locateRow(keyFields, keyValues, LocateMode::Plain, options);
}

// The active record and the window are not searched here, so even a match already in the window
// costs a statement.
bool TFCustomDataSet::locateNext(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options)
{
    return locateRow(keyFields, keyValues, LocateMode::Next, options);
}

bool TFCustomDataSet::locatePrior(const QString &keyFields, const QVariant &keyValues, LocateOptionsExt options)
{
    return locateRow(keyFields, keyValues, LocateMode::Prior, options);
}

bool TFCustomDataSet::locateNearest(const QString &keyFields, const QVariant &keyValues)
{
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    if (!isActive() || !isOrderPrefix(names))
        return locateRow(keyFields, keyValues, LocateMode::Plain, {});
    if (locateRow(keyFields, keyValues, LocateMode::Nearest, {}))
        return true;
    // An invalid value also made locateRow return false, but without a search, so it must not send
    // the cursor to the last row.
    if (names.isEmpty() || !keyValues.isValid())
        return false;
    last();
    return true;
}

// The names must match the leading ORDER BY columns in the same sequence. With an order of NAME,
// ID, both "name" and "NAME;ID" pass, while "ID" does not.
bool TFCustomDataSet::isOrderPrefix(const QStringList &names) const
{
    if (names.isEmpty() || names.size() > m_orderColumns.size())
        return false;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (m_columns[size_t(m_orderColumns[i])].column.name.compare(names[i].trimmed(), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Index of the last window record whose fields have the values, or -1.
int TFCustomDataSet::findInWindow(const QStringList &names, const QVariantList &values)
{
    for (int i = m_hi - 1; i >= m_lo; --i) {
        bool match = true;
        for (qsizetype k = 0; k < names.size() && match; ++k)
            match = valueIn(*fieldByName(names[k]), m_window[size_t(i)]) == values[k];
        if (match)
            return i;
    }
    return -1;
}

// A window of at most one record is first filled up to half in the
// reading direction, so that a row near the cursor is found without a query.
void TFCustomDataSet::prefetchForLocate()
{
    if (m_hi - m_lo > 1)
        return;
    // The cursor is remembered as an absolute position because reading may change m_base. With
    // m_base 200 and m_cur 3 the position is 203; should m_base become 150, the index becomes 53.
    const qint64 position = m_base + m_cur;
    // The condition does the reading and stops at the end of the data. With a window size of 1000
    // and one record held, i runs from 1 to 500, so at most 500 records are added.
    for (int i = m_hi - m_lo; i <= m_n / 2 && (m_descending ? extendBackward() : extendForward()); ++i) {
    }
    m_cur = int(position - m_base);
    emit windowChanged();
}

bool TFCustomDataSet::locateRow(const QString &keyFields, const QVariant &keyValues, LocateMode mode,
                                LocateOptionsExt options)
{
    checkBrowseMode();
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    const QVariantList values = valueList(keyValues, names.size());
    // A default-constructed QVariant is refused, but a typed null, or an invalid entry inside a
    // list, passes and becomes "is null" in prepareLocate.
    if (names.isEmpty() || !keyValues.isValid() || values.size() != names.size())
        return false;
    internalSetToRecord(current());
    // findInWindow tests plain equality only, so searches with options, and those relative to an
    // order or to the active row, must go to the database.
    if (mode == LocateMode::Plain && !options) {
        bool active = !isEmpty();
        for (qsizetype k = 0; k < names.size() && active; ++k)
            active = fieldByName(names[k])->value() == values[k];
        // The cursor is already on a match, so no scroll events are raised.
        if (active) {
            resync();
            return true;
        }
        prefetchForLocate();
        const int found = findInWindow(names, values);
        if (found >= 0) {
            if (beforeScroll)
                beforeScroll(*this);
            m_cur = found;
            resync();
            if (afterScroll)
                afterScroll(*this);
            return true;
        }
    }
    if (!prepareLocate(names, values, mode, options))
        return false;
    if (beforeScroll)
        beforeScroll(*this);
    m_qLocate->execute();
    const bool found = fillWindowAt(*m_qLocate);
    if (found)
        resync();
    else
        internalSetToRecord(current());
    // Raised also when no row was found, to pair with the beforeScroll above.
    if (afterScroll)
        afterScroll(*this);
    return found;
}

// Builds FQLocate: the select with the locate condition (and for next and
// prior the rows after or before the active one) and sets its parameters.
bool TFCustomDataSet::prepareLocate(const QStringList &names, const QVariantList &values, LocateMode mode,
                                    LocateOptionsExt options)
{
    const int d = dialect();
    QString condition;
    QStringList params;
    for (qsizetype k = 0; k < names.size(); ++k) {
        Field *field = fieldByName(names[k]);
        const QString name = QuoteName(names[k].trimmed().toUpper(), d);
        const QString joiner = k == 0 ? " " : " and ";
        // In SQL "= :P" is not true for a null P, hence the separate test. The empty entry keeps
        // params aligned with names.
        if (values[k].isNull()) {
            condition += joiner + name + " is null ";
            params << QString();
            continue;
        }
        // In a nearest search only the last field gets ">=". Fields A;B with values 1 and 5 give A
        // = 1 and B >= 5.
        QString op = mode == LocateMode::Nearest && k == names.size() - 1 ? " >= " : " = ";
        QString expression = name;
        if (isTextOrOrdinal(values[k])) {
            if (isText(values[k]) && options.testFlag(leCaseInsensitive))
                expression = m_options.testFlag(opUseCyrCollate) ? "UPPER(" + name + " COLLATE PXW_CYRL)"
                                                                 : "UPPER(" + name + ")";
            // With both options set, leContaining wins over lePartialKey.
            if (options.testFlag(leContaining))
                op = " containing ";
            else if (options.testFlag(lePartialKey))
                op = " starting with ";
        }
        const QString param = QuoteName(locatePrefix + field->fieldName(), d);
        condition += joiner + expression + op + ":" + param + " ";
        // The text carries the quoted name, while params keeps the normalized one used below to
        // address the parameter.
        params << NormalizeName(param, d);
    }
    QString text = AddWhere(condition, m_liveSelect, d);
    if (mode == LocateMode::Next || mode == LocateMode::Prior) {
        // Without an active row there is nothing to search after or before.
        if (isEmpty())
            return false;
        QList<KeyParam> keys;
        for (qsizetype i = 0; i < m_orderKeys.size(); ++i) {
            const FBColumn &c = m_columns[size_t(m_orderColumns[i])].column;
            keys << KeyParam{m_orderKeys[i], QuoteName(c.name, d), c.nullable};
        }
        // Reversing the order makes the nearest earlier match come first. If rows 2 and 5 match
        // and row 7 is active, the reversed select delivers 5, where the original order would
        // deliver 2.
        if (mode == LocateMode::Prior)
            text = ReverseOrderBy(text, m_orderKeys, d);
        text = AddWhere(BuildKeyCondition(keys, mode == LocateMode::Next), text, d);
    }
    if (m_options.testFlag(opUseFirstStatement))
        text = AddFirstOne(text, d);
    m_qLocate->setSQL(text);
    fillParams(*m_qLocate, current());
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (params[k].isEmpty())
            continue;
        QVariant value = values[k];
        if (isText(value) && options.testFlag(leCaseInsensitive)) {
            // The value is upper-cased to match UPPER() in the condition, then cut to the
            // parameter's size. Where the length is divided, 40 with 4 bytes per character leaves
            // 10 characters. Cutting comes last because upper-casing can lengthen a text, and qMax
            // matters because left() with a negative count returns the whole string.
            const FBColumn info = m_qLocate->paramInfo(m_qLocate->paramIndex(params[k]));
            const int chars = (info.subType & 0xFF) == 4 ? info.length / m_database->bytesPerChar() : info.length;
            value = value.toString().toUpper().left(qMax(0, chars));
        }
        m_qLocate->setParam(params[k], value);
    }
    return true;
}

// Tries the window first and then a plain locate statement, whose row is read directly and not put
// into the window. Unlike locateRow it refuses any null as the whole key, typed or not.
QVariant TFCustomDataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    const QVariantList values = valueList(keyValues, names.size());
    if (!isActive() || names.isEmpty() || keyValues.isNull() || values.size() != names.size())
        return QVariant();
    const QStringList results = resultFields.split(';', Qt::SkipEmptyParts);
    // Shapes the result the same way for both sources, a window record or the fetched row: one
    // field gives its bare value, several give a list in the order named.
    const auto resultOf = [&](const std::function<QVariant(const QString &)> &valueOf) {
        QVariantList list;
        for (const QString &name : results)
            list << valueOf(name);
        return list.size() == 1 ? list.first() : QVariant(list);
    };
    internalSetToRecord(current());
    prefetchForLocate();
    const int found = findInWindow(names, values);
    if (found >= 0)
        return resultOf([&](const QString &name) { return valueIn(*fieldByName(name), m_window[size_t(found)]); });
    if (!prepareLocate(names, values, LocateMode::Plain, {}))
        return QVariant();
    m_qLocate->execute();
    if (!m_qLocate->fetch())
        return QVariant();
    // The values are taken before close(), while the statement still stands on its row.
    const QVariant result = resultOf([&](const QString &name) { return m_qLocate->value(name); });
    m_qLocate->close();
    return result;
}
