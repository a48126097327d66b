/*
 * Converts texts for a library's host and formats person names; ToPAnsi parks each converted text
 * in a ten-place pool so that the returned pointer outlives the call.
 */
#include "CommDLL.h"

#include "Win1251.h"

#include <QByteArray>

#include <deque>

namespace {

constexpr std::size_t poolSize = 10;

// The last conversions, oldest first; only the host's thread converts.
std::deque<QByteArray> &pool()
{
    static std::deque<QByteArray> texts;
    return texts;
}

} // namespace

const char *ToPAnsi(const QString &text)
{
    std::deque<QByteArray> &texts = pool();
    // Dropping the oldest text frees its bytes: the eleventh conversion ends the pointer from the
    // first.
    if (texts.size() >= poolSize)
        texts.pop_front();
    texts.push_back(toWin1251(text));
    return texts.back().constData();
}

QString FormatPersonName(const QString &lName1, const QString &lName2, const QString &lName3, bool full)
{
    QString name = lName1;
    for (const QString &part : {lName2, lName3}) {
        if (part.isEmpty())
            continue;
        name += QLatin1Char(' ') + (full ? part : part.left(1) + QLatin1Char('.'));
    }
    return name;
}
