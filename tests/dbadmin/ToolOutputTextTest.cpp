// The backup's and the restore's lines as the information list shows them.
#include "ToolOutputText.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolOutputText, TheToolsLinesAreToldInRussian)
{
    const struct
    {
        const char *line, *shown;
    } cases[] = {
        {"gbak:readied database /srv/site.fdb for backup", "База данных /srv/site.fdb готова к архивированию"},
        {"gbak:writing table EVENTS", "Запись в архив: таблица EVENTS"},
        {"gbak:writing domains", "Запись в архив: домены"},
        {"gbak:writing stored procedures", "Запись в архив: хранимые процедуры"},
        // The lists of a Firebird 3 backup that name no single object.
        {"gbak:writing referential constraints", "Запись в архив: ссылочные ограничения"},
        {"gbak:writing check constraints", "Запись в архив: ограничения CHECK"},
        {"gbak:writing names mapping", "Запись в архив: сопоставления имён"},
        {"gbak:writing security classes", "Запись в архив: классы безопасности"},
        {"gbak:writing shadow files", "Запись в архив: теневые файлы"},
        {"gbak:writing filters", "Запись в архив: фильтры"},
        {"gbak:writing types", "Запись в архив: типы"},
        {"gbak:writing character sets", "Запись в архив: наборы символов"},
        {"gbak:    restoring security class SQL$1", "Восстановление: класс безопасности SQL$1"},
        {"gbak:    1234 records written", "записано строк: 1234"},
        {"gbak:closing file, committing, and finishing. 524288 bytes written",
         "Архив закрыт, архивирование завершено: 524288 байт"},
        {"gbak:restoring index RDB$PRIMARY1", "Восстановление: индекс RDB$PRIMARY1"},
        {"gbak:finishing, closing, and going home", "Восстановление завершено"},
        {"gbak:Exiting before completion due to errors", "Работа прервана из-за ошибок"},
        // Failures in our words, as the error box says them.
        {"gbak: ERROR:free disk space exhausted",
         "Ошибка: На диске не хватает места. Освободите место на диске (или укажите файл на другом диске) и повторите "
         "операцию."},
        {"gbak:free disk space exhausted",
         "Ошибка: На диске не хватает места. Освободите место на диске (или укажите файл на другом диске) и повторите "
         "операцию."},
        {"gbak: ERROR:something new", "Ошибка: something new"},
        // What we do not know, and lines of other tools, stay as they are.
        {"gbak:some line of a newer engine", "gbak:some line of a newer engine"},
        {"Validation finished: 0 errors", "Validation finished: 0 errors"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolOutputText(QString::fromUtf8(c.line)), QString::fromUtf8(c.shown)) << c.line;
}

} // namespace
