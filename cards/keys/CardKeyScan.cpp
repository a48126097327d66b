/*
 * Takes a reader's code through up to three steps. ScanKey formats the code and, if the key list
 * is in edit, writes into that row and stops; otherwise findOrAdd looks the number up in KEYS and
 * may append it. useCurrentKey then works on whichever key row is current, so a locate or a post
 * must have put the list on the right key first. Values written into an issue row are left
 * unposted.
 */
#include "CardKeyScan.h"

#include "CommonKeys.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "OperatorQuestions.h"

namespace {

constexpr int textSearching = 9190, textHidden = 9191, textRegister = 9192, textUnknown = 9193, textNotIssued = 9194;

bool isEditing(const TFTable *table)
{
    return table->isActive() && (table->state() == DataSetState::Edit || table->state() == DataSetState::Insert);
}

} // namespace

void TCardKeyScan::ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk)
{
    keyStr.clear();
    const std::optional<int> stored = StoredKeyNumber(key);
    if (!stored)
        return;
    keyStr = GetKeyText(*stored, keyType, -1);
    TFTable *keys = m_tables.keys;
    if (isEditing(keys)) {
        keys->fieldByName(QStringLiteral("K"))->setValue(*stored);
        keys->fieldByName(QStringLiteral("NAME"))->setValue(keyStr);
        return;
    }
    m_host.showStatus(FormatStr(textSearching, {keyStr}));
    // The destructor clears the status on every way out of findOrAdd, an exception included.
    struct ClearStatus
    {
        const Host &host;
        ~ClearStatus() { host.showStatus(QString()); }
    } clear{m_host};
    findOrAdd(*stored, keyType, keyStr, doAsk);
}

void TCardKeyScan::findOrAdd(int stored, int keyType, const QString &keyStr, bool doAsk)
{
    TFTable *keys = m_tables.keys;
    QVariant known;
    // Asks the database, not the list, because the list may be filtered; known stays invalid when
    // no row comes back.
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT FIRST 1 ID FROM KEYS WHERE K=? ORDER BY ID"), {stored},
              [&known](FBStatement &s) { known = s.asInt(0); });
    if (known.isValid()) {
        if (!keys->locate(QStringLiteral("ID"), known)) {
            // The key exists but the list's filter hides it: never add it twice.
            if (doAsk)
                TellOperator(FormatStr(textHidden, {keyStr}));
            return;
        }
        useCurrentKey(doAsk);
        return;
    }
    if (!m_host.mayCreateKeys() || !SameFilter(keys, QString())) {
        if (doAsk)
            TellOperator(FormatStr(textUnknown, {keyStr}));
        return;
    }
    // With doAsk off the key is registered without a question.
    if (doAsk && !AskOperator(FormatStr(textRegister, {keyStr})))
        return;
    keys->append();
    keys->fieldByName(QStringLiteral("K"))->setValue(stored);
    keys->fieldByName(QStringLiteral("NAME"))->setValue(keyStr);
    keys->fieldByName(QStringLiteral("KTYPE"))->setValue(keyType);
    keys->post(); // a failure goes to the key list's post-error handler
    // Browse state and a matching K show that the post went through and that the new key is
    // current, so its ID can go into the issue.
    if (keys->state() == DataSetState::Browse && keys->fieldByName(QStringLiteral("K"))->asInteger() == stored &&
        isEditing(m_tables.cardKeys))
        useCurrentKey(doAsk);
}

void TCardKeyScan::useCurrentKey(bool doAsk)
{
    TFTable *keys = m_tables.keys;
    TFTable *issues = m_tables.cardKeys;
    const int keyId = keys->fieldByName(QStringLiteral("ID"))->asInteger();
    if (isEditing(issues)) {
        issues->fieldByName(QStringLiteral("PKEY"))->setValue(keyId);
        for (const auto &[issueColumn, keyColumn] :
             {std::pair{"LKEY", "K"}, {"LKEYNAME", "NAME"}, {"LKEYTYPE", "KTYPE"}})
            if (Field *field = issues->findField(QString::fromLatin1(issueColumn));
                field && !field->isCalculated() && !field->isReadOnly())
                field->setValue(keys->fieldByName(QString::fromLatin1(keyColumn))->value());
        return;
    }
    // An owner being edited has to stay current, so the search below, which moves both tables, is
    // skipped.
    if (isEditing(m_tables.cards))
        return;
    QVariant owner;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT PCARD FROM CKEYS WHERE PKEY=?"), {keyId},
              [&owner](FBStatement &s) { owner = s.value(0); });
    if (owner.isValid() && !owner.isNull()) {
        // Owner first: the issue list holds the current owner's issues, so the key's row can be
        // found there only afterwards.
        LocateRecord(m_tables.cards, QStringLiteral("ID"), owner);
        LocateRecord(issues, QStringLiteral("PKEY"), keyId);
        return;
    }
    if (!m_host.isKeyPickerOpen() && doAsk)
        TellOperator(FormatStr(textNotIssued, {keys->fieldByName(QStringLiteral("NAME"))->asString()}));
}
