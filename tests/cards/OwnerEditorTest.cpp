// The card owner editor on a real database: the stored extra-field text,
// the editor's posting of owners and its extra-field pages.
#include "CardsWindowFixture.h"
#include "Shots.h"
#include "RecordedQuestions.h"

#include "CardFieldsText.h"
#include "CommonTexts.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormCard.h"
#include "OperatorQuestions.h"
#include "TDBEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An entry is the field's number as eight hex digits followed directly by its value: 10 gives
// 0000000a and 26 gives 0000001a. The notes travel as one more entry under 00000000.
TEST(CardFieldsText, EntriesRoundTripThroughTheStoredText)
{
    // The comma, the quotes and the line break are the characters that could break a quoted,
    // comma-separated text.
    const QString notes = QStringLiteral("Первая строка, с запятой\r\nвторая \"в кавычках\"");
    const QStringList entries =
        CardFieldEntries(notes, {{10, QStringLiteral("AB 123")}, {11, QString()}, {26, QStringLiteral("O'Brien,jr")}});
    const QString text = CardFieldsText(entries);
    EXPECT_EQ(entries, (QStringList{"00000000" + notes, "0000000aAB 123", "0000001aO'Brien,jr"}))
        << "notes first, empty values left out, keys in lower case";
    EXPECT_EQ(ReadCardFieldEntries(text), entries);
    const QMap<int, QString> values = CardFieldValues(text);
    EXPECT_EQ(values.value(NotesFieldId), notes) << "the line break survives";
    EXPECT_EQ(values.value(26), QStringLiteral("O'Brien,jr"));
    // Empty notes and an empty field leave no entries, and no entries give an empty text rather
    // than a pair of quotes.
    EXPECT_TRUE(CardFieldsText(CardFieldEntries(QString(), {{10, QString()}})).isEmpty());
    // Keys another writer stored in upper case read the same.
    EXPECT_EQ(CardFieldValues(QStringLiteral("0000001AСиний")).value(26), QStringLiteral("Синий"));
    // The case of the key is ignored in the comparison, while a value that differs by one letter
    // makes the entries differ.
    EXPECT_TRUE(SameCardFieldEntries({"0000001Aх"}, {"0000001aх"}));
    EXPECT_FALSE(SameCardFieldEntries({"0000001aх"}, {"0000001aу"}));
}

// A test calls start() first, which fills the database and opens the main window, and then usually
// open(), which puts the owners' table on a row and builds the editor over it. The editor and the
// tests work on the same table, so a value set through t() is part of the edit that PostRequest()
// saves.
class OwnerEditor : public ::testing::Test
{
protected:
    // The rows given replace the default statement, they are not added to it, so a test that also
    // needs owner 103 without fields must repeat that UPDATE. They run before f.start(), so the
    // window opens on the changed data.
    void start(const QStringList &extraRows = {})
    {
        f.seedSite();
        f.db.run(extraRows.isEmpty() ? QStringList{"UPDATE CARDS SET FIELDS=NULL WHERE ID=103"} : extraRows);
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    }
    // Members are destroyed in reverse order, so questions would take its hooks away before the
    // editor went. Closing the editor here lets a question asked at the close still be answered
    // and recorded.
    void TearDown() override { editor.reset(); }
    // The new editor is built before the assignment destroys the old one, so for a moment both
    // exist; a test that needs the old one gone first resets it itself. A reference from an
    // earlier call is dead after this one.
    TFormCard &open(int owner)
    {
        EXPECT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), owner));
        editor = std::make_unique<TFormCard>(*f.form, 0);
        return *editor;
    }
    const TDMTables &t() { return f.form->Tables(); }
    // Finds the box by the field's ID, kept in its tag property, and not by its place on the
    // pages. The result is null for a field without a box, and the tests use it unchecked, so the
    // ID must exist in FIELDS.
    QComboBox *combo(int id)
    {
        for (QComboBox *c : editor->AddFieldList)
            if (c->property("tag").toInt() == id)
                return c;
        return nullptr;
    }
    // Gives one text for each owner event, with the columns joined by bars, such as 102|7|паспорт.
    // The tests below expect type 6 after an insert, 7 after an edit and 8 after a delete.
    QStringList journal()
    {
        return f.db.rows("SELECT PCARD, COMMENTTYPE, COMMENT FROM EVENTS WHERE EVENT=5 AND PCARD>0 ORDER BY D, T");
    }

    CardsWindowFixture f;
    std::unique_ptr<TFormCard> editor;
    RecordedQuestions questions;
    // Short names for the recorder's own members, not copies: setting answer changes the next
    // reply. They must stay below questions, which has to be constructed before they bind to it.
    QStringList &asked = questions.asked;
    bool &answer = questions.answer;
};

TEST_F(OwnerEditor, ExtraFieldsAreShownEditedAndStoredWithTheNotes)
{
    start();
    TFormCard &e = open(102);
    EXPECT_EQ(combo(10)->currentText(), QStringLiteral("O'Brien"));
    EXPECT_EQ(combo(11)->currentText(), QStringLiteral("Синий"));
    EXPECT_EQ(combo(10)->count(), 2) << "the values offered for the field";
    // The comma checks that a typed value is quoted on its way into the stored text and does not
    // split into two entries.
    combo(10)->setEditText(QStringLiteral("CD, 456"));
    e.MemoNotes->setPlainText(QStringLiteral("строка 1\nстрока 2"));
    e.EditComment->setText(QStringLiteral("паспорт"));
    ASSERT_TRUE(e.PostRequest());
    const QString stored = f.db.scalar("SELECT CAST(FIELDS AS VARCHAR(1000)) FROM CARDS WHERE ID=102").toString();
    EXPECT_EQ(CardFieldValues(stored).value(10), QStringLiteral("CD, 456"));
    // The edit box separates lines with \n, and the stored notes hold \r\n.
    EXPECT_EQ(CardFieldValues(stored).value(NotesFieldId), QStringLiteral("строка 1\r\nстрока 2"));
    EXPECT_FALSE(f.db.scalar("SELECT DFIELDS FROM CARDS WHERE ID=102").isNull());
    // The comment typed in the editor ends up in the journal row of this save.
    EXPECT_EQ(journal(), QStringList{"102|7|паспорт"});
}

TEST_F(OwnerEditor, AnUnchangedSaveLeavesTheFieldsAndTheirStampAlone)
{
    // The key is stored in upper case on purpose. The program writes keys in lower case, so a
    // needless rewrite would show in the text as well as in the stamp.
    start({"UPDATE CARDS SET DFIELDS='2020-05-05 10:00:00', FIELDS='\"0000000AAB 123\"' WHERE ID=101"});
    TFormCard &e = open(101);
    combo(10)->setEditText(QStringLiteral("XX"));
    combo(10)->setEditText(QStringLiteral("AB 123")); // typed and restored
    e.MemoNotes->setPlainText(QString());
    ASSERT_TRUE(e.PostRequest());
    // Both conditions sit in one query, so the count is 1 only if the text and the stamp are both
    // untouched.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=101 AND DFIELDS='2020-05-05 10:00:00' "
                          "AND FIELDS='\"0000000AAB 123\"'")
                  .toInt(),
              1)
        << f.db.rows("SELECT CAST(FIELDS AS VARCHAR(200)), DFIELDS FROM CARDS WHERE ID=101").join(' ').toStdString();
    // The owner's row itself was still posted: DMODIFY is filled although DFIELDS kept its old
    // value.
    EXPECT_FALSE(f.db.scalar("SELECT DMODIFY FROM CARDS WHERE ID=101").isNull());
}

TEST_F(OwnerEditor, InsertAndDeleteAreJournaledAndARestrictedFirmIsRefused)
{
    start();
    t().TableCards->append(); // as the table tools do before opening the editor
    // Built directly, because open() would first move the table to a stored owner and the new row
    // would be lost.
    editor = std::make_unique<TFormCard>(*f.form, 0);
    ASSERT_TRUE(IsInserting(t().TableCards));
    t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QStringLiteral("Новиков"));
    ASSERT_TRUE(editor->PostRequest());
    const int id = t().TableCards->fieldByName(QStringLiteral("ID"))->asInteger();
    // No comment was typed, so the journal holds a NULL, which rows() gives as the word null.
    EXPECT_EQ(journal(), QStringList{QStringLiteral("%1|6|null").arg(id)});

    // The operator may not see firm 6: moving the owner there is refused with 9203.
    f.form->CFirmFilter = QStringLiteral("not((PFirm=6))");
    editor->SetReference(QStringLiteral("PFIRM"), 6);
    EXPECT_FALSE(editor->PostRequest());
    EXPECT_TRUE(asked.contains(GetStr(9203)));
    EXPECT_TRUE(IsEditing(t().TableCards)) << "the edits stay";
    // Read from the database, not from the table, which still holds the refused 6. A NULL also
    // reads as 0 here.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT PFIRM FROM CARDS WHERE ID=%1").arg(id)).toInt(), 0);
    CancelTable(t().TableCards);
}

TEST_F(OwnerEditor, ADeleteIsJournaledAfterTheRowIsGone)
{
    start();
    open(103);
    t().TableCards->remove(); // an owner without journal rows may be deleted
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID=103").toInt(), 0);
    // Counts by event and type alone, without the PCARD>0 condition that journal() has.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT=5 AND COMMENTTYPE=8").toInt(), 1);
}

TEST_F(OwnerEditor, TheDuplicateNameQuestionIsForNewOwnersOnly)
{
    start();
    TFormCard &e = open(101);
    e.ActionCheckSameFIO->setChecked(true);
    // The check for namesakes is switched on and the row is in edit, yet a stored owner is saved
    // without the question.
    t().TableCards->edit();
    ASSERT_TRUE(e.PostRequest());
    EXPECT_TRUE(asked.isEmpty());
    t().TableCards->append();
    // The first element is spelled as a pair so that the list's type can be deduced from it. The
    // surname is in lower case, so the question must also come when only the case of the letters
    // differs.
    for (const auto &[column, value] : {std::pair{"NAME1", "иванов"}, {"NAME2", "Иван"}, {"NAME3", ""}})
        t().TableCards->fieldByName(QString::fromLatin1(column))->setValue(QString::fromUtf8(value));
    // Answering No to the question makes PostRequest() give up, and the new row stays pending
    // until it is cancelled below.
    answer = false;
    EXPECT_FALSE(e.PostRequest());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Владелец с таким ФИО уже есть.")));
    CancelTable(t().TableCards);
}

TEST_F(OwnerEditor, FieldNamesChoosePagesAndTypesChooseTheCase)
{
    // The part of NAME before the bar is the page: Вес|Рост goes to the page Вес, and
    // Заметки|Прочее makes a page with the same title as the notes. The type 3 of field 14 is what
    // turns its text to upper case.
    start({"UPDATE CARDS SET FIELDS=NULL WHERE ID=103",
           "INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (12, 3, 'Вес|Рост', 0)",
           "INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (13, 4, 'Заметки|Прочее', 0)",
           "INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (14, 5, 'Код', 3)"});
    TFormCard &e = open(103);
    QStringList shown;
    // Hidden pages stay in the tab control, so count() alone would also list pages the operator
    // does not see.
    for (int i = 0; i < e.PageControlFields->count(); ++i)
        if (e.PageControlFields->isTabVisible(i))
            shown << e.PageControlFields->tabText(i);
    EXPECT_EQ(shown, (QStringList{"Даты", "Вес", "Поля", "Заметки", "Заметки"}))
        << "a field shows the weight page; a second page named as the notes";
    combo(14)->setEditText(QStringLiteral("ab12"));
    EXPECT_EQ(combo(14)->currentText(), QStringLiteral("AB12"));
}

TEST_F(OwnerEditor, AnOwnerTheListsFilterHidesAfterTheSaveIsTold)
{
    start();
    // The owner passes this filter when the editor opens and fails it once renamed, so the saved
    // row drops out of the list.
    FilterTable(t().TableCards, QStringLiteral("NAME1<>'Скрытый'"));
    TFormCard &e = open(102);
    t().TableCards->edit();
    t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QStringLiteral("Скрытый"));
    // False does not mean unsaved here: the new name is in the database, but the owner can no
    // longer be found in the filtered list. Callers must not take the result as proof that nothing
    // was written.
    EXPECT_FALSE(e.PostRequest());
    EXPECT_EQ(f.db.scalar("SELECT NAME1 FROM CARDS WHERE ID=102").toString(), QStringLiteral("Скрытый")) << "saved";
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Не выбран введенный владелец.")));
}

} // namespace

namespace {

// The dates page shows the program's date form, and a dismissal date typed in
// that form is stored as that day.
// "Карточка..." previews with the layout chosen last, also after the editor
// was closed and opened again.
TEST_F(OwnerEditor, ThePersonalCardsLayoutIsKeptForTheNextOpening)
{
    start();
    EXPECT_EQ(open(101).ActionPerCard->property("tag").toInt(), 0) << "none chosen yet";
    editor->ActionPerCard->setProperty("tag", 7);
    // The first editor has to be gone before the next is built, so the number 7 must be kept
    // somewhere that outlives the editor and its action.
    editor.reset();
    EXPECT_EQ(open(102).ActionPerCard->property("tag").toInt(), 7);
}

TEST_F(OwnerEditor, DatesShowAndTakeTheProgramsDateForm)
{
    // Day 2 and month 11 differ, so a swapped order would show: 2026-11-02 must read 02.11.2026.
    start({"UPDATE CARDS SET DCREATE='2026-11-02 08:00:00' WHERE ID=101"});
    TFormCard &e = open(101);
    auto *created = e.findChild<QLineEdit *>(QStringLiteral("DBEditDCREATE"));
    auto *dismissed = e.findChild<TDBEdit *>(QStringLiteral("DBEditDDIVORCE"));
    ASSERT_NE(created, nullptr);
    ASSERT_NE(dismissed, nullptr);
    EXPECT_EQ(created->text(), QStringLiteral("02.11.2026 08:00:00"));
    t().TableCards->edit();
    dismissed->setText(QStringLiteral("10.01.2026 00:00:00"));
    // Text set by code does not count as typed in a line edit, so the flag is raised by hand
    // before updateRecord() passes the text to the field.
    dismissed->setModified(true);
    dismissed->updateRecord();
    ASSERT_TRUE(e.PostRequest());
    EXPECT_EQ(f.db.scalar("SELECT CAST(DDIVORCE AS DATE) FROM CARDS WHERE ID=101").toDate(), QDate(2026, 1, 10));
}

} // namespace

namespace {

// Owner 101 as stored, name and dismissal date joined by a bar, such as "Иванов|" when there is no
// date. COALESCE is needed because joining a NULL would make the whole result NULL and hide the
// name.
QString ownerName(TemplateDatabase &db)
{
    return db.scalar("SELECT NAME1 || '|' || COALESCE(CAST(DDIVORCE AS DATE), '') FROM CARDS WHERE ID=101").toString();
}

// A value the database or the field refuses leaves the editor open with the
// edits kept and tells the operator in our words, without offering to end
// the program; Cancel then brings the owner back as stored, and a corrected
// value is saved.
TEST_F(OwnerEditor, ARefusedSaveKeepsTheEditorAndItsEdits)
{
    start();
    const QString stored = ownerName(f.db);
    // The name is refused for its 40 letters. The dates are both 31 February, once as bare digits
    // and once with dots, so both ways of typing must end in the same message.
    const struct
    {
        const char *column;
        QString text;
        QString says;
    } cases[] = {{"NAME1", QString(40, QChar(u'Щ')), "длиннее"},
                 {"DDIVORCE", "31022026", "такой даты нет"},
                 {"DDIVORCE", "31.02.2027", "такой даты нет"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The same recorder serves all the cases, so texts from the last one, including the
        // question at its close, must go before the messages are counted.
        asked.clear();
        answer = false; // "Сохранить изменения?" at the close: No
        TFormCard &e = open(101);
        t().TableCards->edit();
        // Set as a paste or a program would, past any edit box's own limit.
        if (c.column == QLatin1String("NAME1"))
            t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(c.text);
        else {
            auto *edit = e.findChild<TDBEdit *>(QStringLiteral("DBEdit") + QLatin1String(c.column));
            ASSERT_NE(edit, nullptr);
            edit->setText(c.text);
            edit->setModified(true);
        }
        // accept() is virtual, so a call through the base class still runs the editor's own
        // handling of OK.
        static_cast<QDialog &>(e).accept(); // OK
        EXPECT_NE(e.result(), QDialog::Accepted);
        // One message in all: the refusal is told once and no second question follows it.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(c.says)) << asked[0].toStdString();
        EXPECT_TRUE(IsEditing(t().TableCards)) << "the edits stay to be corrected";
        if (const QString shots = qEnvironmentVariable("GARDIX_SHOTS"); !shots.isEmpty())
            e.grab().save(QDir(shots).filePath(QStringLiteral("OwnerEditorRefused%1.png").arg(c.column)));
        static_cast<QDialog &>(e).reject(); // Отмена
        // The answer No at the close drops the edit, so the table is back in browsing and the
        // owner reads as before.
        EXPECT_FALSE(IsEditing(t().TableCards));
        EXPECT_EQ(ownerName(f.db), stored);
    }
    TFormCard &e = open(101);
    t().TableCards->edit();
    t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QString(40, QChar(u'Щ')));
    EXPECT_FALSE(e.PostRequest());
    // No new edit() is needed, because the refused post left the table in edit.
    t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QStringLiteral("Иванов-Щукин"));
    EXPECT_TRUE(e.PostRequest()) << "the same edit saves once corrected";
    EXPECT_TRUE(ownerName(f.db).startsWith(QStringLiteral("Иванов-Щукин|")));
}

// Moving to another owner asks the close request first: Cancel stays on
// the owner with the edit, No drops it, Yes stores it; then the next owner
// of the list is shown. Ctrl+Right moves even from inside a name edit.
TEST_F(OwnerEditor, TheNextOwnerComesAfterTheCloseRequest)
{
    start();
    const auto current = [this] { return t().TableCards->fieldByName(QStringLiteral("ID"))->asInteger(); };
    ASSERT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), 101));
    // The neighbour is read from the list itself, so the test does not depend on how the owners
    // are sorted.
    t().TableCards->next();
    const int next = current();
    ASSERT_NE(next, 101);
    const QString stored = ownerName(f.db);
    const struct
    {
        QMessageBox::StandardButton answer;
        int shown;
        bool keptEditing;
        QString name;
    } cases[] = {{QMessageBox::Cancel, 101, true, stored},
                 {QMessageBox::No, next, false, stored},
                 {QMessageBox::Yes, next, false, QStringLiteral("Иванов-Новый")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        TFormCard &e = open(101);
        QStringList shown;
        // Takes the place of the hook that RecordedQuestions set, so these texts go to shown and
        // not to asked. It holds this pass's locals by reference and is replaced on the next pass
        // or after the loop.
        SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
            shown << text;
            // This box is built for the picture and never run; the reply comes from the case.
            QMessageBox question(QMessageBox::Question, e.windowTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            SaveShotOver(e, question, QStringLiteral("OwnerEditorNextAsksFirst"));
            return c.answer;
        });
        e.show();
        QApplication::setActiveWindow(&e);
        e.DBEditName1->setFocus();
        t().TableCards->edit();
        t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QStringLiteral("Иванов-Новый"));
        QTest::keyClick(e.DBEditName1, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(shown.size(), 1) << "the close request asks once";
        EXPECT_EQ(current(), c.shown);
        EXPECT_EQ(IsEditing(t().TableCards), c.keptEditing);
        // The name edit must follow the table: after Cancel it shows the typed name, after No or
        // Yes the next owner's.
        EXPECT_EQ(e.DBEditName1->text(), t().TableCards->fieldByName(QStringLiteral("NAME1"))->asString());
        if (c.answer == QMessageBox::Yes)
            SaveShot(e, QStringLiteral("OwnerEditorNextOwnerShown"));
        editor.reset(); // an edit left is cancelled
        // Compares names without the date. A text with no bar, as in the Yes case, is returned
        // whole by section().
        EXPECT_EQ(ownerName(f.db).section(u'|', 0, 0), c.name.section(u'|', 0, 0));
        ASSERT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), 101));
    }
    // Without an edit nothing is asked; the navigator's refresh keeps the owner.
    SetMessageDialogHook([](const QString &text, QMessageBox::Icon) {
        ADD_FAILURE() << text.toStdString();
        return QMessageBox::Cancel;
    });
    TFormCard &e = open(next);
    e.ActionPrior->trigger();
    EXPECT_EQ(current(), 101);
    e.ActionNavRefresh->trigger();
    EXPECT_EQ(current(), 101);
    // Taking a photo with the camera and loading one from a file are to be allowed or barred
    // together.
    EXPECT_EQ(e.ActionCreatePhoto->isEnabled(), e.ActionLoadPhoto->isEnabled());
    SetMessageDialogHook({});
}

// A photo is loaded into a stored owner: the row goes into edit and the
// picture is saved with him; a file that is no picture is refused.
TEST_F(OwnerEditor, APhotoIsLoadedForAStoredOwnerAndOnlyAPicture)
{
    start();
    QTemporaryDir dir;
    // The name says JPEG and the content is plain text, so the refusal must come from reading the
    // file and not from its extension.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    const QString picture = dir.filePath(QStringLiteral("face.png"));
    {
        // The block closes the file, so its bytes are on disk before LoadPhoto() reads it.
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("no picture here");
    }
    QImage face(30, 40, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    ASSERT_TRUE(face.save(picture));
    TFormCard &e = open(102);
    EXPECT_FALSE(e.LoadPhoto(text));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("не является изображением")));
    // A refused file must not have put the row into edit, so there is nothing to cancel before the
    // next try.
    EXPECT_FALSE(IsEditing(t().TableCards));
    // The test does not call edit() itself: LoadPhoto() has to do that for the save below to store
    // the picture.
    EXPECT_TRUE(e.LoadPhoto(picture));
    ASSERT_TRUE(e.PostRequest());
    // The stored length must equal the file's, so a photo that was scaled or encoded anew on
    // loading would most likely fail here.
    EXPECT_EQ(f.db.scalar("SELECT OCTET_LENGTH(PHOTO) FROM CARDS WHERE ID=102").toLongLong(), QFileInfo(picture).size());
}

} // namespace
