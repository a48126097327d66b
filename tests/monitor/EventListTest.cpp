/*
 * Feeds made-up records to a TEventList and reads them back from its table, with neither a window
 * nor a server involved. The tests pin down what happens when the list is full, which colour a
 * journal row gets, and how the filters choose the events to show. The list tests share a fixture
 * that initialises the application first; the plain filter test at the end works on strings and a
 * TVistorFilters alone.
 */
#include "EventList.h"

#include "AppState.h"
#include "InitApplication.h"
#include "StartUp.h"

#include "TestProgramState.h"

#include <gtest/gtest.h>

using gardix::link::TEventData;

namespace {

// T grows with the id, so a higher id is also a later moment: id 3 gets T = 3000.
TEventData event(int id, int eventCode = 100, int object = 7)
{
    TEventData record = TEventData::make();
    record.ID = id;
    record.Priority = 1;
    record.D = 46000;
    record.T = 1000 * id;
    record.Event = eventCode;
    record.PObject = object;
    record.LObject.setText(QStringLiteral("Дверь %1").arg(object));
    record.LName1.setText(QStringLiteral("Иванов"));
    record.LName2.setText(QStringLiteral("Пётр"));
    return record;
}

class EventListTest : public ::testing::Test
{
protected:
    void SetUp() override { InitApplication(nullptr, {}, nullptr); }

    // Members are constructed before SetUp runs, so the guard with appIndex 5 is already in place
    // when InitApplication is called.
    ProgramStateGuard programState{{.appIndex = 5}};
};

} // namespace

TEST_F(EventListTest, ThousandAndFirstEventOverwritesTheOldestRow)
{
    TEventList list;
    // Runs one past Capacity: with 1000 rows, ids 1 to 1001 go in, id 1 is overwritten and id 2
    // becomes the oldest.
    for (int id = 1; id <= TEventList::Capacity + 1; ++id)
        ASSERT_TRUE(list.ShowEvent(event(id)));
    TClientDataSet &table = list.TableVistor;
    EXPECT_EQ(table.recordCount(), TEventList::Capacity);
    EXPECT_EQ(table.fieldValue("ID").toInt(), TEventList::Capacity + 1); // the shown event is current
    table.first();
    EXPECT_EQ(table.fieldValue("ID").toInt(), 2);
    EXPECT_EQ(table.fieldValue("LObject").toString(), QStringLiteral("Дверь 7"));
    EXPECT_EQ(table.fieldValue("CFIO").toString(), QStringLiteral("Иванов Пётр"));
    EXPECT_TRUE(table.fieldValue("LKey").isNull()); // no key: no key number
}

TEST_F(EventListTest, RowColourIsTheCommentTypesWhereThatIsSet)
{
    EventTables.colors[100] = QColor(Qt::red);
    // Comment type 0 brings no colour here, so the event code's red is used.
    EXPECT_EQ(GetJournalRowColor(100, 0), QColor(Qt::red));
    // The high four bits of the comment type do not count.
    EXPECT_EQ(GetJournalRowColor(100, 0x1000 | 193), QColor(0x80, 0xC0, 0x80));
    EXPECT_FALSE(GetJournalRowColor(-3, 0).isValid());
}

TEST_F(EventListTest, FiltersDecideByTheEventsClassAndTheCardOwner)
{
    TEventList list;
    TVistorFilters filters;
    // Only object 7 passes as a panel, and no device passes, since no object here has the id -1.
    filters.PanelFilter = QStringLiteral("(PObject=7)");
    filters.DevFilter = QStringLiteral("PObject=-1");
    filters.AZoneFilter = filters.AGroupFilter = filters.GZoneFilter = filters.GGroupFilter = QStringLiteral("PObject>0");
    filters.CGroupFilter = QStringLiteral("(not((PGroup=3)))");
    list.SetFilters(filters);

    struct Case
    {
        int event, commentType, object, group;
        bool shown;
    } cases[] = {
        {90, 0, 7, 0, true},   // a panel event of an allowed panel (class 0)
        {90, 0, 8, 0, false},  // another panel
        {100, 0, 7, 0, false}, // a reader event: no device allowed
        {126, 0, 9, 0, true},  // a system event (class -5): no object filter
        {16, 0, 9, 0, true},   // a controller event (class -4): no object filter
        {100, 0, 7, 3, false}, // card owner of a hidden group, every object allowed
    };
    for (const Case &c : cases) {
        TEventData record = event(1, c.event, c.object);
        record.CommentType = c.commentType;
        record.PGroup = c.group;
        // Opens both object filters so that only the card owner's group can reject the record. The
        // change outlasts this pass, so this case has to stay last.
        if (c.group == 3)
            filters.PanelFilter = filters.DevFilter = QStringLiteral("PObject>0");
        list.SetFilters(filters);
        EXPECT_EQ(list.Accepts(record), c.shown) << c.event << " object " << c.object << " group " << c.group;
    }
}

TEST(VistorFilters, InFilterAndClassTable)
{
    EXPECT_TRUE(IsInFilter("(PObject=5)", "(PObject=4)or(PObject=5)"));
    EXPECT_FALSE(IsInFilter("(PObject=5)", "(PObject=55)"));
    EXPECT_TRUE(IsInFilter("(PObject=5)", "PObject>0"));
    EXPECT_FALSE(IsInFilter("(PObject=5)", "PObject=-1"));
    TVistorFilters f;
    // The result points into f itself, so the addresses are compared, not the texts.
    EXPECT_EQ(f.FilterOfClass(0), &f.PanelFilter);
    EXPECT_EQ(f.FilterOfClass(10), &f.AZoneFilter);
    EXPECT_EQ(f.FilterOfClass(13), &f.AGroupFilter);
    EXPECT_EQ(f.FilterOfClass(17), &f.GZoneFilter);
    EXPECT_EQ(f.FilterOfClass(21), &f.GGroupFilter);
    // A null pointer means the class has no object filter, which is why object 9 passes in the
    // system and controller cases above.
    EXPECT_EQ(f.FilterOfClass(-4), nullptr);
    EXPECT_EQ(f.FilterOfClass(-5), nullptr);
    EXPECT_EQ(f.FilterOfClass(8), &f.DevFilter);
}
