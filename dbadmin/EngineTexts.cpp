/*
 * Turns a failure text of the engine into advice for the operator by trying a table of patterns
 * from top to bottom. The first hit decides, so the order of the rows is part of the result, and a
 * text that fits no row gives an empty string.
 */
#include "EngineTexts.h"

#include <QRegularExpression>

#include <array>

namespace {

struct TEngineText
{
    // Searched for anywhere in the text, so the alternatives carry no anchors; a short one placed
    // high can take texts meant for a lower row.
    const char *pattern; // over the engine's text, ignoring case
    const char *words;
};

// The first row that matches wins: a missing file that the engine reports
// with the reason "Permission denied" is a matter of access.
constexpr std::array<TEngineText, 7> engineTexts = {{
    {"free disk space exhausted|no space left on device|disk full|insufficient disk space",
     "На диске не хватает места. Освободите место на диске (или укажите файл на другом диске) и повторите операцию."},
    {"permission denied|no permission|access denied|read-only file system",
     "Нет доступа к файлу или папке: у сервера базы данных нет прав на запись или чтение. Укажите другую папку "
     "или дайте серверу права на эту."},
    {"user name and password are not defined|login failed|authentication failed",
     "Сервер базы данных не принял имя пользователя и пароль."},
    {"already exists",
     "Такой файл уже есть. Укажите другое имя файла или удалите имеющийся."},
    {"expected .*(attribute|record|encountered)|unexpected end of file|wrong length record|(do not|don.t) recognize|"
     "bad attribute|invalid (backup|format)|backup file .*corrupt|not a valid backup|unexpected i/o error while reading|"
     "decompress",
     "Архив поврежден или неполон: восстановить из него базу данных нельзя. Укажите другой архив."},
    {"lock time-out|lock conflict|deadlock|in use|shutdown|is locked",
     "База данных занята: с ней работают другие программы или она закрыта для работы. Закройте программы "
     "комплекса и повторите операцию."},
    {"no such file or directory|cannot open backup file",
     "Файл не найден. Проверьте путь к файлу."},
}};

} // namespace

QString TranslateEngineText(const QString &engineText)
{
    for (const TEngineText &row : engineTexts) {
        const QRegularExpression pattern(QString::fromLatin1(row.pattern), QRegularExpression::CaseInsensitiveOption);
        // For "cannot open backup file: Permission denied" the second row answers with the advice
        // on access, although the last row would match too; with that row moved to the top, the
        // operator would be told that the file is missing.
        if (pattern.match(engineText).hasMatch())
            return QString::fromUtf8(row.words);
    }
    return {};
}
