#include "RowUndo.h"

#include <QList>

#include <gtest/gtest.h>

#include <vector>

namespace {

enum class Op { Edit, Cancel, Take, Clear };

struct Step
{
    Op op;
    QStringList lines; // Edit: the before-image
};

struct Case
{
    const char *name;
    std::vector<Step> steps;
    QList<QStringList> taken;     // what each Take returned, in order (empty: nothing)
    QList<QStringList> remaining; // the entries left, oldest first
};

const QStringList rowA = {"ID=1", "NAME=Alpha, \"the first\"", "N='Null'"};
const QStringList rowB = {"ID=2", "NAME=Beta_CR_line two", "N=2"};

QList<QStringList> entries(const RowUndo &undo)
{
    RowUndo copy = undo;
    QList<QStringList> result;
    while (auto lines = copy.TakeNewest())
        result.prepend(*lines);
    return result;
}

} // namespace

// The before-images come back whole (commas, quotes and markers inside
// values included), newest first; a cancel removes only the entry of the
// edit under way, and once an entry was taken no edit is under way.
TEST(RowUndo, EntriesFollowEditsCancelsAndUndo)
{
    const Case cases[] = {
        {"an edit then its cancel leaves nothing", {{Op::Edit, rowA}, {Op::Cancel, {}}}, {}, {}},
        {"a cancel removes only the edit under way",
         {{Op::Edit, rowA}, {Op::Edit, rowB}, {Op::Cancel, {}}, {Op::Cancel, {}}},
         {},
         {rowA}},
        {"undo takes the newest first", {{Op::Edit, rowA}, {Op::Edit, rowB}, {Op::Take, {}}, {Op::Take, {}}},
         {rowB, rowA}, {}},
        {"a cancel after an undo keeps the older entries",
         {{Op::Edit, rowA}, {Op::Edit, rowB}, {Op::Take, {}}, {Op::Cancel, {}}},
         {rowB},
         {rowA}},
        {"an empty list has nothing to take", {{Op::Take, {}}, {Op::Cancel, {}}}, {{}}, {}},
        {"another grid empties the list", {{Op::Edit, rowA}, {Op::Clear, {}}, {Op::Cancel, {}}}, {}, {}},
    };
    for (const Case &c : cases) {
        RowUndo undo;
        QList<QStringList> taken;
        for (const Step &step : c.steps) {
            switch (step.op) {
            case Op::Edit: undo.EditStarted(step.lines); break;
            case Op::Cancel: undo.EditCancelled(); break;
            case Op::Take: taken << undo.TakeNewest().value_or(QStringList()); break;
            case Op::Clear: undo.Clear(); break;
            }
        }
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(entries(undo), c.remaining) << c.name;
        EXPECT_EQ(undo.IsEmpty(), c.remaining.isEmpty()) << c.name;
    }
}
