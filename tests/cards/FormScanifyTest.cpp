// The passport scanning window over the fake recognition kit, on a real
// database: recognised names and bound fields fill the owner row, doubtful
// values are marked, and the kit missing leaves the feature unavailable.
#include "CardsWindowFixture.h"
#include "RecordedQuestions.h"

#include "CardFieldsText.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FormCard.h"
#include "TDBEdit.h"
#include "scanify/FormScanify.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the scanning window from a prepared picture to the stored owner row. start() seeds the
// site, logs in, points the form at the fake kit and makes owner 103 current, so it comes first in
// each test. passport() writes a picture with the side note the fake reads, and recognise() feeds
// it to the window. Saving fills the current row of the owners' dataset, and the row must be
// posted before the database is queried. window() uses the main form's scanner; made() builds a
// separate one with a host the test controls.
class FormScanify : public ::testing::Test
{
protected:
    // The form exists only after f.start, so t(), window() and made() depend on this call. Extra
    // field 12 is added before the form starts, so it is among the fields from the beginning.
    void start(const QStringList &rights = {"RIGHT_CARDS", "RIGHT_CARDS_EDIT", "RIGHT_CPHOTO_LOAD"})
    {
        f.seedSite();
        f.db.run({"INSERT INTO FIELDS (ID, N, NAME) VALUES (12, 3, 'Паспорт|Кем выдан')"});
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        // Set before the first use of the scanner, so that the fake is the kit it finds.
        f.form->ScanKitFolder = QStringLiteral(FAKE_SCANIFY_DIR);
        // Owner 103 starts without a FIELDS text or a photo, so what is found there later came
        // from the test.
        ASSERT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), 103));
    }
    const TDMTables &t() { return f.form->Tables(); }
    TFormScanify &window()
    {
        TFormScanify *w = f.form->Scanner();
        w->show();
        return *w;
    }
    // A passport picture with its recognition side note and the holder's photo.
    QString passport(const QStringList &lines, const char *form = "Passport1")
    {
        // The picture is 500 pixels wide; the frame width expected in the marking test is worked
        // out from that.
        QImage page(500, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(dir.filePath("page.jpg"));
        QImage face(60, 80, QImage::Format_RGB32);
        face.fill(Qt::darkGray);
        face.save(dir.filePath("face.jpg"));
        // The fake appends ".fields" to the picture's path, so the note must bear exactly this
        // name beside it.
        QFile note(dir.filePath("page.jpg.fields"));
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write((QStringList{QStringLiteral("form=") + form, QStringLiteral("photo=face.jpg")} + lines)
                       .join('\n').toUtf8());
        return dir.filePath("page.jpg");
    }
    // A window of its own, with the rights the test gives.
    std::unique_ptr<TFormScanify> made(std::function<bool(const char *)> hasRight = [](const char *) { return true; })
    {
        // The host supplies what the window needs from outside: the kit's folder, the owners, the
        // rights and the extra fields.
        TFormScanify::THost host;
        host.kitFolder = QStringLiteral(FAKE_SCANIFY_DIR);
        // The same dataset as the main form's, so this window also saves to owner 103.
        host.owners = t().TableCards;
        host.hasRight = std::move(hasRight);
        // One extra field is offered: 0000000c is ID 12 in hexadecimal, the field start() added.
        host.extraFields = [] { return QList<TFormScanify::TCardField>{{"0000000c", "Паспорт|Кем выдан", true}}; };
        return std::make_unique<TFormScanify>(std::move(host));
    }
    // The file question is replaced by a function that returns the given path, so no dialog opens
    // and the normal action handler runs to its end.
    void recognise(TFormScanify &w, const QString &file)
    {
        w.askOpenFile = [file] { return file; };
        w.ActionRecogExecute(w.ActionOpenAndRecog);
    }
    // The cast lets one helper read columns of different types as text, for the owner that start()
    // made current.
    QString stored(const char *column)
    {
        return f.db.scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(1000)) FROM CARDS WHERE ID=103").arg(column))
            .toString();
    }

    CardsWindowFixture f;
    RecordedQuestions questions;
    QTemporaryDir dir;
    // The number after the bar holds the flags: 4 marks doubt, 8 a fault, 12 both and 0 neither.
    // Only the patronymic has a rectangle, so it is the one used to check the frame.
    const QStringList names{"PP_SurName=Кузнецов|0", "PP_Name=Андрей|0", "PP_SecName=Павлович|4|100,200,400,240",
                            "PP_Sex=муж.|12", "PP_Ser2=45 12|8", "PP_Num2=654321|0",
                            "PP_Kem=ОВД Центрального р-на|0"};
};

TEST_F(FormScanify, RecognisedNamesAndBoundFieldsFillTheOwner)
{
    start();
    TFormScanify &w = window();
    // Stops the test at once if the fake did not load, since nothing after this would have
    // meaning.
    ASSERT_TRUE(w.isScApiExists);
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - Fake Scanify 1.0")))
        << "the kit's version, 16 characters of it";
    // FAKE_SCANIFY_SOURCES is not set here, so the fake reports 0 sources.
    EXPECT_FALSE(w.ActionScanAndRecog->isEnabled()) << "no scanner source";
    // Bindings by display label, as the registry or a user may name them:
    // series and number both to the passport field join with a blank; the
    // issuer to an extra field named by its page; sex left unbound.
    w.BindField(w.ActionPP_Ser2, QStringLiteral("паспорт"));
    w.BindField(w.ActionPP_Num2, QStringLiteral("Паспорт"));
    w.BindField(w.ActionPP_Kem, QStringLiteral("Паспорт|Кем выдан"));
    // A label that matches no field leaves the value unbound, and the action then reads "Нет".
    w.BindField(w.ActionPP_Sex, QStringLiteral("Нет такого поля"));
    EXPECT_EQ(w.ActionPP_Ser2->text(), QStringLiteral("Паспорт"));
    EXPECT_EQ(w.ActionPP_Sex->text(), QStringLiteral("Нет"));
    // The old text has an entry for field 11 ahead of field 10 and none for 12. The save must
    // therefore keep one, replace one and add one.
    f.db.run({"UPDATE CARDS SET FIELDS='0000000bСиний,0000000aстарый' WHERE ID=103"});
    // The row was changed by SQL behind the dataset, which would otherwise still hold the old
    // FIELDS text when the save merges into it.
    t().TableCards->refresh();

    recognise(w, passport(names));
    ASSERT_TRUE(w.gboxRecog->isVisible()) << questions.asked.join('\n').toStdString();
    EXPECT_EQ(w.edtLastName->text(), QStringLiteral("Кузнецов"));
    EXPECT_EQ(w.edtSex->text(), QStringLiteral("муж.")) << "shown though it is saved nowhere";
    EXPECT_FALSE(w.edtLastName->isReadOnly());
    EXPECT_FALSE(w.imgPhoto->pixmap().isNull());
    ASSERT_TRUE(w.ActionSaveToCards->isEnabled());

    w.ActionSaveExecute(w.ActionSaveToCards);
    // The save only fills the row being edited; posting it makes the values visible to the queries
    // that follow.
    ASSERT_TRUE(PostTable(t().TableCards));
    EXPECT_EQ(f.db.rows("SELECT NAME1, NAME2, NAME3 FROM CARDS WHERE ID=103"),
              QStringList{"Кузнецов|Андрей|Павлович"});
    const QMap<int, QString> values = CardFieldValues(stored("FIELDS"));
    // The series "45 12" and the number "654321" share field 10 and are joined by a blank in that
    // order.
    EXPECT_EQ(values.value(10), QStringLiteral("45 12 654321")) << "the old value replaced, two bindings joined";
    EXPECT_EQ(values.value(11), QStringLiteral("Синий")) << "an unbound field kept";
    EXPECT_EQ(values.value(12), QStringLiteral("ОВД Центрального р-на"));
    EXPECT_FALSE(stored("DFIELDS").isEmpty());
    EXPECT_FALSE(stored("DPHOTO").isEmpty());
    EXPECT_EQ(f.db.scalar("SELECT OCTET_LENGTH(PHOTO) FROM CARDS WHERE ID=103").toInt(),
              QFile(dir.filePath("face.jpg")).size()) << "the kit's JPEG stored as it is";
}

// Checks the colour and hint for each combination of flags, then that a rejected page removes
// them. The patronymic has flags 4, the sex 12, the series 8 and the last name 0.
TEST_F(FormScanify, DoubtfulAndFaultyValuesAreMarked)
{
    start();
    TFormScanify &w = window();
    recognise(w, passport(names));
    // The background is read from the edit's palette, and the unmarked case is compared with a
    // newly made QLineEdit, so the test does not depend on the platform's colours.
    const auto base = [](QLineEdit *e) { return e->palette().color(QPalette::Base); };
    struct Case
    {
        QLineEdit *edit;
        QColor colour;
        const char *hint;
    } cases[] = {{w.edtLastName, QLineEdit().palette().color(QPalette::Base), ""},
                 {w.edtPatronymic, QColor(0xFF, 0xFF, 0x80), "Поле распозналось с сомнением"},
                 {w.edtSex, QColor(0xFF, 0xFF, 0x80), "Поле распозналось с сомнением"}, // both bits: doubt wins
                 {w.edtPspSer, QColor(0xFF, 0x80, 0x80), "Поле распозналось с ошибкой"}};
    for (const Case &c : cases) {
        EXPECT_EQ(base(c.edit), c.colour) << c.edit->text().toStdString();
        EXPECT_EQ(c.edit->toolTip(), QString::fromUtf8(c.hint)) << c.edit->text().toStdString();
    }
    // Entering a value frames it on the page (form 1000 px wide shown at 440).
    w.edtPatronymic->setFocus();
    // The handler is called directly as well, so the result does not depend on a focus event
    // arriving offscreen. Index 2 is the patronymic.
    w.OnEnterEditField(w.EditFields[2]);
    EXPECT_TRUE(w.shapeFieldRect->isVisible());
    // The rectangle runs from 100 to 400, so it is 300 wide. On the 500-pixel picture shown at 440
    // that makes 264, and the frame adds 4, giving 268.
    EXPECT_EQ(w.shapeFieldRect->width(), qRound(440.0 / 500 * 300) + 4);

    // The next recognition starts clean: a page that is no passport is told and leaves nothing.
    recognise(w, passport(names, "DriveLic1"));
    // The list holds this one message, so the first recognition asked nothing. The form id
    // "DriveLic1" alone makes the difference, as the field lines are the same.
    EXPECT_EQ(questions.asked, QStringList{"Входное изображение не является паспортом!"});
    EXPECT_FALSE(w.gboxRecog->isVisible());
    EXPECT_TRUE(w.edtPatronymic->text().isEmpty());
    EXPECT_EQ(w.edtPatronymic->toolTip(), QString());
    EXPECT_FALSE(w.ActionSaveToCards->isEnabled());
}

TEST_F(FormScanify, PhotoRightAndPhotoOnlyDecideWhatIsSaved)
{
    // Without the photo right the texts go, the photo stays.
    start();
    // qstrcmp returns 0 only for the photo right, so each other right is granted. The main form's
    // scanner would use the operator's rights, hence a window of its own.
    auto w = made([](const char *right) { return qstrcmp(right, "RIGHT_CPHOTO_LOAD") != 0; });
    w->show();
    recognise(*w, passport(names));
    w->ActionSaveExecute(w->ActionSaveToCards);
    ASSERT_TRUE(PostTable(t().TableCards));
    // The surname is stored while PHOTO stays null, though the same recognition supplied a photo.
    EXPECT_EQ(f.db.rows("SELECT NAME1, PHOTO FROM CARDS WHERE ID=103"), QStringList{"Кузнецов|null"});
}

// With both options on, saving only the photo must win over closing. The window stays open, and
// the second save, to a file, closes it.
TEST_F(FormScanify, SavingOnlyThePhotoKeepsTheWindowOpen)
{
    start();
    TFormScanify &w = window();
    w.ActionSaveOnlyPhoto->setChecked(true);
    w.ActionCloseAfterSave->setChecked(true);
    recognise(w, passport(names));
    w.ActionSaveExecute(w.ActionSaveToCards);
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(PostTable(t().TableCards));
    // The old surname shows that the recognised texts were left out, while the photo was stored.
    EXPECT_EQ(f.db.rows("SELECT NAME1, PHOTO IS NOT NULL FROM CARDS WHERE ID=103"), QStringList{"Сидоров|true"});

    // "Сохранить как..." writes the photo in its own format, then closes as asked.
    const QString copy = dir.filePath("copy.jpg");
    // Replaces the file dialog. The photo recognised before the first save is still held and is
    // written again here.
    w.askSaveFile = [copy] { return copy; };
    w.ActionSaveExecute(w.ActionSaveAsFile);
    EXPECT_EQ(QFile(copy).size(), QFile(dir.filePath("face.jpg")).size());
    EXPECT_FALSE(w.isVisible());
}

// Changes made in one window must be found by the next one built. Labels are typed in lower case
// to show that the match ignores case, and the field's proper caption comes back.
TEST_F(FormScanify, BindingsAndOptionsComeBackFromTheSettings)
{
    start();
    {
        // The inner block destroys the first window before the second is made, so the values can
        // come back only through the settings.
        auto w = made();
        w->BindField(w->ActionPP_Kem, QStringLiteral("паспорт|кем выдан"));
        w->BindField(w->ActionPP_Sex, QStringLiteral("NAME3"));
        w->ActionCloseAfterSave->setChecked(true);
    }
    auto w = made();
    w->show();
    EXPECT_EQ(w->ActionPP_Kem->data().toString(), QStringLiteral("0000000c"));
    EXPECT_EQ(w->ActionPP_Kem->text(), QStringLiteral("Паспорт|Кем выдан"));
    EXPECT_EQ(w->ActionPP_Sex->data().toString(), QStringLiteral("NAME3")) << "a column of CARDS by name";
    // A binding that was never made comes back empty and does not pick up a neighbour's value.
    EXPECT_TRUE(w->ActionPP_Date->data().toString().isEmpty());
    EXPECT_TRUE(w->ActionCloseAfterSave->isChecked());
    EXPECT_FALSE(w->ActionSaveOnlyPhoto->isChecked());
}

TEST_F(FormScanify, SixteenSourcesAreOfferedAndTheDefaultIsChosen)
{
    start();
    // Set before the window is made, because the fake reads the variable whenever the sources are
    // counted. Seventeen is one more than the window offers.
    qputenv("FAKE_SCANIFY_SOURCES", "17");
    // Removes the variable even when an assertion leaves the test early; other tests expect no
    // sources.
    auto cleanup = qScopeGuard([] { qunsetenv("FAKE_SCANIFY_SOURCES"); });
    auto w = made();
    EXPECT_TRUE(w->isScannerExists());
    w->show();
    EXPECT_EQ(std::count_if(w->ActionDevices.begin(), w->ActionDevices.end(), [](QAction *a) { return a->isVisible(); }),
              16) << "a seventeenth source gets no action";
    EXPECT_TRUE(w->ActionDevices[0]->isChecked()) << "the kit's default source";
    EXPECT_EQ(w->ActionDevice->text(), QStringLiteral("Сканер - Сканер 1"));
    ASSERT_TRUE(w->ActionScanAndRecog->isEnabled());
    // The fake's scanner does not open: the window stays as it was, without a message.
    w->ActionRecogExecute(w->ActionScanAndRecog);
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_FALSE(w->gboxRecog->isVisible());
}

// A missing kit is discovered at the first attempt. The operator is told once, and the action is
// then disabled in this editor and in editors made later.
TEST_F(FormScanify, TheOwnerEditorOffersScanningOnlyWithTheKit)
{
    start();
    // Replaces the folder that start() set, before anything has asked for the scanner.
    f.form->ScanKitFolder = dir.path(); // no kit there
    TFormCard editor(*f.form, 0);
    EXPECT_TRUE(editor.ActionScan->isEnabled()) << "not known before the first use";
    editor.ActionScan->trigger();
    EXPECT_FALSE(editor.ActionScan->isEnabled());
    EXPECT_EQ(questions.asked, QStringList{"Программа распознавания документов не установлена."});
    // A second editor starts disabled, so the result of the attempt outlives the editor that made
    // it.
    EXPECT_FALSE(TFormCard(*f.form, 0).ActionScan->isEnabled()) << "not offered again";
}

// The editor and the scanning window work on the same owner row, so a scan must appear in the open
// editor before it is posted and survive the editor's own posting.
TEST_F(FormScanify, TheOwnerEditorShowsWhatTheScanSaved)
{
    start();
    TFormCard editor(*f.form, 0);
    editor.ActionScan->trigger();
    TFormScanify *w = f.form->Scanner();
    ASSERT_TRUE(w->isVisible());
    recognise(*w, passport(names));
    // Bound after the recognition but before the save, which shows that bindings are applied when
    // saving.
    w->BindField(w->ActionPP_Kem, QStringLiteral("Паспорт|Кем выдан"));
    w->ActionSaveExecute(w->ActionSaveToCards);
    // Nothing has been posted yet: the edit takes the surname from the shared dataset's row.
    EXPECT_EQ(editor.DBEditName1->text(), QStringLiteral("Кузнецов"));
    ASSERT_TRUE(editor.PostRequest());
    EXPECT_EQ(CardFieldValues(stored("FIELDS")).value(12), QStringLiteral("ОВД Центрального р-на"))
        << "the editor's own field text does not overwrite the scan";
}

} // namespace
