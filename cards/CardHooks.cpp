#include "CardHooks.h"

#include "CommonErrors.h"
#include "CommonKeys.h"
#include "CommonTexts.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "ExceptionInfo.h"
#include "OperatorQuestions.h"
#include "TableHandlers.h"

namespace {

using Action = DataSet::PostErrorAction;

// Runs the hook, then what the table had before.
void chain(DataSet::Event &event, DataSet::Event hook)
{
    event = [hook = std::move(hook), previous = event](DataSet &d) {
        hook(d);
        if (previous)
            previous(d);
    };
}

void chainAfter(DataSet::Event &event, DataSet::Event hook)
{
    event = [hook = std::move(hook), previous = event](DataSet &d) {
        if (previous)
            previous(d);
        hook(d);
    };
}

// The references of an issue that another program may delete meanwhile, by
// the name of their foreign key, in the order that decides.
struct Reference
{
    const char *constraint;
    const char *column;
};
constexpr Reference issueReferences[] = {
    {"INTEG_94", "PCARD"}, {"INTEG_95", "CARDTYPE"}, {"INTEG_96", "PALEVEL"}, {"INTEG_97", "PGLEVEL"},
    {"INTEG_98", "PMAKET"},
};

Action cardKeysPostError(DataSet &issues, const std::exception &error)
{
    const TExceptionInfo info = SaveExceptionInfo(error);
    if (IsKeyViolation(info)) {
        TellOperator(FormatStr(9183, {issues.fieldByName(QStringLiteral("LKEYNAME"))->asString()}));
        return Action::Abort; // the row stays in edit
    }
    if (!IsForeignKeyViolation(info))
        return Action::Fail;
    for (const Reference &reference : issueReferences) {
        if (!info.message.contains('"' + QString::fromLatin1(reference.constraint) + '"'))
            continue;
        // A key is never issued without its owner: the issue waits until
        // the operator chooses an owner that exists.
        if (qstrcmp(reference.column, "PCARD") == 0) {
            TellOperator(QStringLiteral("Владелец карты удалён. Выберите владельца ещё раз."));
            return Action::Abort;
        }
        // 0 is "none" (the ID-0 rows): an issue with a null reference would
        // drop out of the issue views, which join every reference.
        issues.fieldByName(QString::fromLatin1(reference.column))->setValue(0);
        return Action::Retry;
    }
    return Action::Fail;
}

} // namespace

QString StoredKeyText(int k, int keyType)
{
    return GetKeyText(qint64(quint32(k) ^ 0x80000000u), keyType, -1);
}

void InstallCardHooks(TDMTables &t)
{
    TFTable *systems = t.TableSystems;
    chainAfter(t.TableKeys->afterInsert, [systems](DataSet &keys) {
        keys.fieldByName(QStringLiteral("KTYPE"))->setValue(systems->fieldByName(QStringLiteral("PAR5"))->value());
    });
    chain(t.TableKeys->beforePost, [](DataSet &keys) {
        Field *name = keys.fieldByName(QStringLiteral("NAME"));
        const Field *k = keys.fieldByName(QStringLiteral("K"));
        if (name->asString().isEmpty() && !k->isNull())
            name->setValue(StoredKeyText(k->asInteger(), keys.fieldByName(QStringLiteral("KTYPE"))->asInteger()));
    });
    t.TableKeys->onPostError = KeysPostError;
    t.TableCardKeys->onPostError = cardKeysPostError;
    // The issued keys show their owner's number and names: an owner saved
    // shows so in them at once, not at the next refresh.
    TFTable *issues = t.TableCardKeys;
    chainAfter(t.TableCards->afterPost, [issues](DataSet &) {
        if (issues->isActive())
            RefreshDataSet(issues);
    });
    TFTable *fields = t.TableFields;
    chain(fields->beforePost, [fields](DataSet &d) {
        if (IsInserting(&d))
            d.fieldByName(QStringLiteral("N"))->setValue(GetGenID(fields, QStringLiteral("N")));
    });
    TFTable *values = t.TableVFields;
    chain(values->beforePost, [values](DataSet &d) {
        if (IsInserting(&d))
            d.fieldByName(QStringLiteral("ID"))->setValue(GetGenID(values, QStringLiteral("ID")));
    });
}
