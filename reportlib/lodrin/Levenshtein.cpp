/*
 * Computes edit distances over item positions, leaving the comparison of items to callbacks. A
 * table of costs between the beginnings of both sequences is filled first, then walked back from
 * its last cell to spell the steps. MarkMovedItems reworks that finished prescription, so it must
 * run after the table walk.
 */
#include "Levenshtein.h"

namespace LevenshteinDetail {

EditDistance Levenshtein(int n, int m, const std::function<bool(int, int)> &same)
{
    if (n == 0)
        return EditDistance{m, QString()};
    if (m == 0)
        return EditDistance{n, QString()};
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    std::vector<std::vector<char>> letter(size_t(n + 1), std::vector<char>(size_t(m + 1)));
    for (int i = 0; i <= n; ++i) {
        // Reaching an empty destination takes i deletions, and below an empty source takes j
        // insertions. These borders lead the walk back to the corner, whose own letter is never
        // read.
        d[i][0] = i;
        letter[i][0] = 'D';
    }
    for (int j = 0; j <= m; ++j) {
        d[0][j] = j;
        letter[0][j] = 'I';
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const int cost = same(i - 1, j - 1) ? 0 : 1;
            const int diagonal = d[i - 1][j - 1] + cost;
            // Neighbours are compared before their own step of 1 is added. With 1 on the left, 1
            // above and 2 on the diagonal, the deletion is taken and the cell is still 2.
            if (d[i][j - 1] < d[i - 1][j] && d[i][j - 1] < diagonal) {
                d[i][j] = d[i][j - 1] + 1;
                letter[i][j] = 'I';
            } else if (d[i - 1][j] < diagonal) {
                d[i][j] = d[i - 1][j] + 1;
                letter[i][j] = 'D';
            } else {
                d[i][j] = diagonal;
                letter[i][j] = cost ? 'R' : 'M';
            }
        }
    EditDistance result{d[n][m], QString()};
    // Steps are found last to first, hence the prepend. Source "ab" and destination "b" give "DM"
    // with distance 1.
    for (int i = n, j = m; i > 0 || j > 0;) {
        const char step = letter[i][j];
        result.prescription.prepend(QLatin1Char(step));
        if (step != 'I')
            --i;
        if (step != 'D')
            --j;
    }
    return result;
}

namespace {

// The item a prescription's letter at position x (from 0) stands on: in the
// destination every letter before it but "D" moves on by one, in the source
// every letter but "I".
int itemAt(const QString &prescription, int x, QChar skipped)
{
    int count = 0;
    for (int k = 0; k < x; ++k)
        if (prescription.at(k) != skipped)
            ++count;
    return count;
}

} // namespace

void MarkMovedItems(EditDistance &result, const std::function<bool(int, int)> &sameItems)
{
    QString &p = result.prescription;
    const int n = int(p.size());
    const auto destItem = [&](int x) { return itemAt(p, x, QLatin1Char('D')); };
    const auto sourceItem = [&](int x) { return itemAt(p, x, QLatin1Char('I')); };
    // Positions counted from 1 as the letters are read from the end.
    for (int pos = n; pos >= 1; --pos) {
        const QChar step = p.at(pos - 1);
        if (step == QLatin1Char('R')) {
            // The table counted the replacement as 1; a path counts it as 2.
            ++result.distance;
            continue;
        }
        if (step != QLatin1Char('I'))
            continue;
        const int inserted = destItem(pos - 1);
        for (int q = pos + 1; q <= n; ++q) {
            if (p.at(q - 1) != QLatin1Char('D'))
                continue;
            if (sameItems(inserted, sourceItem(q - 1))) {
                // Source "ab" and destination "ba" give "IMD" with distance 2; the inserted and
                // deleted "b" pair up, leaving "IMN" and 1. An "N" cannot pair again, yet still
                // counts as a source item.
                p[q - 1] = QLatin1Char('N');
                --result.distance;
                break;
            }
            const int mirrored = n - q;
            if (mirrored > 0 && p.at(mirrored - 1) == QLatin1Char('D') && sameItems(inserted, sourceItem(mirrored - 1))) {
                p[mirrored - 1] = QLatin1Char('N');
                --result.distance;
                break;
            }
        }
    }
}

} // namespace LevenshteinDetail
