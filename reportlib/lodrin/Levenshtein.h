#pragma once
// Edit distances of report scripts: the plain Levenshtein distance of two
// sequences with its prescription, and a path distance that counts a
// replacement as a deletion and an insertion and a moved item once (made
// for comparing the sequences of access points people passed).
//
// A prescription has one letter per edit step from the start of both
// sequences: "M" the items match, "R" the source item is replaced by the
// destination item, "D" a source item is deleted, "I" a destination item is
// inserted, and in a path's prescription "N" a deleted source item that is
// inserted elsewhere (moved).
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The largest table (source length times destination length) the script
// functions compute: about 80 MB.
constexpr qint64 LevenshteinMaxCells = 16'000'000;

struct EditDistance
{
    int distance = 0;
    QString prescription;
};

namespace LevenshteinDetail {

// The table walk over item positions; same(i, j) compares source item i with
// destination item j.
EditDistance Levenshtein(int n, int m, const std::function<bool(int, int)> &same);

// Turns a plain prescription into a path's, adjusting the distance.
// sameItems(x, y) compares destination item x with source item y; an index
// of -1 stands for no item and matches nothing.
void MarkMovedItems(EditDistance &result, const std::function<bool(int, int)> &sameItems);

} // namespace LevenshteinDetail

// The distance of two sequences whose items compare with ==. Ties between
// equally cheap steps prefer the diagonal step, then a deletion: an
// insertion is taken only when strictly cheaper than both.
template<typename T> EditDistance Levenshtein(const QList<T> &source, const QList<T> &dest)
{
    return LevenshteinDetail::Levenshtein(int(source.size()), int(dest.size()),
                                          [&](int i, int j) { return source.at(i) == dest.at(j); });
}

// The path distance: -1 when no source item occurs in the destination. With
// random, the destination is first reordered in place so that the items
// common to both lists come first, in the source's order.
template<typename T, typename Same>
EditDistance Levenshtein2(const QList<T> &source, QList<T> &dest, bool random, Same same)
{
    bool common = false;
    for (const T &item : source)
        for (const T &other : dest)
            common = common || same(item, other);
    if (!common)
        return EditDistance{-1, QString()};
    if (random) {
        qsizetype k = 0;
        for (const T &item : source)
            for (qsizetype j = k; j < dest.size(); ++j)
                if (same(item, dest.at(j))) {
                    if (j != k)
                        dest.swapItemsAt(j, k);
                    ++k;
                    break;
                }
    }
    EditDistance result = LevenshteinDetail::Levenshtein(
        int(source.size()), int(dest.size()), [&](int i, int j) { return same(source.at(i), dest.at(j)); });
    LevenshteinDetail::MarkMovedItems(result, [&](int x, int y) {
        return x >= 0 && y >= 0 && x < dest.size() && y < source.size() && same(dest.at(x), source.at(y));
    });
    return result;
}
