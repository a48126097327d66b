// Objects and query objects on the demo site, offscreen: the stored form of
// a query object, a query that only reads, its row limit, and a layout that
// outlives the program.
#include "DemoSiteConfigTest.h"
#include "CommonNames.h"

#include "ConfigTree.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FDataSet.h"
#include "ObjectsPage.h"
#include "QueryObject.h"
#include "TColumnEh.h"
#include "TDBComboBox.h"
#include "TDBGridEh.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// The rows a query gave, walked to its end: RecordCount answers only the
// records a query holds in its window.
int rowsRead(DataSet *query)
{
    // The walk moves the query's cursor and leaves it past the last row.
    int rows = 0;
    for (query->first(); !query->eof(); query->next())
        ++rows;
    return rows;
}

TEST(QueryObject, TheStoredFormKeepsTextAndLayoutApart)
{
    // The text and layout hold what could confuse a quoted, comma-separated form: commas, double
    // quotes and line breaks, the comma even inside a column name that the layout uses as a
    // section.
    const QString sql = QStringLiteral("SELECT NAME AS \"Имя, точки\", 'a \"b\"' AS T\r\nFROM KEYS");
    const QString layout = QStringLiteral("[\\DBGridQuery]\r\nName=\r\n\r\n[\\DBGridQuery\\Имя, точки]\r\nIndex=1\r\n\r\n");
    const TQueryObject back = ReadQueryObject(QueryObjectText({sql, layout}));
    EXPECT_EQ(back.sql, sql);
    EXPECT_EQ(back.layout, layout);
    struct Case
    {
        const char *image;
        const char *sql;
    };
    // An image may be empty, hold the quoted query alone, or end in a comma with nothing after it.
    // None of these carries a layout.
    for (const Case &c : {Case{"", ""}, Case{"\"SELECT 1 FROM RDB$DATABASE\"", "SELECT 1 FROM RDB$DATABASE"},
                          Case{"\"SELECT 1 FROM RDB$DATABASE\",", "SELECT 1 FROM RDB$DATABASE"}}) {
        const TQueryObject query = ReadQueryObject(QString::fromUtf8(c.image));
        EXPECT_EQ(query.sql, QString::fromUtf8(c.sql)) << c.image;
        EXPECT_TRUE(query.layout.isEmpty()) << c.image << ": no layout, the grid's own";
    }
}

TEST(QueryObject, OnlyASingleSelectMayRun)
{
    struct Case
    {
        const char *sql;
        bool allowed;
    };
    // The check has to look past the plain text: a semicolon inside quotes or a comment ends
    // nothing, one trailing semicolon is allowed, and the first word is sought behind comments and
    // brackets. Starting with SELECT isn't enough either, since WITH LOCK and FOR UPDATE are
    // refused.
    const Case cases[] = {
        {"SELECT * FROM KEYS", true},
        {"  select ';' AS \"a;b\" FROM RDB$DATABASE; -- a comment; with a semicolon", true},
        {"WITH P AS (SELECT ID FROM KEYS) SELECT * FROM P", true},
        {"/* DELETE */ (SELECT 1 FROM RDB$DATABASE)", true},
        {"", false},
        {"-- only a comment", false},
        {"DELETE FROM KEYS", false},
        {"UPDATE KEYS SET NAME = 'x'", false},
        {"SELECT 1 FROM RDB$DATABASE; DELETE FROM KEYS", false},
        {"EXECUTE BLOCK AS BEGIN DELETE FROM KEYS; END", false},
        {"EXECUTE PROCEDURE CREATEPANELKEYS(1, ' 1 ', '', NULL)", false},
        {"SELECT ID FROM KEYS WITH LOCK", false},
        {"SELECT ID FROM KEYS FOR UPDATE", false},
    };
    // CheckQueryText returns the reason for refusal, so an empty string means the query may run.
    for (const Case &c : cases)
        EXPECT_EQ(CheckQueryText(QString::fromUtf8(c.sql)).isEmpty(), c.allowed) << c.sql;
}

class ObjectsPageTest : public DemoSiteConfigTest
{
protected:
    void SetUp() override
    {
        startAs({"RIGHT_CONFIG_", "RIGHT_OBJECTS", "RIGHT_OBJECTS_EDIT"});
        // OTYPE 29 is the query object. Its id is kept because restart() and storedImage() need
        // the same object again.
        query = f.db.scalar("SELECT ID FROM OBJECTS WHERE OTYPE = 29").toInt();
        showObject(query);
    }

    TObjectsPage &page() const { return *f.form->ObjectsPage; }
    void showObject(int id)
    {
        f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(f.form->Tables().TableObjects, id));
        QApplication::processEvents();
    }
    // The cast hands the image over as text; it must fit in 8000 characters. The row is found by
    // object alone, so this relies on the query object having a single image.
    QString storedImage()
    {
        return f.db.scalar(QStringLiteral("SELECT CAST(IMAGE AS VARCHAR(8000)) FROM OIMAGES WHERE POBJECT = %1").arg(query))
            .toString();
    }
    // The window closed and opened again on the same database.
    void restart()
    {
        // The global pointer is cleared before the form it points to goes, and the form goes
        // before the data module whose tables it uses. The database object f.db stays, so what was
        // posted is still there for the new start, while unposted edits are gone.
        SetMainForm(nullptr);
        f.form.reset();
        f.dm.reset();
        f.start(user);
        showObject(query);
    }
    // Field names in the order the grid holds its columns, so a moved column shows up as a changed
    // list.
    QStringList columnFields()
    {
        QStringList names;
        for (TColumnEh *column : page().DBGridQuery->columns())
            names << column->fieldName();
        return names;
    }

    int query = 0;
};

TEST_F(ObjectsPageTest, AQueryWithAMovedColumnSurvivesARestart)
{
    EXPECT_EQ(f.form->ConfigTree->ShownPage(), &page());
    EXPECT_EQ(page().PageControlImageType->currentIndex(), 3) << "a query object shows its query";
    EXPECT_TRUE(page().MemoQuery->toPlainText().startsWith(QStringLiteral("SELECT NAME AS \"Точка\"")));

    // The doubled quotes inside the last alias stand for one quote each, so the column is called
    // Метка "Т". Together with the comma in the constant and the line breaks, this tries the
    // stored form on a real query.
    const QString sql = QStringLiteral("SELECT NAME AS \"Имя точки\", K, 'a,b' AS \"Метка \"\"Т\"\"\"\n"
                                       "FROM KEYS\nWHERE USE = 4\nORDER BY NAME");
    page().MemoQuery->setPlainText(sql);
    ASSERT_TRUE(page().ActionQueryRunExecute()) << messages.join('\n').toStdString();
    EXPECT_EQ(columnFields(), (QStringList{"Имя точки", "K", "Метка \"Т\""})) << "the row number stays hidden";
    EXPECT_EQ(rowsRead(page().QueryDataSet), 4);
    // The first column goes to index 2, which moves the other two up: K, Метка "Т", Имя точки.
    page().DBGridQuery->moveColumn(page().DBGridQuery->columnByField(QStringLiteral("Имя точки")), 2);
    // Modify takes the query and the grid's layout into the image row; the post after it is what
    // makes them last.
    page().ActionQueryModifyExecute();
    ASSERT_TRUE(PostTable(f.form->Tables().TableObjectImages));

    restart();
    EXPECT_EQ(page().MemoQuery->toPlainText(), sql);
    // The grid gets its columns when the query runs, so the stored order can be seen only after a
    // run.
    ASSERT_TRUE(page().ActionQueryRunExecute()) << messages.join('\n').toStdString();
    EXPECT_EQ(columnFields(), (QStringList{"K", "Метка \"Т\"", "Имя точки"}));
}

TEST_F(ObjectsPageTest, ARefusedOrFailingQueryChangesNothing)
{
    // A selectable procedure that inserts a row: SELECT * FROM P_WRITE looks like a plain read and
    // passes the text check, so the read-only run has to stop it.
    f.db.run({"CREATE PROCEDURE P_WRITE RETURNS (X INTEGER) AS BEGIN "
              "INSERT INTO POSTS (NAME) VALUES ('Запись из запроса'); X = 1; SUSPEND; END"});
    const QString image = storedImage();
    const int posts = f.db.scalar("SELECT COUNT(*) FROM POSTS").toInt();
    const int keys = f.db.scalar("SELECT COUNT(*) FROM KEYS").toInt();
    // The four fail at different points: the first two at the text check, the third on its write,
    // and the last on a column that doesn't exist. The operator gets one message with the same
    // heading in all cases.
    for (const char *sql : {"DELETE FROM KEYS", "SELECT 1 FROM RDB$DATABASE; DELETE FROM KEYS", "SELECT * FROM P_WRITE",
                            "SELECT NOSUCH FROM KEYS"}) {
        messages.clear();
        page().MemoQuery->setPlainText(QString::fromUtf8(sql));
        EXPECT_FALSE(page().ActionQueryRunExecute()) << sql;
        ASSERT_EQ(messages.size(), 1) << sql;
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка в запросе:\r\n\r\n"))) << sql;
        EXPECT_FALSE(page().QueryDataSet->isActive());
        // Drops the refused text from the image row before the next query is tried.
        CancelTable(f.form->Tables().TableObjectImages);
    }
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM POSTS").toInt(), posts) << "the query ran read-only";
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM KEYS").toInt(), keys);
    EXPECT_EQ(storedImage(), image);
}

TEST_F(ObjectsPageTest, AQueryReadsAtMostTheRowLimit)
{
    // A table joined to itself without a condition gives n * n rows, for example 40000 from 200,
    // so the query has far more to give than the limit lets through.
    page().MemoQuery->setPlainText(QStringLiteral("SELECT A.RDB$FIELD_NAME AS F FROM RDB$FIELDS A, RDB$FIELDS B"));
    ASSERT_TRUE(page().ActionQueryRunExecute()) << messages.join('\n').toStdString();
    EXPECT_EQ(rowsRead(page().QueryDataSet), QueryRowLimit);
}

// "Свойства таблицы..." runs the query when its grid is closed; a change of
// the grid's look is stored with the query, a cancelled dialog stores nothing.
TEST_F(ObjectsPageTest, TheQueryGridsPropertiesAreStoredWithTheQuery)
{
    page().MemoQuery->setPlainText(QStringLiteral("SELECT NAME AS \"Точка\", K FROM KEYS WHERE USE = 4"));
    // The new query is posted first, so that an edit state seen later can come only from the
    // dialog.
    ASSERT_TRUE(PostTable(f.form->Tables().TableObjectImages));
    const QString before = storedImage();
    // The stub stands in for the dialog: false means it was cancelled, true that its changes were
    // accepted.
    page().ShowTableProperty = [](TDBGridEh *) { return false; };
    page().ActionQueryParamsExecute();
    EXPECT_TRUE(page().QueryDataSet->isActive()) << "the query ran first";
    EXPECT_FALSE(IsEditing(f.form->Tables().TableObjectImages)) << "a cancelled dialog changes nothing";

    // Hides K the way the dialog would, directly on the grid, and reports acceptance. The image
    // must differ from the earlier one although the query text is the same.
    page().ShowTableProperty = [](TDBGridEh *grid) {
        grid->columnByField(QStringLiteral("K"))->setVisible(false);
        return true;
    };
    page().ActionQueryParamsExecute();
    ASSERT_TRUE(PostTable(f.form->Tables().TableObjectImages));
    EXPECT_NE(storedImage(), before);

    restart();
    ASSERT_TRUE(page().ActionQueryRunExecute()) << messages.join('\n').toStdString();
    EXPECT_TRUE(page().DBGridQuery->columnByField(QStringLiteral("Точка"))->isVisible());
    EXPECT_FALSE(page().DBGridQuery->columnByField(QStringLiteral("K"))->isVisible()) << "hidden in the dialog";
}

// The kind list offers the kinds a site can use, in their order: the guard
// kinds with guard levels, the control point only with the portable reader.
TEST_F(ObjectsPageTest, TheKindListOffersWhatTheSiteCanUse)
{
    // Turns the list's captions back into kind numbers by comparing them with the names of kinds 0
    // to 30, keeping the list's order.
    const auto offered = [&] {
        QList<int> kinds;
        for (int i = 0; i < page().DBComboBoxObjectType->count(); ++i)
            for (int kind = 0; kind <= 30; ++kind)
                if (page().DBComboBoxObjectType->itemText(i) == GetObjectTypeName(CommonAppMain, kind))
                    kinds << kind;
        return kinds;
    };
    for (const bool portableReader : {false, true}) {
        page().PortableReaderOffered = [portableReader] { return portableReader; };
        // The list is refilled by the change handler, called by hand because replacing the
        // predicate triggers nothing.
        page().DBEditObjectTypeChange();
        // The order is the list's own and not numeric, for example 8 before 6 and 25 after 28.
        // Kinds 2, 4, 7 and 24 are not offered, and 30 joins at the end with the portable reader.
        QList<int> expected{0, 1, 3, 8, 6, 5, 26, 27, 28, 25, 23, 9, 10, 11, 12, 13, 14,
                            15, 16, 17, 18, 19, 20, 21, 22, 29};
        if (portableReader)
            expected << 30;
        EXPECT_EQ(offered(), expected);
    }
    EXPECT_EQ(page().DBComboBoxObjectType->currentText(), GetObjectTypeName(CommonAppMain, 29))
        << "the object shown keeps its kind";
}

// The pictures grid names each picture's role by the object's kind, under
// captions rather than field names.
TEST_F(ObjectsPageTest, ThePicturesGridNamesRolesAndColumns)
{
    const int lock = f.db.scalar("SELECT ID FROM OBJECTS WHERE OTYPE = 1").toInt();
    // Existing pictures are removed first, so the one inserted row is the current record of the
    // grid.
    f.db.run({QStringLiteral("DELETE FROM OIMAGES WHERE POBJECT = %1").arg(lock),
              QStringLiteral("INSERT INTO OIMAGES (POBJECT, ITYPE, ID, DIMAGE) VALUES (%1, 3, 1, '2026-12-18 10:30:00')")
                  .arg(lock)});
    showObject(lock);
    QStringList shown;
    // The caption comes from the column and the text from its field, so one string checks both:
    // ITYPE 3 reads as a role, and the time is shown day first.
    for (TColumnEh *column : page().DBGridImages->columns())
        shown << column->titleCaption() + '=' + column->field()->displayText();
    EXPECT_EQ(shown, (QStringList{"Состояние=Активно", "Изменено=18.12.2026 10:30:00"}));
}

TEST_F(ObjectsPageTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    f.form->resize(1200, 760);
    f.form->show();
    showObject(query);
    // The query runs first so that its grid has rows in the picture; the result isn't checked, as
    // this test only makes pictures.
    page().ActionQueryRunExecute();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(); // the grid reads on while it has room
    f.form->grab().save(QDir(folder).filePath("TabSheetObjects-query.png"));
    showObject(f.db.scalar("SELECT ID FROM OBJECTS WHERE OTYPE = 1").toInt());
    f.form->grab().save(QDir(folder).filePath("TabSheetObjects-pictures.png"));
}

} // namespace
