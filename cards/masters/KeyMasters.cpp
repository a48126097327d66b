/*
 * Leads the operator through a bulk run: refuse a missing value, describe the run, select the
 * keys, confirm their number, then walk them. The question texts are put together from the same
 * TKeyMasterParams that feed the run. During the walk the global BusyWait flag links the Esc key
 * to the loop: stopRequested sees it cleared, asks, and sets it again if the operator goes on.
 * Every refusal before the walk returns false with no key changed.
 */
#include "KeyMasters.h"

#include "AppState.h"
#include "CommonConvert.h"
#include "Dialogs.h"
#include "OperatorQuestions.h"
#include "ProgramState.h"
#include "WaitCursor.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {

const QString crlf = QStringLiteral("\r\n");

QString missingText(const TBulkKeyRule &rule)
{
    switch (rule.kind) {
    case TBulkKeyRule::Prolong:
        return QStringLiteral("Не указан срок продления!");
    case TBulkKeyRule::TakeBack:
        return QStringLiteral("Не указан срок просрочки!");
    // Process has no single text: which value is missing depends on the setting, so it leaves this
    // switch for the next one.
    case TBulkKeyRule::Process:
        break;
    }
    switch (rule.setting) {
    case TKeySetting::AccessLevel:
        return QStringLiteral("Не указан уровень доступа!");
    case TKeySetting::GuardLevel:
        return QStringLiteral("Не указан уровень ОПС!");
    case TKeySetting::AntiPassback:
        return QStringLiteral("Не указан контроль повторного входа!");
    case TKeySetting::Layout:
        return QStringLiteral("Не указан макет!");
    }
    return QString();
}

QString masterQuestion(const TKeyMasterParams &p)
{
    const TBulkKeyRule &rule = p.rule;
    switch (rule.kind) {
    case TBulkKeyRule::Prolong: {
        if (rule.prolongTo.isValid())
            return QStringLiteral("Продлить карты/пропуска по %1 ?").arg(p.valueText);
        // The stem and the three endings give the Russian plural: 1 день, 2 дня, 5 дней. The words
        // for years share no stem, so it is empty there and the endings are whole words.
        const QString unit =
            rule.unit == TProlongUnit::Day ? GetNumberStrEx(rule.count, QStringLiteral("д"), QStringLiteral("ень"),
                                                            QStringLiteral("ня"), QStringLiteral("ней"))
            : rule.unit == TProlongUnit::Month ? GetNumberStrEx(rule.count, QStringLiteral("месяц"), QString(),
                                                                QStringLiteral("а"), QStringLiteral("ев"))
                                               : GetNumberStrEx(rule.count, QString(), QStringLiteral("год"),
                                                                QStringLiteral("года"), QStringLiteral("лет"));
        return QStringLiteral("Продлить карты/пропуска на %1 %2 ?").arg(rule.count).arg(unit);
    }
    case TBulkKeyRule::TakeBack:
        return rule.takeBack == TTakeBackKind::Any ? QStringLiteral("Вернуть любые карты")
               : rule.takeBack == TTakeBackKind::NotReturned
                   ? QStringLiteral("Вернуть не сданные карты")
                   : QStringLiteral("Вернуть просроченные карты к %1 ?").arg(p.valueText);
    case TBulkKeyRule::Process:
        break;
    }
    switch (rule.setting) {
    case TKeySetting::AccessLevel:
        return QStringLiteral("Установить уровень доступа: %1 ?").arg(p.valueText);
    case TKeySetting::GuardLevel:
        return QStringLiteral("Установить уровень ОПС: %1 ?").arg(p.valueText);
    case TKeySetting::AntiPassback:
        // Any value other than "T" is worded as switching the control off.
        return rule.value.toString() == QLatin1String("T") ? QStringLiteral("Включить контроль повторного входа ?")
                                                           : QStringLiteral("Выключить контроль повторного входа ?");
    case TKeySetting::Layout:
        return QStringLiteral("Задать макет: %1 ?").arg(p.valueText);
    }
    return QString();
}

// Walking the keys: the status shows the key, Esc clears the long-operation
// flag and the operator is asked whether to stop.
bool stopRequested(const TKeyMasterHost &host, const QString &status)
{
    if (host.showStatus)
        host.showStatus(status);
    // The loop over the keys blocks the event loop, so without this call neither the status text
    // nor an Esc key press would be handled until the run ended.
    QCoreApplication::processEvents();
    // A closing program stops the run without putting the question.
    if (IsTerminating())
        return true;
    if (BusyWait)
        return false;
    if (AskStopOperation())
        return true;
    // The operator chose to go on. If the flag stayed cleared, the question would come back at
    // every following key.
    BusyWait = true;
    return false;
}

} // namespace

QString KeyMasterQuestion(const TKeyMasterParams &p)
{
    QString text = masterQuestion(p) + crlf + crlf + QStringLiteral("Обрабатывать:");
    if (!p.checkedTypeNames.isEmpty())
        text += crlf +
                QStringLiteral(" - с %1: ")
                    .arg(GetNumberStrEx(int(p.checkedTypeNames.size()), QStringLiteral("тип"), QStringLiteral("ом"),
                                        QStringLiteral("ами"), QStringLiteral("ами"), 2)) +
                p.checkedTypeNames.join(QStringLiteral(", "));
    const TBulkKeySelection &s = p.selection;
    // Both period lines share the same two bounds, so with start and end checked the dates appear
    // twice. With only a lower bound the line has the "с" part alone.
    const auto period = [&](const char *caption) {
        QString line = crlf + QString::fromUtf8(caption);
        if (!p.lowerText.isEmpty())
            line += QStringLiteral("с ") + p.lowerText + ' ';
        if (!p.upperText.isEmpty())
            line += QStringLiteral("по ") + p.upperText;
        return line;
    };
    // The shown texts decide here, while Select looks at the dates in the selection, so the caller
    // must fill both alike or the question will not describe the run.
    if ((s.byStart || s.byEnd) && (!p.lowerText.isEmpty() || !p.upperText.isEmpty())) {
        if (s.byStart)
            text += period(" - начало в периоде: ");
        if (s.byEnd)
            text += period(" - окончание в периоде: ");
    }
    if (!p.maketName.isEmpty())
        text += crlf + QStringLiteral(" - с макетом: ") + p.maketName;
    text += crlf + (p.mainFilter ? QStringLiteral(" - с учетом основного фильтра")
                                 : QStringLiteral(" - без учета основного фильтра"));
    return text;
}

QString KeyMasterCountText(const TBulkKeyRule &rule, int count)
{
    const QString done = rule.kind == TBulkKeyRule::Prolong    ? QStringLiteral("продлен")
                         : rule.kind == TBulkKeyRule::TakeBack ? QStringLiteral("возвращен")
                                                               : QStringLiteral("обработан");
    // The three words agree with the count: "1 карта будет продлена.", "3 карты будут продлены.",
    // "5 карт будет продлено.".
    return QStringLiteral("%1 %2 %3 %4.")
        .arg(count)
        .arg(GetNumberStrEx(count, QStringLiteral("карт"), QStringLiteral("а"), QStringLiteral("ы"), QString()),
             GetNumberStrEx(count, QStringLiteral("буд"), QStringLiteral("ет"), QStringLiteral("ут"),
                            QStringLiteral("ет")),
             GetNumberStrEx(count, done, QStringLiteral("а"), QStringLiteral("ы"), QStringLiteral("о")));
}

bool RunKeyMaster(const TKeyMasterHost &host, const TKeyMasterParams &params)
{
    if (params.valueMissing) {
        TellOperator(missingText(params.rule));
        return false;
    }
    if (!AskOperator(KeyMasterQuestion(params)))
        return false;
    TBulkKeyRun run(host.dm, host.commands, host.cardKeys);
    BeginWait();
    QList<TBulkKeyRun::Row> rows;
    // EndWait has to be called on both ways out, or a database error would leave the wait cursor
    // on.
    try {
        rows = run.Select(params.selection, params.rule);
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
    // The wait cursor is already off for this question. A selection of 0 keys is asked about too,
    // and going on with it runs an empty walk.
    if (!AskOperator(KeyMasterCountText(params.rule, int(rows.size())) + crlf + crlf + QStringLiteral("Продолжить ?")))
        return false;
    BeginWait();
    // Must be set before the walk: stopRequested takes a cleared flag as a press of Esc and would
    // ask at the first key.
    BusyWait = true;
    // A guard, because the walk can end by completion, by a stop or by an exception, and the flag,
    // the cursor and the status line must be restored each time.
    const auto end = qScopeGuard([&host] {
        BusyWait = false;
        EndWait();
        if (host.showStatus)
            host.showStatus(QString());
    });
    // After a stop there is no closing message, and the keys done before it stay changed.
    if (!run.Run(rows, params.rule, params.comment,
                 [&host](const QString &status) { return stopRequested(host, status); }))
        return false;
    const QString completed =
        params.rule.kind == TBulkKeyRule::Prolong ? QStringLiteral("Продление карт/пропусков завершено.")
        : params.rule.kind == TBulkKeyRule::TakeBack ? QStringLiteral("Возврат карт/пропусков завершено.")
                                                     : QStringLiteral("Обработка карт/пропусков завершена.");
    TellOperator(completed);
    return true;
}
