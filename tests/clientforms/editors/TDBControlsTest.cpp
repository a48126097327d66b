#include "DataSetTableModel.h"
#include "Dialogs.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "Field.h"
#include "GridFieldDelegate.h"
#include "Shots.h"
#include "TColumnEh.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBLookupComboBox.h"
#include "TDBGridEh.h"
#include "TDBText.h"
#include "TemplateDatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Parts with a flag and a kind, the kinds a lookup list over a second
// table; a shown form holds the controls under test.
class ControlsFixture
{
public:
    ControlsFixture()
    {
        db.run({"CREATE TABLE DCKINDS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
                "CREATE TABLE DCPARTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), FLAG CHAR(1),"
                " KIND INTEGER)"});
        db.run({"INSERT INTO DCKINDS VALUES (1, 'Door')", "INSERT INTO DCKINDS VALUES (2, 'Gate')",
                "INSERT INTO DCKINDS VALUES (3, 'Turnstile')", "INSERT INTO DCPARTS VALUES (1, 'Alpha', 'T', 2)",
                "INSERT INTO DCPARTS VALUES (2, 'Beta', 'F', 3)", "INSERT INTO DCPARTS VALUES (3, 'Gamma', NULL, NULL)"});
        for (TFTable *table : {&kinds, &parts}) {
            table->setDatabase(&db.db());
            table->setTransaction(&read);
        }
        kinds.setTableName("DCKINDS");
        kinds.setIndexFieldNames("ID");
        kinds.open();
        parts.setTableName("DCPARTS");
        parts.setIndexFieldNames("ID");
        kind = parts.addField("LKIND", FieldType::String, FieldKind::Lookup, 30);
        kind->lookupDataSet = &kinds;
        kind->keyFields = "KIND";
        kind->lookupKeyFields = "ID";
        kind->lookupResultField = "NAME";
        parts.open();
        new QVBoxLayout(&form);
        form.show();
        QApplication::setActiveWindow(&form);
    }

    template <typename Control>
    Control *add(const char *field)
    {
        auto *control = new Control;
        form.layout()->addWidget(control);
        control->setField(parts.fieldByName(field));
        QApplication::processEvents();
        return control;
    }
    QString stored(const QString &column, int id)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM DCPARTS WHERE ID = %2").arg(column).arg(id)).toString();
    }

    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable kinds, parts;
    Field *kind;
    QWidget form;
};

} // namespace

// The box shows the flag of each record; a click writes the other value,
// editing the row first; a read-only box keeps its record as it is.
TEST(TDBCheckBox, FollowsTheRecordAndWritesItsValues)
{
    ControlsFixture f;
    auto *box = f.add<TDBCheckBox>("FLAG");
    box->setValueChecked("T;Y");
    box->setValueUnchecked("F");
    EXPECT_TRUE(box->isChecked());
    f.parts.next();
    EXPECT_FALSE(box->isChecked());
    f.parts.next();
    EXPECT_FALSE(box->isChecked()) << "an empty flag is not ticked";

    f.parts.first();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(f.parts.state(), DataSetState::Edit);
    EXPECT_FALSE(box->isChecked());
    f.parts.post();
    EXPECT_EQ(f.stored("FLAG", 1), "F");
    QTest::mouseClick(box, Qt::LeftButton);
    f.parts.post();
    EXPECT_EQ(f.stored("FLAG", 1), "T") << "the first checked value is written";

    box->setReadOnly(true);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(f.parts.state(), DataSetState::Browse);
}

// Typed text reaches the field when the row posts; a move shows the next
// record's text; a read-only field cannot be typed into.
TEST(TDBComboBox, TypedTextIsPostedWithTheRow)
{
    ControlsFixture f;
    auto *combo = f.add<TDBComboBox>("NAME");
    combo->addItems({"Delta", "Epsilon"});
    EXPECT_EQ(combo->currentText(), "Alpha");
    int changes = 0;
    QObject::connect(combo, &TDBComboBox::changed, [&] { ++changes; });
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Omega");
    EXPECT_EQ(changes, 5);
    f.parts.edit();
    f.parts.post();
    EXPECT_EQ(f.stored("NAME", 1), "Omega");

    QTest::keyClick(combo, Qt::Key_Down); // a pick from the list
    f.parts.edit();
    f.parts.post();
    EXPECT_EQ(f.stored("NAME", 1), "Epsilon");

    f.parts.next();
    EXPECT_EQ(combo->currentText(), "Beta");
    f.parts.fieldByName("NAME")->setReadOnly(true);
    f.parts.first();
    EXPECT_TRUE(combo->lineEdit()->isReadOnly());
}

// The box shows a field whose text names an item other than the list's
// first: entering and leaving it, again and again, is no change of the row.
TEST(TDBComboBox, LeavingTheBoxUntouchedLeavesTheRowAlone)
{
    ControlsFixture f;
    auto *combo = f.add<TDBComboBox>("NAME");
    auto *next = f.add<TDBEdit>("FLAG");
    combo->addItems({"Beta", "Alpha"});
    EXPECT_EQ(combo->currentText(), "Alpha");
    int changes = 0;
    QObject::connect(combo, &TDBComboBox::changed, [&] { ++changes; });
    for (int visit = 0; visit < 2; ++visit) {
        combo->setFocus();
        next->setFocus();
        QApplication::processEvents();
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.parts.state(), DataSetState::Browse);

    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Beta");
    next->setFocus();
    EXPECT_EQ(f.parts.state(), DataSetState::Edit) << "a typed text still edits";
    f.parts.post();
    EXPECT_EQ(f.stored("NAME", 1), "Beta");
}

// New items bind the combo box to its field again, so that it shows the
// field's value; the same items leave it alone, an edit under way included.
TEST(TDBComboBox, NewItemsShowTheFieldAgainTheSameItemsChangeNothing)
{
    ControlsFixture f;
    auto *combo = f.add<TDBComboBox>("NAME");
    SetDBComboBoxItems(combo, {"Delta", "Epsilon"});
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "Alpha") << "the field's value, not the first item";

    combo->lineEdit()->setText("Omeg");
    SetDBComboBoxItems(combo, {"Delta", "Epsilon"});
    EXPECT_EQ(combo->currentText(), "Omeg") << "the same items: the edit stays";
    SetDBComboBoxItems(combo, {"Zeta"});
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "Alpha") << "new items: the field's value again";

    QComboBox plain;
    SetDBComboBoxItems(&plain, {"Zeta"});
    EXPECT_EQ(plain.count(), 0) << "not a data-aware combo box";
}

// The list holds every kind; it shows the record's kind, none without one;
// a pick writes the key, and the lookup dataset keeps its record.
TEST(TDBLookupComboBox, ListsTheKindsAndWritesTheKey)
{
    ControlsFixture f;
    f.kinds.last();
    auto *list = f.add<TDBLookupComboBox>("LKIND");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), "Turnstile");
    EXPECT_EQ(list->currentText(), "Gate");
    EXPECT_EQ(f.kinds.fieldByName("ID")->asInteger(), 3) << "the list's dataset stays where it was";
    f.parts.last();
    EXPECT_EQ(list->currentIndex(), -1);

    f.parts.first();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up); // a pick by key, as a user makes it
    EXPECT_EQ(f.parts.state(), DataSetState::Edit);
    EXPECT_EQ(f.parts.fieldByName("KIND")->asInteger(), 1);
    EXPECT_EQ(f.kind->displayText(), "Door");
    f.parts.post();
    EXPECT_EQ(f.stored("KIND", 1), "1");

    f.parts.edit();
    f.parts.fieldByName("KIND")->setValue(3);
    EXPECT_EQ(list->currentText(), "Turnstile") << "the list follows its key field";
    f.parts.cancel();
    EXPECT_EQ(list->currentText(), "Door");

    // A kind added meanwhile is there at the next drop-down.
    f.db.run({"INSERT INTO DCKINDS VALUES (4, 'Barrier')"});
    f.kinds.refresh();
    list->showPopup();
    EXPECT_EQ(list->count(), 4);
    list->hidePopup();
}

TEST(TDBText, ShowsTheFieldOfTheRecord)
{
    ControlsFixture f;
    auto *text = f.add<TDBText>("LKIND");
    EXPECT_EQ(text->text(), "Gate");
    f.parts.next();
    EXPECT_EQ(text->text(), "Turnstile");
    f.parts.close();
    EXPECT_EQ(text->text(), "");
}

// A control of a field made at open (NAME is no declared field): the close
// frees that field and the next open makes another, which the control finds
// again by its name.
TEST(TDBEdit, FollowsItsColumnAcrossACloseAndAnOpen)
{
    ControlsFixture f;
    auto *edit = f.add<TDBEdit>("NAME");
    EXPECT_EQ(edit->text(), "Alpha");
    f.parts.close();
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(edit->field(), nullptr);
    f.parts.open();
    f.parts.next();
    EXPECT_EQ(edit->text(), "Beta");
    ASSERT_NE(edit->field(), nullptr);
    EXPECT_EQ(edit->field()->fieldName(), "NAME");
}

// A text typed over a record and not written yet stays when a refresh
// brings the record again (another operator saved it meanwhile), and the
// save writes it over the other's change; another record shows its own.
template <typename Box>
void typedTextOutlivesARefresh(QLineEdit *(*typing)(Box *))
{
    ControlsFixture f;
    auto *box = f.add<Box>("NAME");
    QLineEdit *line = typing(box);
    box->setFocus();
    QTest::keyClicks(line, "X");
    f.db.run({"UPDATE DCPARTS SET FLAG = 'F' WHERE ID = 1"});
    f.parts.refresh();
    EXPECT_EQ(line->text(), "AlphaX");
    box->updateRecord();
    f.parts.post();
    EXPECT_EQ(f.stored("NAME", 1), "AlphaX");
    EXPECT_EQ(f.stored("FLAG", 1), "F");

    QTest::keyClicks(line, "Y");
    f.parts.next();
    EXPECT_EQ(line->text(), "Beta");
    f.parts.refresh();
    EXPECT_EQ(line->text(), "Beta");
}

TEST(TDBEdit, TypedTextOutlivesARefreshOfItsRecord)
{
    typedTextOutlivesARefresh<TDBEdit>([](TDBEdit *edit) -> QLineEdit * { return edit; });
}

TEST(TDBComboBox, TypedTextOutlivesARefreshOfItsRecord)
{
    typedTextOutlivesARefresh<TDBComboBox>([](TDBComboBox *combo) { return combo->lineEdit(); });
}

// Typed values through the shared edit, as in a form or a grid cell: a text
// takes at most its column's size, and a value that cannot stand is told in
// our words while the stored row stays as it was; Cancel drops it.
TEST(TDBEdit, TakesItsColumnsSizeAndTellsABadValueInOurWords)
{
    ControlsFixture f;
    f.db.run({"CREATE TABLE DCTIMES (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), QTY INTEGER, MADE DATE,"
              " TM TIME)",
              "INSERT INTO DCTIMES VALUES (1, 'Old', 5, '2026-01-10', '08:00')"});
    TFTable times;
    times.setDatabase(&f.db.db());
    times.setTransaction(&f.read);
    times.setTableName("DCTIMES");
    times.open();
    QStringList shown;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        shown << text;
        return QMessageBox::Ok;
    });
    const auto stored = [&] { return f.db.rows("SELECT QTY, MADE, TM FROM DCTIMES WHERE ID = 1"); };
    const QStringList before = stored();
    const struct
    {
        const char *column, *typed, *says; // says: empty when the value is taken
    } cases[] = {
        {"NAME", "Очень длинное имя", ""},
        {"QTY", "abc", "«abc» — не целое число"},
        {"QTY", "99999999999", "вне допустимых значений"},
        {"MADE", "31.02.2026", "такой даты нет"},
        {"MADE", "31022026", "такой даты нет"},
        {"TM", "25:99", "такого времени нет"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        shown.clear();
        auto *edit = new TDBEdit;
        f.form.layout()->addWidget(edit);
        edit->setField(times.fieldByName(c.column));
        edit->setText(QString::fromUtf8(c.typed));
        edit->setModified(true);
        const bool saved = RunGuarded(
            [&] {
                edit->updateRecord();
                times.post();
            },
            &times);
        if (!*c.says) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(f.db.scalar("SELECT NAME FROM DCTIMES WHERE ID = 1").toString(), QStringLiteral("Очень длин"));
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.says))) << shown[0].toStdString();
        times.cancel();
        EXPECT_EQ(edit->text(), times.fieldByName(c.column)->displayText()) << "Cancel shows the stored value again";
        delete edit;
    }
    EXPECT_EQ(stored(), before) << "nothing but the name was stored";
    SetMessageDialogHook({});

    auto *combo = new TDBComboBox;
    f.form.layout()->addWidget(combo);
    combo->setField(times.fieldByName("NAME"));
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Fifteen letters");
    EXPECT_EQ(combo->currentText(), QStringLiteral("Fifteen le")) << "a combo box's text takes the size too";
}

// A value refused as the focus leaves its box, in an edit and in a combo
// box: the operator is told once, the box keeps his text and takes the
// focus back, the row stays in edit with its field as stored, so that he
// corrects it or cancels. Cancel shows the stored value, and visiting the
// box again afterwards leaves the row alone.
template <typename Box>
void refusedOnExit(QLineEdit *(*typing)(Box *))
{
    ControlsFixture f;
    f.db.run({"ALTER TABLE DCPARTS ADD MADE DATE", "UPDATE DCPARTS SET MADE = '2026-01-10'"});
    f.parts.close();
    f.parts.open();
    f.form.resize(320, 90);
    QStringList shown;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        shown << text;
        return QMessageBox::Ok;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    const struct
    {
        const char *column, *typed, *says;
    } cases[] = {
        {"MADE", "31.02.2026", "такой даты нет"},
        {"KIND", "abc", "не целое число"}, // a number column: refused before it reaches the field
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        shown.clear();
        auto *box = f.add<Box>(c.column);
        auto *next = f.add<TDBEdit>("NAME");
        const QString stored = f.parts.fieldByName(c.column)->displayText();
        QLineEdit *line = typing(box);
        box->setFocus();
        line->selectAll();
        QTest::keyClicks(line, c.typed);
        next->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.says))) << shown[0].toStdString();
        EXPECT_EQ(line->text(), c.typed) << "the typed text stays";
        EXPECT_TRUE(box->hasFocus()) << "the box takes the focus back";
        EXPECT_EQ(line->selectedText(), c.typed);
        EXPECT_EQ(f.parts.state(), DataSetState::Edit) << "Cancel is offered";
        EXPECT_EQ(f.parts.fieldByName(c.column)->displayText(), stored) << "the field keeps its value";
        SaveShot(f.form, QStringLiteral("%1RefusedOnLeaving%2").arg(box->metaObject()->className(), c.column));

        f.parts.cancel();
        EXPECT_EQ(line->text(), stored);
        for (int visit = 0; visit < 2; ++visit) {
            box->setFocus();
            next->setFocus();
            QApplication::processEvents();
        }
        EXPECT_EQ(f.parts.state(), DataSetState::Browse) << "visits after Cancel do not edit the row";
        EXPECT_EQ(shown.size(), 1);
        delete box;
        delete next;
    }
    EXPECT_EQ(f.db.rows("SELECT KIND, MADE FROM DCPARTS WHERE ID = 1"), QStringList{"2|2026-01-10"});
}

TEST(TDBEdit, AValueRefusedOnLeavingKeepsTheTextAndTheFocus)
{
    refusedOnExit<TDBEdit>([](TDBEdit *edit) -> QLineEdit * { return edit; });
}

TEST(TDBComboBox, AValueRefusedOnLeavingKeepsTheTextAndTheFocus)
{
    refusedOnExit<TDBComboBox>([](TDBComboBox *combo) { return combo->lineEdit(); });
}

// The label clicks like a button: a left-button release over it, or a click
// from code, while it is enabled.
TEST(TDBText, ClicksLikeAButton)
{
    ControlsFixture f;
    auto *text = f.add<TDBText>("NAME");
    int clicks = 0;
    QObject::connect(text, &TDBText::clicked, [&] { ++clicks; });
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(text, Qt::RightButton);
    QTest::mousePress(text, Qt::LeftButton);
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(-5, -5)); // dragged off
    EXPECT_EQ(clicks, 1);
    text->click();
    EXPECT_EQ(clicks, 2);

    text->setEnabled(false);
    text->click();
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// A grid column with a pick list is edited through a list of its texts; the
// other columns through a plain edit, a lookup column through the lookup list.
TEST(GridFieldDelegate, APickListColumnEditsThroughItsList)
{
    ControlsFixture f;
    auto *grid = new TDBGridEh;
    f.form.layout()->addWidget(grid);
    grid->setDataSource(&f.parts);
    GridFieldDelegate delegate(grid);
    const int row = grid->dataModel()->activeRow();
    const auto editorOf = [&](const char *field) {
        const QModelIndex cell = grid->model()->index(row, grid->columnByField(field)->index());
        return delegate.createEditor(grid->viewport(), QStyleOptionViewItem(), cell);
    };
    grid->columnByField("NAME")->setPickList({"Delta", "Epsilon"});
    auto *list = qobject_cast<TDBComboBox *>(editorOf("NAME"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), "Epsilon");
    EXPECT_EQ(list->currentText(), "Alpha") << "the field's value shows";
    list->setCurrentIndex(1);
    emit list->activated(1);
    f.parts.edit();
    delegate.setModelData(list, grid->model(), QModelIndex());
    f.parts.post();
    EXPECT_EQ(f.stored("NAME", 1), "Epsilon");
    delete list;
    QWidget *flag = editorOf("FLAG");
    ASSERT_TRUE(qobject_cast<TDBEdit *>(flag));
    EXPECT_EQ(qobject_cast<TDBEdit *>(flag)->maxLength(), 1) << "a cell takes its column's size";
    delete flag;
    QWidget *kind = editorOf("LKIND");
    EXPECT_TRUE(qobject_cast<TDBLookupComboBox *>(kind));
    delete kind;
}
