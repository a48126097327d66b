// The shared handlers of the data module's tables on a real database: the
// journal and refresh counters after changes, new detail rows, masters that
// must come first, and key violations explained by the fields concerned.
#include "DMTablesFixture.h"

#include "EAbort.h"
#include "TableHandlers.h"

namespace {

// The helpers read REFRESH and EVENTS with SQL of their own, so the tests see what reached the
// database and not what a dataset holds in memory.
class TableHandlers : public DMTablesFixture
{
protected:
    // The row's ID is the number of the table that changed: the tests below use 6 for firms and 10
    // for card owners.
    int counter(int table) { return db.scalar(QString("SELECT R FROM REFRESH WHERE ID = %1").arg(table)).toInt(); }
    // Sorting by date and time keeps the changes in the order they were made; columns are joined
    // with '|', as in "5|6|БД Фирмы [Фирма=Acme]".
    QStringList journal()
    {
        return db.rows("SELECT EVENT, COMMENTTYPE, COMMENT FROM EVENTS WHERE EVENT = 5 ORDER BY D, T");
    }
    TTableHandlers &handlers() { return tables->handlers(); }
};

// Insert, edit and delete each add one journal row, with comment types 6, 7 and 8, and each raise
// the counter by one, which gives before + 3 at the end.
TEST_F(TableHandlers, FirmChangesAreJournaledAndAnnounced)
{
    TFTable &firms = *tables->TableFirms;
    firms.open();
    const int before = counter(6);
    firms.insert();
    firms.fieldByName("NAME")->setText("Acme");
    handlers().Post(firms);
    EXPECT_GT(firms.fieldValue("ID").toInt(), 0) << "the id came from the generator";
    EXPECT_EQ(journal(), QStringList{"5|6|БД Фирмы [Фирма=Acme]"});
    EXPECT_EQ(counter(6), before + 1);
    // The flag is global, so it has to be down again after a post; the key violation test checks
    // the same after a refused one.
    EXPECT_FALSE(IsPosting);

    handlers().Edit(firms);
    firms.fieldByName("NAME")->setText("Acme Ltd");
    handlers().Post(firms);
    handlers().Remove(firms);
    EXPECT_EQ(journal(), (QStringList{"5|6|БД Фирмы [Фирма=Acme]", "5|7|БД Фирмы [Фирма=Acme Ltd]",
                                      "5|8|БД Фирмы [Фирма=Acme Ltd]"}));
    EXPECT_EQ(counter(6), before + 3);
}

// Here the counter rises as it does for firms, but no row with EVENT 5 may appear.
TEST_F(TableHandlers, CardOwnersAreAnnouncedButNotJournaledHere)
{
    TFTable &cards = *tables->TableCards;
    cards.open();
    const int before = counter(10);
    cards.insert();
    cards.fieldByName("NAME1")->setText("Ivanov");
    handlers().Post(cards);
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(counter(10), before + 1);
}

TEST_F(TableHandlers, NewDepartmentBelongsToTheCurrentFirm)
{
    db.run({"INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Alpha')", "INSERT INTO FIRMS (ID, NAME) VALUES (9, 'Omega')"});
    tables->TableFirms->open();
    tables->TableDeparts->open();
    // With two firms present, the master's position decides the result: PFIRM must be 5 as soon as
    // the row is inserted, before any post.
    ASSERT_TRUE(tables->TableFirms->locate("ID", 5));
    tables->TableDeparts->insert();
    EXPECT_EQ(tables->TableDeparts->fieldValue("PFIRM").toInt(), 5);
    tables->TableDeparts->fieldByName("NAME")->setText("Sales");
    handlers().Post(*tables->TableDeparts);
    EXPECT_EQ(db.scalar("SELECT PFIRM FROM DEPARTS WHERE NAME = 'Sales'").toInt(), 5);
}

// The defaults must be readable straight after insert(), so the row is cancelled without ever
// being posted.
TEST_F(TableHandlers, NewRowsTakeTheColumnDefaults)
{
    tables->TableKeys->open();
    tables->TableKeys->insert();
    EXPECT_EQ(tables->TableKeys->fieldValue("STOPCARD").toString(), "F");
    EXPECT_EQ(tables->TableKeys->fieldValue("KTYPE").toInt(), 0);
    tables->TableKeys->cancel();
}

// With no firm to belong to, insert() tells the operator once and aborts, and the department
// dataset never leaves Browse.
TEST_F(TableHandlers, DetailOfAnEmptyMasterIsRefused)
{
    tables->TableFirms->open();
    tables->TableDeparts->open();
    EXPECT_THROW(tables->TableDeparts->insert(), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Фирмы")) << messages[0].toStdString();
    EXPECT_EQ(tables->TableDeparts->state(), DataSetState::Browse);
}

// The same insert() is tried twice, with one question each time. No aborts it and keeps the firm
// in Insert; Yes posts the firm and then goes on with the department.
TEST_F(TableHandlers, DetailOfANewMasterAsksToSaveItFirst)
{
    tables->TableFirms->open();
    tables->TableDeparts->open();
    tables->TableFirms->insert();
    tables->TableFirms->fieldByName("NAME")->setText("Fresh");
    answer = false;
    EXPECT_THROW(tables->TableDeparts->insert(), EAbort);
    EXPECT_EQ(tables->TableFirms->state(), DataSetState::Insert) << "No leaves the firm unsaved";

    answer = true;
    tables->TableDeparts->insert();
    EXPECT_EQ(tables->TableFirms->state(), DataSetState::Browse);
    // The firm has to be saved before the department's row is filled, because the detail copies
    // the master's ID.
    EXPECT_EQ(tables->TableDeparts->fieldValue("PFIRM"), tables->TableFirms->fieldValue("ID"));
    EXPECT_EQ(messages.size(), 2);
}

// The new row repeats the stored pair K 4660 and KTYPE 0. Either answer ends in EAbort because
// nothing was saved; the answer decides whether the row stays in Insert or is cancelled.
TEST_F(TableHandlers, KeyViolationNamesTheKeyFields)
{
    db.run({"INSERT INTO KEYS (ID, K, KTYPE) VALUES (1, 4660, 0)"});
    TFTable &keys = *tables->TableKeys;
    keys.open();
    keys.insert();
    keys.fieldByName("K")->setValue(4660);
    keys.fieldByName("KTYPE")->setValue(0);
    answer = false;
    EXPECT_THROW(handlers().Post(keys), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("(№ Карты/ключа, Формат)")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Ключи"));
    EXPECT_EQ(keys.state(), DataSetState::Insert) << "No leaves the row in edit";
    EXPECT_FALSE(IsPosting);

    answer = true;
    // After No the row still holds the same values, so posting it again meets the same violation
    // without retyping.
    EXPECT_THROW(handlers().Post(keys), EAbort);
    EXPECT_EQ(keys.state(), DataSetState::Browse) << "Yes cancels the row";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEYS WHERE K = 4660").toInt(), 1);
}

// The link 1, 2, 4 is already stored. The dataset fills in PDEVICE 1 and CTYPE 4 itself, so
// choosing device 2 makes a duplicate; unlike a key, it is cancelled without a question.
TEST_F(TableHandlers, LinkThatCannotBeStoredIsDroppedSilently)
{
    db.run({"INSERT INTO CONTROLS (ID, NAME) VALUES (1, 'C')", "INSERT INTO PANELS (ID, PCONTROLLER, NAME) VALUES (1, 1, 'P')",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (1, 1, 'D1')",
            "INSERT INTO PDEVICES (ID, PPANEL, NAME) VALUES (2, 1, 'D2')",
            "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE) VALUES (1, 2, 4)"});
    // Opened from the outermost master inwards: controllers, panels, devices, then the links of a
    // device.
    for (TFTable *table : {tables->TableControllers, tables->TablePanels, tables->TablePanelDevices,
                           tables->TablePanelConnectDevicesVideo})
        table->open();
    ASSERT_TRUE(tables->TablePanelDevices->locate("ID", 1));
    TFTable &video = *tables->TablePanelConnectDevicesVideo;
    video.insert();
    EXPECT_EQ(video.fieldValue("PDEVICE").toInt(), 1);
    EXPECT_EQ(video.fieldValue("CTYPE").toInt(), 4);
    EXPECT_EQ(video.fieldValue("MODE").toInt(), 11) << "a camera link's default mode";
    video.fieldByName("PCDEVICE")->setValue(2);
    EXPECT_THROW(handlers().Post(video), EAbort);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(video.state(), DataSetState::Browse);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM PCDEVS").toInt(), 1);
}

// The typed 99 must not survive: posting replaces it with AppIndex, whatever the row held.
TEST_F(TableHandlers, WorkParametersBelongToTheRunningProgram)
{
    TFTable &parameters = *tables->TableWParams;
    parameters.open();
    parameters.insert();
    parameters.fieldByName("NAME")->setText("grid");
    parameters.fieldByName("APPLICATION")->setValue(99);
    handlers().Post(parameters);
    EXPECT_EQ(db.scalar("SELECT APPLICATION FROM WPARAMS WHERE NAME = 'grid'").toInt(), AppIndex);
}

} // namespace
