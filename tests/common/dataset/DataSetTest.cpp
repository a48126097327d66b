/*
 * Drives the generic DataSet through an in-memory subclass whose storage is a plain list and whose
 * cursor is one index into it. The base class asks for records through getRecord and the internal
 * hooks, and the tests watch the outcome from three sides: field values, the stored rows read
 * directly, and the notices that event handlers and data links write into string lists. The order
 * of those lists is part of what is tested, so a reordered event breaks a test as surely as a lost
 * one. Field definitions and rows are set before open, because opening binds the fields from them.
 */
#include "DataLink.h"
#include "DataSet.h"
#include "EInputError.h"

#include <gtest/gtest.h>

namespace {

// A dataset over rows held in memory, writable: enough to drive the
// generic dataset's states, events, fields and links.
class MemDataSet : public DataSet
{
public:
    // Public so that a test can see what was really stored, apart from what the fields show. A
    // test that changes the list while the dataset is open calls refresh() afterwards so that the
    // dataset reads it again.
    QList<QVariantList> rows;
    // Values in a row follow this order, and the first column serves as the key for bookmarks.
    // CODE is 4 wide, which is why the sample codes are padded to "A1" plus two spaces.
    QList<FieldDef> defs = {{"ID", FieldType::Integer}, {"NAME", FieldType::String, 20}, {"CODE", FieldType::String, 4, 0, false, true}};

    bool canModify() const override { return true; }

protected:
    void internalOpen() override { bindFields(defs); }
    void internalClose() override {}
    // One step before the first row, so that the next fetch with GetMode::Next lands on row 0.
    void internalFirst() override { m_cur = -1; }
    // One step past the last row, so that a fetch with GetMode::Prior lands on the last one.
    void internalLast() override { m_cur = int(rows.size()); }
    // Works out the wanted index first and moves the cursor only if a row is there. With three
    // rows, Next from index 2 gives target 3, which is Eof, and Prior from 0 gives -1, which is
    // Bof. On an empty list Next from -1 gives 0, which is already Eof.
    GetResult getRecord(Record &record, GetMode mode) override
    {
        const int target = mode == GetMode::Next ? m_cur + 1 : mode == GetMode::Prior ? m_cur - 1 : m_cur;
        if (target < 0)
            return GetResult::Bof;
        if (target >= rows.size())
            return GetResult::Eof;
        // Set only after both range checks, so a fetch that runs off either end leaves the cursor
        // on the row it had.
        m_cur = target;
        record = newRecord();
        record.values = rows[m_cur];
        // The index at the time of reading, which internalSetToRecord uses to return here. It goes
        // stale once a row is inserted or removed before it.
        record.position = m_cur;
        // Comes after the stored values are in place, since calculated fields are built from them.
        calculateFields(record);
        return GetResult::Ok;
    }
    void internalSetToRecord(const Record &record) override { m_cur = int(record.position); }
    // Carries both the index and the first column's value, though going back relies on the value
    // alone.
    Bookmark bookmarkOf(const Record &record) const override { return {record.position, {record.values.value(0)}}; }
    // Searches by key and not by index, so a bookmark still finds its row after others were
    // inserted or removed before it. With duplicate keys the first match wins, and when the key is
    // gone the cursor does not move.
    bool internalGotoBookmark(const Bookmark &bookmark) override
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value(0) == bookmark.keys.value(0)) {
                m_cur = i;
                return true;
            }
        return false;
    }
    void internalPost() override
    {
        // A new row goes in before the current one and becomes current through the assignment
        // inside the call. The cursor may be -1, as on an empty list, and qMax turns that into
        // index 0.
        if (state() == DataSetState::Insert)
            rows.insert(m_cur = qMax(0, m_cur), activeRecord().values);
        else
            rows[m_cur] = activeRecord().values;
    }
    void internalDelete() override
    {
        rows.removeAt(m_cur);
        // The index normally stays, which makes the following row current. After removing the last
        // of three rows, index 2 is cut to 1, and after removing the only row it becomes -1.
        m_cur = qMin(m_cur, int(rows.size()) - 1);
    }

private:
    // Runs from -1 to rows.size(); both ends are positions beside the rows and must not be used to
    // index the list.
    int m_cur = -1;
};

// Without a parent the caller owns the dataset, and the tests put it into a unique_ptr at once.
// Vera's CODE is null to give the tests a row without a value.
MemDataSet *people(QObject *parent = nullptr)
{
    auto *ds = new MemDataSet;
    ds->setParent(parent);
    ds->rows = {{1, "Anna", "A1  "}, {2, "Boris", "B2  "}, {3, "Vera", QVariant()}};
    return ds;
}

// Turns a list into one std::string so that a whole sequence is compared in a single check and
// gtest prints it readably when it differs.
std::string joined(const QStringList &list)
{
    return list.join(' ').toStdString();
}

// Records what a link hears.
struct RecordingLink : DataLink
{
    // Notices in the order they came; a test clears it to start a new stretch.
    QStringList heard;
    void activeChanged() override { heard << "active"; }
    void dataSetChanged() override { heard << "changed"; }
    void dataSetScrolled() override { heard << "scrolled"; }
    // A null field is written down as "record:*".
    void recordChanged(Field *field) override { heard << "record:" + (field ? field->fieldName() : "*"); }
    void editingChanged() override { heard << "editing"; }
};

} // namespace

TEST(DataSetTest, StatesAndEventsInOrder)
{
    std::unique_ptr<MemDataSet> ds(people());
    QStringList log;
    // Builds a handler that adds its name to the log. The name is captured by value because the
    // parameter is gone by the time the handler runs, while the log is shared by reference so that
    // all the handlers write into one sequence.
    const auto logged = [&](const char *name) { return [&log, name](DataSet &) { log << name; }; };
    ds->beforeEdit = logged("beforeEdit");
    ds->afterEdit = logged("afterEdit");
    ds->beforePost = logged("beforePost");
    ds->afterPost = logged("afterPost");
    ds->beforeInsert = logged("beforeInsert");
    ds->afterInsert = logged("afterInsert");
    ds->beforeCancel = logged("beforeCancel");
    ds->afterCancel = logged("afterCancel");
    ds->beforeScroll = logged("beforeScroll");
    ds->afterScroll = logged("afterScroll");
    ds->onNewRecord = [&](DataSet &d) {
        log << "onNewRecord";
        d.fieldByName("ID")->setValue(99);
    };
    ds->open();
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    // Caught by hand because the message is checked too, not just the type. FAIL() ends the test
    // if the write is accepted outside edit.
    try {
        ds->fieldByName("NAME")->setValue("x");
        FAIL();
    } catch (const EDataSetError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Запись не открыта для изменения: значение не записано."));
    }

    ds->edit();
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    ds->fieldByName("NAME")->setValue("Alla");
    ds->next(); // leaving a changed record posts it
    EXPECT_EQ(ds->rows[0][1], "Alla");
    // Opening leaves nothing in the log, and the post pair is complete before the scroll pair
    // begins.
    EXPECT_EQ(joined(log), "beforeEdit afterEdit beforePost afterPost beforeScroll afterScroll");

    log.clear();
    ds->insert();
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 99);
    // The 99 written by onNewRecord is a default and does not count as a change to the record.
    EXPECT_FALSE(ds->isModified());
    ds->cancel(); // nothing typed: the new record goes
    EXPECT_EQ(ds->rows.size(), 3);
    EXPECT_EQ(joined(log), "beforeInsert onNewRecord afterInsert beforeCancel afterCancel");

    ds->fieldByName("NAME")->setRequired(true);
    ds->insert();
    EXPECT_THROW(ds->post(), EDataSetError); // NAME is required
    // The refused post leaves the dataset in Insert state, so the same new record can be completed
    // and posted again.
    ds->fieldByName("NAME")->setText("Gleb");
    ds->post();
    EXPECT_EQ(ds->rows.size(), 4);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->fieldByName("NAME")->asString(), "Gleb");
    // Removes Gleb, the row just posted and still current, which brings the count back to three.
    ds->remove();
    EXPECT_EQ(ds->rows.size(), 3);
}

TEST(DataSetTest, NavigationFlagsFollowTheCursor)
{
    std::unique_ptr<MemDataSet> ds(people());
    ds->open();
    EXPECT_TRUE(ds->bof());
    EXPECT_FALSE(ds->eof());
    // Only two rows lie beyond the first, so the result is the distance really moved, 2 and not
    // 10, and eof is set because the move was cut short.
    EXPECT_EQ(ds->moveBy(10), 2);
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 3);
    // Going back is counted as a negative distance, and it clears the eof flag.
    EXPECT_EQ(ds->moveBy(-1), -1);
    EXPECT_FALSE(ds->eof());
    const Bookmark second = ds->bookmark();
    ds->first();
    ds->gotoBookmark(second);
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 2);
    EXPECT_EQ(ds->compareBookmarks(second, ds->bookmark()), 0);
    // The last argument makes the comparison ignore case, so "vera" finds "Vera".
    EXPECT_TRUE(ds->locate("NAME", "vera", true));
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 3);
    EXPECT_FALSE(ds->locate("NAME", "Nobody"));
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 3); // a failed locate stays
    EXPECT_EQ(ds->lookup("ID", 1, "NAME"), QVariant("Anna"));
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 3); // a lookup never moves
    // A null key matches no row here, and the answer is an invalid QVariant instead of an error.
    EXPECT_FALSE(ds->lookup("ID", QVariant(), "NAME").isValid());

    // The rows vanish without the dataset being told; refresh() makes it notice, after which there
    // is no record to bookmark.
    ds->rows.clear();
    ds->refresh();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_FALSE(ds->bookmark().isValid());
}

TEST(DataSetTest, CalculatedAndLookupFields)
{
    // Declared before the dataset that looks into it, so it is destroyed after it and the pointer
    // held by the lookup field does not outlive its target.
    std::unique_ptr<MemDataSet> codes(new MemDataSet);
    codes->defs = {{"ID", FieldType::Integer}, {"TITLE", FieldType::String, 20}};
    codes->rows = {{1, "first"}, {2, "second"}, {3, "third"}};
    codes->open();

    std::unique_ptr<MemDataSet> ds(people());
    // Fields added before open take the place of the ones that would be made from the definitions.
    ds->addField("ID", FieldType::Integer);
    ds->addField("NAME", FieldType::String, FieldKind::Data, 20);
    Field *label = ds->addField("LABEL", FieldType::String, FieldKind::Calculated, 30);
    Field *title = ds->addField("TITLE", FieldType::String, FieldKind::Lookup, 20);
    // The lookup takes the value of keyFields in this dataset, finds it in lookupKeyFields of the
    // other and shows lookupResultField from that row. For Boris, ID 2 leads to "second".
    title->lookupDataSet = codes.get();
    title->lookupKeyFields = "ID";
    title->lookupResultField = "TITLE";
    title->keyFields = "ID";
    ds->onCalcFields = [](DataSet &d) {
        d.fieldByName("LABEL")->setValue(d.fieldByName("NAME")->asString() + "#" + d.fieldByName("ID")->asString());
    };
    ds->open();
    EXPECT_EQ(ds->fields().size(), 4); // persistent fields only: CODE is not shown
    EXPECT_EQ(label->asString(), "Anna#1");
    EXPECT_EQ(title->asString(), "first");
    ds->next();
    EXPECT_EQ(title->asString(), "second");
    ds->edit();
    ds->fieldByName("NAME")->setValue("Bob");
    EXPECT_EQ(label->asString(), "Bob#2"); // recomputed while editing
    ds->cancel();
    EXPECT_EQ(label->asString(), "Boris#2");
    ds->close();
    EXPECT_EQ(ds->fields().size(), 4);
}

// A field goes only while the dataset is closed; the calculated fields
// after it keep their own values once it is open again.
TEST(DataSetTest, RemovedFieldLeavesTheOthersBound)
{
    std::unique_ptr<MemDataSet> ds(people());
    ds->addField("ID", FieldType::Integer);
    Field *first = ds->addField("FIRST", FieldType::String, FieldKind::Calculated, 10);
    ds->addField("SECOND", FieldType::String, FieldKind::Calculated, 10);
    ds->onCalcFields = [](DataSet &d) {
        // Uses findField because this handler runs again after FIRST has been removed, when
        // fieldByName would throw.
        if (Field *field = d.findField("FIRST"))
            field->setValue("one");
        d.fieldByName("SECOND")->setValue("two");
    };
    ds->open();
    EXPECT_THROW(ds->removeField(first), EDataSetError);
    ds->close();
    ds->removeField(first);
    EXPECT_EQ(ds->findField("FIRST"), nullptr);
    EXPECT_THROW(ds->removeField(first), EDataSetError) << "no longer the dataset's";
    ds->open();
    EXPECT_EQ(ds->fields().size(), 2);
    // SECOND is now the only calculated field, so this shows that its value is still found after
    // the one before it went.
    EXPECT_EQ(ds->fieldByName("SECOND")->asString(), "two");
    EXPECT_EQ(ds->fieldByName("ID")->asInteger(), 1);
}

TEST(DataSetTest, FieldsShowTheirValues)
{
    std::unique_ptr<MemDataSet> ds(people());
    ds->open();
    Field *code = ds->fieldByName("CODE");
    EXPECT_EQ(code->asString(), "A1  "); // a fixed CHAR keeps its padding
    code->setFixedChar(false);
    EXPECT_EQ(code->asString(), "A1");
    code->setFixedChar(true);
    // With an edit mask set, the padding goes even though the field is fixed again.
    code->setEditMask("a9");
    EXPECT_EQ(code->asString(), "A1");
    EXPECT_EQ(ds->fieldByName("ID")->alignment(), Qt::AlignRight);
    // The handler's result replaces the text shown, while asInteger still reads the plain value.
    ds->fieldByName("ID")->onGetText = [](const Field &f) { return QString("No. %1").arg(f.asInteger()); };
    EXPECT_EQ(ds->fieldByName("ID")->displayText(), "No. 1");
    ds->last();
    EXPECT_EQ(code->displayText(), QString()); // null shows as the empty text
    EXPECT_EQ(ds->fieldByName("NAME")->displayLabel(), "NAME");
    EXPECT_THROW(ds->fieldByName("NOPE"), EDataSetError);
}

// Dates and times show in the programs' own form wherever a grid or an edit
// shows them (never the ISO text of the stored value); a moment at midnight
// shows its date alone, and a field's own display format still rules.
TEST(DataSetTest, DatesAndTimesShowInTheProgramsForm)
{
    MemDataSet ds;
    ds.defs = {{"ID", FieldType::Integer}, {"D", FieldType::Date}, {"T", FieldType::Time}, {"M", FieldType::DateTime}};
    const QDate day(2026, 12, 1);
    ds.rows = {{1, day, QTime(17, 40), QDateTime(day, QTime(17, 40, 5))},
               {2, day, QTime(0, 0), QDateTime(day, QTime(0, 0))},
               {3, QVariant(), QVariant(), QVariant()}};
    ds.open();
    // One entry for each row above, in the same order, since the loop steps the dataset along with
    // the array. In the midnight row only the moment drops its time; a plain time still shows
    // 00:00:00.
    const struct
    {
        const char *d, *t, *m;
    } expected[] = {{"01.12.2026", "17:40:00", "01.12.2026 17:40:05"},
                    {"01.12.2026", "00:00:00", "01.12.2026"},
                    {"", "", ""}};
    for (const auto &row : expected) {
        SCOPED_TRACE(ds.fieldByName("ID")->asInteger());
        EXPECT_EQ(ds.fieldByName("D")->displayText(), row.d);
        EXPECT_EQ(ds.fieldByName("T")->displayText(), row.t);
        EXPECT_EQ(ds.fieldByName("M")->displayText(), row.m);
        ds.next();
    }
    ds.first();
    ds.fieldByName("M")->setDisplayFormat("yyyy/MM/dd");
    EXPECT_EQ(ds.fieldByName("M")->displayText(), "2026/12/01");
    ds.fieldByName("M")->setDisplayFormat(QString());

    // Typed back in the same form (an edit or a grid cell writes its text).
    ds.edit();
    ds.fieldByName("M")->setText("02.03.2026 08:30:00");
    // Day comes first and leading zeros may be left out, so this is 5 March, and "9:15" below is
    // 09:15 with no seconds.
    ds.fieldByName("D")->setText("5.3.2026");
    ds.fieldByName("T")->setText("9:15");
    EXPECT_EQ(ds.fieldByName("M")->value(), QVariant(QDateTime(QDate(2026, 3, 2), QTime(8, 30))));
    EXPECT_EQ(ds.fieldByName("D")->value(), QVariant(QDate(2026, 3, 5)));
    EXPECT_EQ(ds.fieldByName("T")->value(), QVariant(QTime(9, 15)));
    ds.fieldByName("M")->setText("2026-03-02T09:00:00");
    EXPECT_EQ(ds.fieldByName("M")->displayText(), "02.03.2026 09:00:00");
    // Text that is no date is kept as a string, and setText does not throw.
    ds.fieldByName("M")->setText("завтра");
    EXPECT_EQ(ds.fieldByName("M")->value(), QVariant("завтра")) << "left for the database to refuse";
    ds.cancel();
}

// Typed or pasted text is kept as the database stores it: control characters
// go save line breaks (a memo keeps its tabs too), and a character that the
// database's Windows-1251 cannot hold is refused by name, with the field's.
TEST(DataSetTest, TypedTextLosesControlCharactersAndMustFitTheCharacterSet)
{
    MemDataSet ds;
    ds.defs = {{"ID", FieldType::Integer}, {"NAME", FieldType::String, 20}, {"NOTES", FieldType::Memo}};
    ds.rows = {{1, QVariant(), QVariant()}};
    ds.open();
    ds.fieldByName("NAME")->setDisplayLabel(QStringLiteral("Имя"));
    // The last text passes unchanged because Windows-1251 has places for № and the angle quotes.
    // It must stay last: its value remains in NAME and is what the refusals below are checked
    // against.
    const struct
    {
        const char *field, *typed, *stored;
    } kept[] = {{"NAME", "Ил\tья\a", "Илья"},
                {"NAME", "Анна\r\nМария\x7f", "Анна\r\nМария"},
                {"NOTES", "строка 1\r\n\tстрока 2\x1b", "строка 1\r\n\tстрока 2"},
                {"NAME", "Anna-Мария № 5 «А»", "Anna-Мария № 5 «А»"}};
    ds.edit();
    for (const auto &row : kept) {
        SCOPED_TRACE(row.typed);
        ds.fieldByName(row.field)->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(ds.fieldByName(row.field)->asString(), QString::fromUtf8(row.stored));
    }
    for (const char *foreign : {"Илья 😀", "王"}) {
        SCOPED_TRACE(foreign);
        try {
            ds.fieldByName("NAME")->setText(QString::fromUtf8(foreign));
            // Does not end the test, unlike FAIL(), so the second text is tried even if the first
            // is wrongly accepted.
            ADD_FAILURE() << "taken";
        } catch (const EInputError &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Поле «Имя»: есть знаки"))) << error.message().toStdString();
            // The emoji takes two UTF-16 units, so right(2) cuts out the whole character and not
            // half of it. The other text is a single unit and comes back whole.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(foreign).right(2).trimmed()));
        }
        EXPECT_EQ(ds.fieldByName("NAME")->asString(), QStringLiteral("Anna-Мария № 5 «А»")) << "the value before stays";
    }
    ds.cancel();
}

// A view reads other rows as they are stored while the active record is
// edited: the edit buffer belongs to the active record only.
TEST(DataSetTest, ViewRowsIgnoreTheEditBuffer)
{
    std::unique_ptr<MemDataSet> ds(people());
    ds->open();
    // Built by hand as a view's copy of row 1 would be, while the active record is Anna's at index
    // 0 or a new one.
    Record boris;
    boris.values = ds->rows[1];
    boris.position = 1;
    Field *name = ds->fieldByName("NAME");
    for (const bool inserting : {false, true}) {
        // Both states hold an edit buffer, so each is tried; the cancel at the end of the pass
        // gives the next one the same start.
        inserting ? ds->insert() : ds->edit();
        name->setValue("Zoe");
        EXPECT_EQ(ds->textIn(*name, boris), "Boris");
        EXPECT_EQ(ds->valueIn(*name, boris), "Boris");
        EXPECT_EQ(name->asString(), "Zoe");
        ds->cancel();
    }
}

TEST(DataSetTest, LinksHearChangesUnlessControlsAreDisabled)
{
    std::unique_ptr<MemDataSet> ds(people());
    RecordingLink link;
    // Attached before open so that the opening itself is heard as "active".
    link.setDataSet(ds.get());
    ds->open();
    ds->next();
    ds->edit();
    ds->fieldByName("NAME")->setValue("B");
    ds->post();
    // In order: open, next, edit, the write to NAME, and then post, which gives two notices, the
    // end of editing and the changed data.
    EXPECT_EQ(joined(link.heard), "active scrolled editing record:NAME editing changed");

    link.heard.clear();
    ds->disableControls();
    // Disabling nests, so two calls need two enables, and the first enableControls below must
    // still send nothing.
    ds->disableControls();
    ds->next();
    ds->first();
    ds->enableControls();
    EXPECT_TRUE(link.heard.isEmpty());
    ds->enableControls();
    EXPECT_EQ(joined(link.heard), "changed"); // one notice for all that was held back
    ds->close();
    EXPECT_EQ(link.heard.last().toStdString(), "active");
}

TEST(DataSetTest, MasterLinkReportsMasterChanges)
{
    std::unique_ptr<MemDataSet> master(people());
    MasterDataLink link;
    QStringList heard;
    link.masterChanged = [&] { heard << "change"; };
    link.masterDisabled = [&] { heard << "disable"; };
    link.fieldNames = "ID";
    link.setDataSet(master.get());
    master->open();
    master->next();
    master->edit();
    master->fieldByName("NAME")->setValue("x"); // not a linked field
    master->fieldByName("ID")->setValue(7);
    master->cancel();
    master->close();
    // The four changes come from open, next, the write to ID and the cancel that puts ID back.
    // Editing and the write to NAME add none, and closing reports "disable" instead of a change.
    EXPECT_EQ(joined(heard), "change change change change disable");
}
