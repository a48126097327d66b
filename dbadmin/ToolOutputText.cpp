#include "ToolOutputText.h"

#include "EngineTexts.h"

#include <QRegularExpression>

#include <array>

namespace {

// The kinds of objects the tools name, in the words of the list.
constexpr std::array<std::pair<const char *, const char *>, 18> objectWords = {{
    {"table", "таблица"},
    {"tables", "таблицы"},
    {"index", "индекс"},
    {"indices", "индексы"},
    {"domain", "домен"},
    {"domains", "домены"},
    {"trigger", "триггер"},
    {"triggers", "триггеры"},
    {"generator", "генератор"},
    {"id generators", "генераторы"},
    {"stored procedure", "хранимая процедура"},
    {"stored procedures", "хранимые процедуры"},
    {"exception", "исключение"},
    {"exceptions", "исключения"},
    {"privilege", "привилегия"},
    {"privileges", "привилегии"},
    {"function", "функция"},
    {"functions", "функции"},
}};

// A kind of object and what follows it ("table EVENTS"), the kind in our words.
QString objectPhrase(const QString &english)
{
    for (const auto &[word, russian] : objectWords) {
        const QString kind = QLatin1String(word);
        if (english.compare(kind, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(russian);
        if (english.startsWith(kind + QLatin1Char(' '), Qt::CaseInsensitive))
            return QString::fromUtf8(russian) + english.mid(kind.size());
    }
    return english;
}

// A line of the tool as a pattern (after "gbak:"), our words with %1, %2 for
// its captures.
struct TToolLine
{
    const char *pattern;
    const char *words;
    int objectCapture = 0; // the capture that starts with a kind of object, 0: none
};

const TToolLine toolLines[] = {
    {"readied database (.+) for backup", "База данных %1 готова к архивированию"},
    {"creating file (.+)", "Создаётся файл %1"},
    {"starting transaction", "Начата транзакция"},
    {"database (.+) has a page size of (\\d+) bytes\\.?", "Размер страницы базы данных %1: %2 байт"},
    {"writing (.+)", "Запись в архив: %1", 1},
    {"(\\d+) records written", "записано строк: %1"},
    {"closing file, committing, and finishing\\.?\\s*(\\d+) bytes written", "Архив закрыт, архивирование завершено: %1 байт"},
    {"closing file, committing, and finishing\\.?", "Архив закрыт, архивирование завершено"},
    {"opened file (.+)", "Открыт файл %1"},
    {"transportable backup -- data in XDR format", "Переносимый архив (данные в формате XDR)"},
    {"backup file is compressed", "Архив сжат"},
    {"created database (.+), page_size (\\d+) bytes", "Создана база данных %1, размер страницы %2 байт"},
    {"restoring (.+)", "Восстановление: %1", 1},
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
    static const QRegularExpression tool(QStringLiteral("^\\s*gbak:\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch said = tool.match(line);
    if (!said.hasMatch())
        return line;
    const QString text = said.captured(1);
    // An error line: our words for the failure when we know it.
    static const QRegularExpression error(QStringLiteral("^ERROR:\\s*(.*)$"));
    if (const QRegularExpressionMatch failure = error.match(text); failure.hasMatch()) {
        const QString words = TranslateEngineText(failure.captured(1));
        return QStringLiteral("Ошибка: %1").arg(words.isEmpty() ? failure.captured(1) : words);
    }
    for (const TToolLine &known : toolLines) {
        const QRegularExpression pattern(QStringLiteral("^%1$").arg(QString::fromLatin1(known.pattern)),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        QString words = QString::fromUtf8(known.words);
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            words = words.arg(i == known.objectCapture ? objectPhrase(match.captured(i)) : match.captured(i));
        return words;
    }
    // An engine's text that names a failure without "ERROR:" (the disk is full).
    if (const QString words = TranslateEngineText(text); !words.isEmpty())
        return QStringLiteral("Ошибка: %1").arg(words);
    return line;
}
