/*
 * Writes string lists as comma text, reads them back and looks up name=value items. ToCommaText
 * quotes what FromCommaText would otherwise split or misread, so the two must change together. The
 * reader works in one pass over a shared index and reports no errors.
 */
#include "CommaText.h"

namespace {

// An empty item needs no quotes: nothing stands between its commas.
bool needsQuotes(const QString &item)
{
    for (QChar c : item)
        if (c == ',' || c == '"' || c.unicode() <= ' ')
            return true;
    return false;
}

} // namespace

QString ToCommaText(const QStringList &items)
{
    // A sole empty item would be no text at all, which reads back as no items.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    // The items a b, c"d and an empty one give "a b","c""d", with the closing comma standing for
    // the empty item.
    for (const QString &item : items)
        parts << (needsQuotes(item) ? '"' + QString(item).replace('"', QStringLiteral("\"\"")) + '"' : item);
    return parts.join(',');
}

QStringList FromCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    // Each pass starts on a character that is no blank and takes one item with the comma after it,
    // so a,,b gives an empty middle item. A quote left open runs to the end of the text.
    while (i < n) {
        QString item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && text[i].unicode() > ' ')
                item += text[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            skipBlanks();
            // The loop ends here, so the empty item after a closing comma must be added now: a,
            // gives two items.
            if (i == n)
                items << QString();
        }
    }
    return items;
}

QString CommaTextValue(const QStringList &items, const QString &name)
{
    // The equals sign in the prefix keeps User from matching UserName=x.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &item : items)
        if (item.startsWith(prefix))
            return item.mid(prefix.size());
    return {};
}
