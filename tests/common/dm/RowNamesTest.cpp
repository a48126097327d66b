// Names that tell rows apart, through the shared before-post handler on a
// real database: a second operator of one name is refused, a second time
// zone or department of one name is asked about, and only a new or changed
// name is looked at.
#include "DMTablesFixture.h"

#include "EAbort.h"
#include "EInputError.h"
#include "TableHandlers.h"

namespace {

class RowNames : public DMTablesFixture
{
protected:
    void SetUp() override
    {
        DMTablesFixture::SetUp();
        db.run({"INSERT INTO RTYPES (ID, NAME) VALUES (1, 'Все права')",
                "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'Оператор1', 1)",
                "INSERT INTO TZONES (ID, NAME) VALUES (1, 'Рабочее время')",
                "INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Альфа')", "INSERT INTO FIRMS (ID, NAME) VALUES (9, 'Омега')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (1, 5, 'Бухгалтерия')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (2, 5, 'Касса')"});
    }
    TTableHandlers &handlers() { return tables->handlers(); }
    int count(const char *table, const QString &name)
    {
        return db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE NAME = '%2'").arg(table, name)).toInt();
    }
    void insertNamed(TFTable &table, const QString &name)
    {
        table.open();
        table.insert();
        table.fieldByName("NAME")->setText(name);
    }
};

TEST_F(RowNames, ASecondOperatorOfOneNameIsRefusedWhateverItsCaseAndBlanks)
{
    TFTable &users = *tables->TableUsers;
    for (const QString typed : {"Оператор1", " оПЕРАТОР1 "}) {
        SCOPED_TRACE(typed.toStdString());
        insertNamed(users, typed);
        users.fieldByName("PRIGHTTYPE")->setValue(1);
        try {
            handlers().Post(users);
            ADD_FAILURE() << "saved";
        } catch (const EInputError &error) {
            EXPECT_TRUE(error.message().contains("«Пользователи»")) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains("«" + typed.trimmed() + "»")) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains("Введите другое имя")) << error.message().toStdString();
        }
        EXPECT_EQ(users.state(), DataSetState::Insert) << "the typed row stays to be corrected";
        users.cancel();
    }
    EXPECT_TRUE(messages.isEmpty()) << "refused, not asked";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USERS WHERE UPPER(NAME) = 'ОПЕРАТОР1'").toInt(), 1);

    // A name of its own passes, and so does a later edit of that row.
    insertNamed(users, "Оператор2");
    users.fieldByName("PRIGHTTYPE")->setValue(1);
    handlers().Post(users);
    handlers().Edit(users);
    users.fieldByName("PRIGHTTYPE")->setValue(1);
    handlers().Post(users);
    EXPECT_EQ(count("USERS", "Оператор2"), 1);
}

// A time zone or a department of a name already there is asked about: No
// keeps the typed row unsaved, Yes saves it.
TEST_F(RowNames, ASecondTimeZoneOfOneNameIsSavedOnlyAfterYes)
{
    TFTable &zones = *tables->TableTimeZones;
    answer = false;
    insertNamed(zones, "Рабочее время");
    EXPECT_THROW(handlers().Post(zones), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("«Временные зоны»")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Сохранить")) << messages[0].toStdString();
    EXPECT_EQ(zones.state(), DataSetState::Insert);
    EXPECT_EQ(count("TZONES", "Рабочее время"), 1);

    answer = true;
    handlers().Post(zones);
    EXPECT_EQ(count("TZONES", "Рабочее время"), 2);
}

TEST_F(RowNames, ARenameIsAskedAboutOnlyWithinTheSameFirm)
{
    TFTable &departs = *tables->TableDeparts;
    tables->TableFirms->open();
    departs.open();
    ASSERT_TRUE(tables->TableFirms->locate("ID", 5));
    ASSERT_TRUE(departs.locate("ID", 2));
    answer = false;
    handlers().Edit(departs);
    departs.fieldByName("NAME")->setText("Бухгалтерия");
    EXPECT_THROW(handlers().Post(departs), EAbort);
    EXPECT_EQ(messages.size(), 1);
    departs.cancel();
    EXPECT_EQ(db.scalar("SELECT NAME FROM DEPARTS WHERE ID = 2").toString(), "Касса");

    // Another firm's department of that name is no question.
    ASSERT_TRUE(tables->TableFirms->locate("ID", 9));
    insertNamed(departs, "Бухгалтерия");
    handlers().Post(departs);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(count("DEPARTS", "Бухгалтерия"), 2);
}

// Rows that share a name already (an older database) can still be edited
// without a question as long as their name stays.
TEST_F(RowNames, AnUnchangedNameIsNotAskedAbout)
{
    db.run({"INSERT INTO TZONES (ID, NAME) VALUES (2, 'Рабочее время')"});
    TFTable &zones = *tables->TableTimeZones;
    zones.open();
    ASSERT_TRUE(zones.locate("ID", 2));
    handlers().Edit(zones);
    zones.fieldByName("NAME")->setText("рабочее время");
    handlers().Post(zones);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
