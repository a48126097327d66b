/*
 * Turns one line of gbak output into Russian wording for display. A line without the "gbak:"
 * prefix comes back untouched. Otherwise the text after the prefix is tried as an error line, then
 * against a table of known patterns, then as an engine message, and the first that fits decides
 * the result. A second table supplies the words for kinds of objects inside the generic patterns.
 * What nothing recognises is returned as the tool wrote it, so an unfamiliar message still reaches
 * the list.
 */
#include "ToolOutputText.h"

#include "EngineTexts.h"

#include <QRegularExpression>


namespace {

// The kinds of objects the tools name, in the words of the list.
// Longer names first: "stored procedures" before "stored procedure".
constexpr std::pair<const char *, const char *> objectWords[] = {
    {"tables", "таблицы"},
    {"table", "таблица"},
    {"indices", "индексы"},
    {"index", "индекс"},
    {"columns", "поля"},
    {"column", "поле"},
    {"domains", "домены"},
    {"domain", "домен"},
    {"constraints", "ограничения"},
    {"constraint", "ограничение"},
    {"referential constraints", "ссылочные ограничения"},
    {"check constraints", "ограничения CHECK"},
    {"names mapping", "сопоставления имён"},
    {"security classes", "классы безопасности"},
    {"security class", "класс безопасности"},
    {"shadow files", "теневые файлы"},
    {"filters", "фильтры"},
    {"filter", "фильтр"},
    {"types", "типы"},
    {"views", "представления"},
    {"view", "представление"},
    {"triggers", "триггеры"},
    {"trigger", "триггер"},
    {"id generators", "генераторы"},
    {"generators", "генераторы"},
    {"generator", "генератор"},
    {"stored procedures", "хранимые процедуры"},
    {"stored procedure", "хранимая процедура"},
    {"exceptions", "исключения"},
    {"exception", "исключение"},
    {"privileges", "привилегии"},
    {"privilege", "привилегия"},
    {"functions", "функции"},
    {"function", "функция"},
    {"parameter", "параметр"},
    {"Character Sets", "наборы символов"},
    {"Collations", "порядки сортировки"},
    {"SQL roles", "роли"},
    {"packages", "пакеты"},
};

// A kind of object and what follows it ("table EVENTS"), the kind in our words.
QString objectPhrase(const QString &english)
{
    for (const auto &[word, russian] : objectWords) {
        const QString kind = QLatin1String(word);
        // The kind alone, as in "indices"; case is ignored because the table mixes "tables" with
        // "Character Sets".
        if (english.compare(kind, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(russian);
        // The space after the kind keeps "tables" from being taken for "table" plus "s". mid()
        // starts at that space, so "table EVENTS" becomes "таблица EVENTS" with the object's name
        // unchanged.
        if (english.startsWith(kind + QLatin1Char(' '), Qt::CaseInsensitive))
            return QString::fromUtf8(russian) + english.mid(kind.size());
    }
    // An unlisted kind stays in English inside the translated sentence.
    return english;
}

// A line of the tool as a pattern (after "gbak:"), our words with %1, %2 for
// its captures.
struct TToolLine
{
    // A regular expression that has to cover the whole text; ToolOutputText adds the anchors and
    // ignores case.
    const char *pattern;
    // UTF-8, with one marker for each capture of the pattern: a marker without a capture would
    // stay visible in the list.
    const char *words;
    int objectCapture = 0; // the capture that starts with a kind of object, 0: none
};

// The first matching entry wins, so the special forms must stand before the catch-alls "writing
// (.+)" and "restoring (.+)". Placed after them, "writing privilege for user X" would be caught by
// the general entry and come out half translated, as "привилегия for user X".
const TToolLine toolLines[] = {
    {"readied database (.+) for backup", "База данных %1 готова к архивированию"},
    {"creating file (.+)", "Создаётся файл %1"},
    {"starting transaction", "Начата транзакция"},
    {"database (.+) has a page size of (\\d+) bytes\\.?", "Размер страницы базы данных %1: %2 байт"},
    {"writing data for table (.+)", "Запись в архив: данные таблицы %1"},
    {"writing privilege for user (.+)", "Запись в архив: привилегия пользователя %1"},
    {"writing parameter (\\S+) for stored procedure(.*)", "Запись в архив: параметр %1 хранимой процедуры%2"},
    {"writing generator (\\S+) value", "Запись в архив: значение генератора %1"},
    {"writing trigger messages", "Запись в архив: сообщения триггеров"},
    {"writing table constraints", "Запись в архив: ограничения таблиц"},
    {"writing (.+)", "Запись в архив: %1", 1},
    {"(\\d+) records written", "записано строк: %1"},
    {"closing file, committing, and finishing\\.?\\s*(\\d+) bytes written", "Архив закрыт, архивирование завершено: %1 байт"},
    {"closing file, committing, and finishing\\.?", "Архив закрыт, архивирование завершено"},
    {"opened file (.+)", "Открыт файл %1"},
    {"transportable backup -- data in XDR format", "Переносимый архив (данные в формате XDR)"},
    {"backup file is compressed", "Архив сжат"},
    {"created database (.+), page_size (\\d+) bytes", "Создана база данных %1, размер страницы %2 байт"},
    {"restoring data for table (.+)", "Восстановление: данные таблицы %1"},
    {"restoring privilege for user (.+)", "Восстановление: привилегия пользователя %1"},
    {"restoring parameter (\\S+) for stored procedure(.*)", "Восстановление: параметр %1 хранимой процедуры%2"},
    {"restoring generator (\\S+) value: (.+)", "Восстановление: значение генератора %1: %2"},
    {"restoring (.+)", "Восстановление: %1", 1},
    {"table (\\S+) is a view", "таблица %1 — представление"},
    {"backup version is (\\d+)", "Версия формата архива: %1"},
    {"started transaction", "Начата транзакция"},
    {"creating indexes", "Построение индексов"},
    {"fixing views dbkey length", "Исправление длины ключей представлений"},
    {"updating ownership of packages, procedures and tables", "Обновление владельцев пакетов, процедур и таблиц"},
    {"adding missing privileges", "Добавление недостающих привилегий"},
    {"adjusting system generators", "Настройка системных генераторов"},
    {"(\\d+) records restored", "восстановлено строк: %1"},
    {"committing metadata", "Сохранение описания базы данных"},
    {"activating and creating deferred index (.+)", "Построение индекса %1"},
    {"finishing, closing, and going home", "Восстановление завершено"},
    {"adjusting the ONLINE and FORCED WRITES flags", "Установка признаков ONLINE и FORCED WRITES"},
    {"Exiting before completion due to errors", "Работа прервана из-за ошибок"},
};

} // namespace

QString ToolOutputText(const QString &line)
{
    // The lazy capture leaves the spaces at the end to the trailing \s*, so the anchored patterns
    // below see the bare text: "gbak:   writing index IX1  " gives "writing index IX1".
    static const QRegularExpression tool(QStringLiteral("^\\s*gbak:\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch said = tool.match(line);
    if (!said.hasMatch())
        return line;
    const QString text = said.captured(1);
    // An error line: our words for the failure when we know it.
    static const QRegularExpression error(QStringLiteral("^ERROR:\\s*(.*)$"));
    // Tested before the table, and it returns in either case: an error without a known translation
    // still gets the "Ошибка" prefix, followed by the tool's own text.
    if (const QRegularExpressionMatch failure = error.match(text); failure.hasMatch()) {
        const QString words = TranslateEngineText(failure.captured(1));
        return QStringLiteral("Ошибка: %1").arg(words.isEmpty() ? failure.captured(1) : words);
    }
    for (const TToolLine &known : toolLines) {
        // The anchors make an entry fit only the complete text, so a longer message that merely
        // contains a known phrase is not reduced to that phrase.
        const QRegularExpression pattern(QStringLiteral("^%1$").arg(QString::fromLatin1(known.pattern)),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        QString words = QString::fromUtf8(known.words);
        // Each arg() fills the lowest marker still left, so the captures must go in from 1
        // upwards. For "writing index IX1" capture 1 is "index IX1"; the entry's objectCapture is
        // 1, so objectPhrase makes it "индекс IX1" and the result is "Запись в архив: индекс IX1".
        // An optional tail that matched nothing still counts as a capture and replaces its marker
        // with an empty text.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            words = words.arg(i == known.objectCapture ? objectPhrase(match.captured(i)) : match.captured(i));
        return words;
    }
    // An engine's text that names a failure without "ERROR:" (the disk is full).
    if (const QString words = TranslateEngineText(text); !words.isEmpty())
        return QStringLiteral("Ошибка: %1").arg(words);
    // The whole line, with its prefix and spacing, rather than the trimmed text.
    return line;
}
