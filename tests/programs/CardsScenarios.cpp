// The card file as operators use it: the real program on a copy of the demo
// site, driven through whole sequences, one row each. A row fails when a
// step cannot be taken (the program ended on the way, a window or message
// never came) or when what the program showed and stored is not what the
// operator should see.
#include "ScenarioRows.h"
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString ownersGrid = QStringLiteral("FormMain/DBGridCards");
const QString ownerEditor = QStringLiteral("FormCard");
const QString ownerOK = QStringLiteral("FormCard/#OK");
const QString ownerCancel = QStringLiteral("FormCard/#Отмена");

const QString cardsProgram = QStringLiteral("Cards");

// The owners grid's "+": a new owner's editor.
void newOwner(TScenarioProgram &cards)
{
    cards.choose(ownersGrid, QStringLiteral("Громов"));
    cards.click(QStringLiteral("FormMain/ActionNewRec"));
    cards.await(ownerEditor);
}

// The editor of the owner shown in the grid by his surname.
void openOwner(TScenarioProgram &cards, const QString &surname)
{
    cards.choose(ownersGrid, surname);
    cards.awaitEnabled(QStringLiteral("FormMain/ActionEditRec"));
    cards.click(QStringLiteral("FormMain/ActionEditRec"));
    cards.await(ownerEditor);
}

// Громов's editor, "Загрузить" and the file named in the file dialog.
void loadPhotoOfGromov(TScenarioProgram &cards, const QString &file)
{
    openOwner(cards, QStringLiteral("Громов"));
    cards.click(QStringLiteral("FormCard/ActionLoadPhoto"));
    cards.await(QStringLiteral("fileNameEdit"));
    cards.type(QStringLiteral("fileNameEdit"), file);
    cards.key(QStringLiteral("Return"), QStringLiteral("fileNameEdit"));
}

// The PIN page of the key editor of Громов's key.
void openKeyPin(TScenarioProgram &cards)
{
    cards.choose(ownersGrid, QStringLiteral("Громов"));
    cards.awaitEnabled(QStringLiteral("FormMain/ActionEditCard"));
    cards.click(QStringLiteral("FormMain/ActionEditCard"));
    cards.await(QStringLiteral("FormCardKeys"));
    cards.choose(QStringLiteral("FormCardKeys/PageControlLevels"), QStringLiteral("ПИН"));
}

// The editor left by its OK or Отмена, the program going on.
void leaveEditor(TScenarioProgram &cards, const QString &button)
{
    cards.click(button);
    cards.awaitGone(ownerEditor);
    EXPECT_TRUE(cards.alive());
}

// The owner editor's issue dialog: the demo's spare key picked, its name and
// a PIN typed, the owner's number shown, OK.
void issueFromTheEditor(TScenarioProgram &cards, const QString &number)
{
    cards.click(QStringLiteral("FormCard/ActionPutCard"));
    cards.await(QStringLiteral("FormCardKeys"));
    cards.click(QStringLiteral("FormCardKeys/ButtonSelectKey"));
    cards.await(QStringLiteral("FormSelectKey"));
    cards.choose(QStringLiteral("FormSelectKey/DBGridKeys"), QStringLiteral("Карта без владельца"));
    cards.click(QStringLiteral("FormSelectKey/#OK"));
    cards.awaitGone(QStringLiteral("FormSelectKey"));
    cards.type(QStringLiteral("FormCardKeys/EditKeyName"), QStringLiteral("Карта Соколовой"));
    cards.type(QStringLiteral("FormCardKeys/DBEditDTo"), QStringLiteral("31.12.2027 18:00:00"));
    cards.choose(QStringLiteral("FormCardKeys/PageControlLevels"), QStringLiteral("ПИН"));
    cards.type(QStringLiteral("FormCardKeys/DBEditPIN"), QStringLiteral("4321"));
    EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/DBEditLTABN")), number);
    // OK by Enter, the PIN still in its box.
    cards.key(QStringLiteral("Return"), QStringLiteral("FormCardKeys/DBEditPIN"));
    cards.awaitGone(QStringLiteral("FormCardKeys"));
}

// The demo's spare key as issued: its name, PIN and owner's number.
const QString issuedKey = QStringLiteral("SELECT K.NAME || '|' || C.PIN || '|' || C.DTO || '|' || O.N FROM CKEYS C JOIN KEYS K ON "
                                         "K.ID = C.PKEY JOIN CARDS O ON O.ID = C.PCARD WHERE K.K = 2200001");

const QString nameOfGromov = QStringLiteral("SELECT NAME2 || ' ' || NAME3 FROM CARDS WHERE N = 102");

// The session stops the card file while an editor holds typed edits: the
// program ends at once with code 0, asking nobody, and keeps none of them.
void stopOverTypedEdits(TScenarioProgram &cards)
{
    cards.signal(SIGTERM);
    ASSERT_TRUE(cards.endsWithin(60000)) << "a question waits for an operator the session took away";
    EXPECT_EQ(cards.howEnded(), QStringLiteral("exit code 0"));
}

// Two card files on one owner: A edits Громов's patronymic first and holds
// the row; B's change of his name is refused, told, and kept in B's editor;
// then A saves. B, the loser, is left to choose.
struct OwnerConflict
{
    explicit OwnerConflict(TScenarioSite &site)
        : a(site, cardsProgram, QStringLiteral("A")), b(site, cardsProgram, QStringLiteral("B"))
    {
        openOwner(a, QStringLiteral("Громов"));
        a.type(QStringLiteral("FormCard/DBEditNAME3"), QStringLiteral("Петрович"));
        a.key(QStringLiteral("Tab"));
        openOwner(b, QStringLiteral("Громов"));
        b.type(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Игорь"));
        b.click(ownerOK);
        b.message();
        b.shot(QStringLiteral("ScenarioOwnerConflictLoser"));
        EXPECT_THAT(b.answerMessage(QStringLiteral("OK")).toStdString(),
                    ::testing::StartsWith("Запись изменяется другим пользователем"));
        EXPECT_EQ(b.text(QStringLiteral("FormCard/DBEditNAME2")), QStringLiteral("Игорь"))
            << "the refused edit stays for the operator to retry or cancel";
        leaveEditor(a, ownerOK);
    }

    TLoggedInProgram a, b;
};

// The main window's issue dialog for the owner shown by his surname, with
// a key picked from the free ones.
void issueDialogWithKey(TScenarioProgram &cards, const QString &surname, const QString &key)
{
    cards.choose(ownersGrid, surname);
    cards.awaitEnabled(QStringLiteral("FormMain/ActionPutCard"));
    cards.click(QStringLiteral("FormMain/ActionPutCard"));
    cards.await(QStringLiteral("FormCardKeys"));
    cards.click(QStringLiteral("FormCardKeys/ButtonSelectKey"));
    cards.await(QStringLiteral("FormSelectKey"));
    cards.choose(QStringLiteral("FormSelectKey/DBGridKeys"), key);
    cards.click(QStringLiteral("FormSelectKey/#OK"));
    cards.awaitGone(QStringLiteral("FormSelectKey"));
}

// The key commands queued for the panels, in their order: "event|key name".
const QString keyCommands = QStringLiteral("SELECT E.EVENT || '|' || K.NAME FROM EVOUT E JOIN KEYS K ON K.ID = E.POBJECT "
                                           "WHERE E.EVENT IN (28, 29) ORDER BY E.ID");

// Who holds a key, with its period and layout set or not.
QString holderOf(TScenarioSite &site, const QString &key)
{
    return site.scalar(QStringLiteral("SELECT O.NAME1 || '|' || TRIM(IIF(C.DFROM IS NULL, 'no from', 'from')) || '|' || "
                                      "TRIM(IIF(C.DTO IS NULL, 'no to', 'to')) || '|' || COALESCE(C.PMAKET, 'no layout') "
                                      "FROM CKEYS C JOIN KEYS K ON K.ID = C.PKEY JOIN CARDS O ON O.ID = C.PCARD "
                                      "WHERE K.NAME = '%1'").arg(key))
        .toString();
}

const TScenarioRow cardsRows[] = {
    // The status bar counts the owners the grid shows, a new one included
    // once it is saved.
    {"TheOwnerCountFollowsANewOwner",
     [](TScenarioSite &site) {
         const auto shown = [&site] {
             return QStringLiteral("Записей: ") + site.scalar(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE ID > 0")).toString();
         };
         TLoggedInProgram cards(site, cardsProgram);
         cards.choose(ownersGrid, QStringLiteral("Громов"));
         EXPECT_EQ(cards.text(QStringLiteral("FormMain/StatusPanel4")), shown());
         newOwner(cards);
         cards.type(QStringLiteral("FormCard/DBEditNAME1"), QStringLiteral("Кузнецов"));
         leaveEditor(cards, ownerOK);
         cards.shot(QStringLiteral("ScenarioOwnerCountAfterANewOwner"));
         EXPECT_EQ(cards.text(QStringLiteral("FormMain/StatusPanel4")), shown());
     }},
    {"TheOwnerFilterToolBarCarriesItsTitle",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         EXPECT_EQ(cards.text(QStringLiteral("FormMain/ActionToolBarFilter")), QStringLiteral("Фильтр владельцев карт"));
     }},
    // Two card files issue the same free key to different owners: C saves
    // first; D, untouched meanwhile, is told nothing until its own OK, which
    // is refused since the key is C's owner's now.
    {"TheSameKeyIssuedInTwoCardFiles",
     [](TScenarioSite &site) {
         const QString spare = QStringLiteral("Запас 016,00012");
         TLoggedInProgram c(site, cardsProgram, QStringLiteral("C")), d(site, cardsProgram, QStringLiteral("D"));
         issueDialogWithKey(d, QStringLiteral("Громов"), spare);
         issueDialogWithKey(c, QStringLiteral("Соколова"), spare);
         c.click(QStringLiteral("FormCardKeys/#OK"));
         c.awaitGone(QStringLiteral("FormCardKeys"));
         EXPECT_THAT(holderOf(site, spare).toStdString(), ::testing::StartsWith("Соколова|"));
         // D hears of C's save through the database's refresh events.
         d.await(QStringLiteral("FormCardKeys"));
         EXPECT_EQ(d.shownMessage(), QString()) << "nobody caused a conflict";
         EXPECT_EQ(d.text(QStringLiteral("FormCardKeys/EditKeyName")), spare) << "the key fields stay filled";
         d.shot(QStringLiteral("ScenarioSameKeyInTwoCardFilesUntouched"));
         d.click(QStringLiteral("FormCardKeys/#OK"));
         EXPECT_THAT(d.answerMessage(QStringLiteral("OK")).toStdString(), ::testing::HasSubstr("уже выдана другому владельцу"));
         EXPECT_TRUE(c.alive());
         EXPECT_TRUE(d.alive());
         EXPECT_THAT(holderOf(site, spare).toStdString(), ::testing::StartsWith("Соколова|"));
     }},
    // Another program renames an access level while the issue dialog is
    // open: its change notice brings the new name into the dialog's list,
    // and the level chosen stays chosen.
    {"TheIssueDialogShowsALevelRenamedElsewhere",
     [](TScenarioSite &site) {
         const QString renamed = QStringLiteral("Полный доступ (все двери)");
         TLoggedInProgram cards(site, cardsProgram);
         issueDialogWithKey(cards, QStringLiteral("Соколова"), QStringLiteral("Запас 016,00012"));
         EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/ComboBoxALevel")), QStringLiteral("Полный доступ"));
         site.db.run({QStringLiteral("UPDATE ALEVELS SET NAME = '%1' WHERE NAME = 'Полный доступ'").arg(renamed),
                      QStringLiteral("EXECUTE PROCEDURE REFRESHTABLE(27)")});
         cards.awaitText(QStringLiteral("FormCardKeys/ComboBoxALevel"), renamed);
         cards.shot(QStringLiteral("ScenarioIssueDialogAfterALevelRename"));
         cards.click(QStringLiteral("FormCardKeys/#OK"));
         cards.awaitGone(QStringLiteral("FormCardKeys"));
         EXPECT_EQ(cards.shownMessage(), QString());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT A.NAME FROM CKEYS C JOIN KEYS K ON K.ID = C.PKEY JOIN ALEVELS A ON "
                                            "A.ID = C.PALEVEL WHERE K.NAME = 'Запас 016,00012'")),
                   QStringList{renamed});
     }},
    // On a machine without a camera "Фото" finds none: nothing is told,
    // and "Фото" and "Web-камера..." are grey for the rest of the run.
    {"WithoutACameraThePhotoActionsGoGreyUntold",
     [](TScenarioSite &site) {
         if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
             GTEST_SKIP() << "this machine has a video device";
         const QString takePhoto = QStringLiteral("FormCard/ActionCreatePhoto");
         const QString webCamera = QStringLiteral("FormCard/ActionWebCam");
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         EXPECT_TRUE(cards.enabled(takePhoto));
         EXPECT_TRUE(cards.enabled(webCamera));
         cards.click(takePhoto);
         EXPECT_EQ(cards.shownMessage(), QString());
         cards.shot(QStringLiteral("ScenarioOwnerEditorWithoutACamera"));
         EXPECT_FALSE(cards.enabled(takePhoto));
         EXPECT_FALSE(cards.enabled(webCamera));
         leaveEditor(cards, ownerCancel);
         openOwner(cards, QStringLiteral("Соколова"));
         EXPECT_FALSE(cards.enabled(takePhoto)) << "not offered again while the program runs";
         EXPECT_FALSE(cards.enabled(webCamera));
         leaveEditor(cards, ownerCancel);
     }},
    // A new issue without a layout, previewed before OK: the issue is stored
    // and sent once, the preview tells there is no layout, and OK takes
    // nothing back (not the new key, not the owner's other key).
    {"APreviewOfANewIssueTakesNoKeyBack",
     [](TScenarioSite &site) {
         const QString spare = QStringLiteral("Запас 016,00011");
         TLoggedInProgram cards(site, cardsProgram);
         issueDialogWithKey(cards, QStringLiteral("Соколова"), spare);
         cards.click(QStringLiteral("FormCardKeys/#Временный"));
         EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/ComboBoxMaket")), QString());
         cards.click(QStringLiteral("FormCardKeys/#Просмотр..."));
         const QString told = cards.message();
         cards.shot(QStringLiteral("ScenarioPreviewOfANewIssueWithoutALayout"));
         cards.answer(QStringLiteral("OK"));
         EXPECT_THAT(told.toStdString(), ::testing::StartsWith("Не задан макет для карты/пропуска"));
         EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/EditKeyName")), spare) << "the new key stays shown";
         EXPECT_EQ(site.rows(keyCommands), QStringList{QStringLiteral("28|") + spare}) << "issued and sent once";
         cards.click(QStringLiteral("FormCardKeys/#OK"));
         cards.awaitGone(QStringLiteral("FormCardKeys"));
         EXPECT_EQ(cards.shownMessage(), QString());
         EXPECT_TRUE(cards.alive());
         EXPECT_EQ(site.rows(keyCommands), QStringList{QStringLiteral("28|") + spare})
             << "the panels and the card file agree on who may pass";
         EXPECT_THAT(holderOf(site, spare).toStdString(), ::testing::StartsWith("Соколова|"));
         EXPECT_THAT(holderOf(site, QStringLiteral("Карта 016,05913")).toStdString(), ::testing::StartsWith("Соколова|"));
     }},
    // A key issued with what the dialog shows by default is stored with that
    // period and layout and stays in the owner's keys; a key stored without a
    // layout (an older site's) is listed too.
    {"AKeyIssuedWithTheDialogsDefaultsStaysListed",
     [](TScenarioSite &site) {
         const QString spare = QStringLiteral("Запас 016,00010");
         site.db.run({QStringLiteral("INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, "
                                     "PWGRAPH, DCREATE) VALUES (103, 'Кузнецов', 'Олег', 'Ильич', 1, 1, 1, 1, 1, "
                                     "'2026-11-02 08:00')"),
                      QStringLiteral("UPDATE CKEYS SET PMAKET = NULL WHERE PCARD = (SELECT ID FROM CARDS WHERE N = 102)")});
         TLoggedInProgram cards(site, cardsProgram);
         issueDialogWithKey(cards, QStringLiteral("Кузнецов"), spare);
         const QString from = cards.text(QStringLiteral("FormCardKeys/DBEditDFrom"));
         EXPECT_FALSE(from.trimmed().isEmpty()) << "the dialog shows the period it stores";
         cards.shot(QStringLiteral("ScenarioIssueWithTheDialogsDefaults"));
         cards.click(QStringLiteral("FormCardKeys/#OK"));
         cards.awaitGone(QStringLiteral("FormCardKeys"));
         EXPECT_EQ(cards.shownMessage(), QString());
         EXPECT_EQ(holderOf(site, spare), QStringLiteral("Кузнецов|from|to|0"));
         cards.choose(ownersGrid, QStringLiteral("Кузнецов"));
         cards.choose(QStringLiteral("FormMain/DBGridCurKeys"), spare);
         cards.shot(QStringLiteral("ScenarioIssuedKeyListed"));
         EXPECT_EQ(cards.count(QStringLiteral("FormMain/DBGridCurKeys")), 1);
         cards.choose(ownersGrid, QStringLiteral("Громов"));
         EXPECT_EQ(cards.count(QStringLiteral("FormMain/DBGridCurKeys")), 1) << "a key without a layout is listed";
         EXPECT_TRUE(cards.alive());
     }},
    {"ANewOwnerIsSavedAfterARefusedNumber",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         newOwner(cards);
         cards.type(QStringLiteral("FormCard/DBEditNAME1"), QStringLiteral("Кузнецов"));
         cards.type(QStringLiteral("FormCard/DBEditN"), QStringLiteral("2147483648"));
         cards.click(ownerOK);
         EXPECT_THAT(cards.answerMessage(QStringLiteral("OK")).toStdString(),
                     ::testing::StartsWith("Поле «Таб. №»: «2147483648» — вне допустимых значений"));
         cards.type(QStringLiteral("FormCard/DBEditN"), QStringLiteral("105"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME1 FROM CARDS WHERE N = 105")),
                   QStringList{QStringLiteral("Кузнецов")});
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COMMENTTYPE FROM EVENTS WHERE EVENT = 5 AND "
                                            "PCARD = (SELECT ID FROM CARDS WHERE N = 105)")),
                   QStringList{QStringLiteral("6")})
             << "the new owner is journaled";
         // The next save of the card file goes as well.
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME3"), QStringLiteral("Петрович"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME3 FROM CARDS WHERE N = 102")),
                   QStringList{QStringLiteral("Петрович")});
     }},
    // Two card files load a photo of one owner: A's holds the row, B's load
    // is refused. B goes on showing what is stored: the photo before, then
    // A's once A saves it.
    {"TwoOperatorsLoadAPhotoTheLoserShowsWhatIsStored",
     [](TScenarioSite &site) {
         const QString folder = QFileInfo(site.path()).dir().path();
         const auto picture = [&folder](const QString &name, Qt::GlobalColor colour) {
             QImage image(60, 80, QImage::Format_RGB32);
             image.fill(colour);
             const QString file = folder + '/' + name;
             EXPECT_TRUE(image.save(file));
             return file;
         };
         const QString photo = QStringLiteral("FormCard/ImagePhoto");
         TLoggedInProgram a(site, cardsProgram, QStringLiteral("A")), b(site, cardsProgram, QStringLiteral("B"));
         openOwner(b, QStringLiteral("Громов"));
         const QString stored = b.text(photo);
         ASSERT_THAT(stored.toStdString(), ::testing::StartsWith("picture #")) << "the demo's Громов has a photo";
         loadPhotoOfGromov(a, picture(QStringLiteral("red.png"), Qt::red));
         a.awaitGone(QStringLiteral("fileNameEdit"));
         EXPECT_EQ(a.text(photo), QStringLiteral("picture #ff0000"));
         b.click(QStringLiteral("FormCard/ActionLoadPhoto"));
         b.await(QStringLiteral("fileNameEdit"));
         b.type(QStringLiteral("fileNameEdit"), picture(QStringLiteral("blue.png"), Qt::blue));
         b.key(QStringLiteral("Return"), QStringLiteral("fileNameEdit"));
         EXPECT_THAT(b.answerMessage(QStringLiteral("OK")).toStdString(),
                     ::testing::StartsWith("Запись изменяется другим пользователем"));
         EXPECT_EQ(b.text(photo), stored);
         leaveEditor(a, ownerOK);
         b.awaitText(photo, QStringLiteral("picture #ff0000"));
         b.shot(QStringLiteral("ScenarioPhotoLoserShowsTheWinnersPhoto"));
         leaveEditor(b, ownerCancel);
     }},
    {"TwoOperatorsOnOneOwnerTheLoserCancels",
     [](TScenarioSite &site) {
         OwnerConflict conflict(site);
         // Cancel drops the edit without trying the save again.
         leaveEditor(conflict.b, ownerCancel);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Петрович")});
     }},
    {"TwoOperatorsOnOneOwnerTheLoserClosesAndKeepsNothing",
     [](TScenarioSite &site) {
         OwnerConflict conflict(site);
         conflict.b.close(ownerEditor);
         EXPECT_THAT(conflict.b.answerMessage(QStringLiteral("Нет")).toStdString(),
                     ::testing::HasSubstr("Сохранить"));
         conflict.b.awaitGone(ownerEditor);
         EXPECT_TRUE(conflict.b.alive());
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Петрович")});
     }},
    {"TwoOperatorsOnOneOwnerTheLoserRetriesOverTheWinnersRow",
     [](TScenarioSite &site) {
         OwnerConflict conflict(site);
         leaveEditor(conflict.b, ownerOK);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Игорь Петрович")})
             << "the retry reads the winner's row again and keeps its change";
     }},
    {"ANewOwnersEditorShowsNoKeyNorLayoutOfTheOwnerBefore",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         ASSERT_GT(cards.count(QStringLiteral("FormCard/DBGridCurKeys")), 0) << "the demo's Громов holds a key";
         leaveEditor(cards, ownerCancel);
         newOwner(cards);
         cards.shot(QStringLiteral("ScenarioNewOwnerEditor"));
         EXPECT_EQ(cards.count(QStringLiteral("FormCard/DBGridCurKeys")), 0);
         EXPECT_EQ(cards.text(QStringLiteral("FormCard/DBEditMaket")), QString());
         leaveEditor(cards, ownerCancel);
     }},
    {"AGroupAndAFirmPickedShowInTheirBoxesAndAreStored",
     [](TScenarioSite &site) {
         site.db.run({QStringLiteral("INSERT INTO CGROUPS (NAME) VALUES ('Охрана')"),
                      QStringLiteral("INSERT INTO FIRMS (NAME) VALUES ('ООО \"Щит\"')")});
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         const struct
         {
             const char *button, *box, *choice;
         } pickers[] = {{"FormCard/ButtonPGROUP", "FormCard/DBEditLGROUP", "Охрана"},
                        {"FormCard/ButtonPFIRM", "FormCard/DBEditLFIRM", "ООО \"Щит\""}};
         for (const auto &picker : pickers) {
             cards.click(QString::fromUtf8(picker.button));
             cards.await(QStringLiteral("FormSelectObject"));
             cards.choose(QStringLiteral("FormSelectObject/TreeViewObjects"), QString::fromUtf8(picker.choice));
             cards.click(QStringLiteral("FormSelectObject/ActionOk"));
             cards.awaitGone(QStringLiteral("FormSelectObject"));
             EXPECT_EQ(cards.text(QString::fromUtf8(picker.box)), QString::fromUtf8(picker.choice));
             cards.shot(QStringLiteral("ScenarioPicked%1").arg(QString::fromLatin1(picker.box).section('L', -1)));
         }
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT G.NAME || '|' || F.NAME FROM CARDS C JOIN CGROUPS G ON G.ID = "
                                            "C.PGROUP JOIN FIRMS F ON F.ID = C.PFIRM WHERE C.N = 102")),
                   QStringList{QStringLiteral("Охрана|ООО \"Щит\"")});
     }},
    {"KeyRowsTakeTheOwnersNewName",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME1"), QStringLiteral("Громов-Лесной"));
         leaveEditor(cards, ownerOK);
         cards.choose(QStringLiteral("FormMain/PageControl"), QStringLiteral("Выданные карты"));
         cards.await(QStringLiteral("FormMain/DBGridCardKeys"));
         cards.choose(QStringLiteral("FormMain/DBGridCardKeys"), QStringLiteral("Громов-Лесной"));
     }},
    {"TheIssueDialogOfTheOwnerEditorNamesTheOwner",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Соколова"));
         cards.click(QStringLiteral("FormCard/ActionPutCard"));
         cards.await(QStringLiteral("FormCardKeys"));
         EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/DBEditLTABN")), QStringLiteral("101"));
         EXPECT_EQ(cards.text(QStringLiteral("FormCardKeys/DBEditCFIO")), QStringLiteral("Соколова Анна Петровна"));
         cards.close(QStringLiteral("FormCardKeys"));
         EXPECT_TRUE(cards.alive());
     }},
    // What is typed into the issue dialog of the owner editor is what the
    // database holds once both are left by OK: for an owner as stored, one
    // whose editor holds a change, and a new one.
    {"AKeyIssuedFromTheOwnerEditorKeepsWhatWasTyped",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Соколова"));
         issueFromTheEditor(cards, QStringLiteral("101"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(issuedKey), QStringList{QStringLiteral("Карта Соколовой|4321|2027-12-31 18:00:00.0000|101")});
     }},
    {"AKeyIssuedFromAnEditedOwnersEditorKeepsWhatWasTyped",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Соколова"));
         cards.type(QStringLiteral("FormCard/DBEditNAME3"), QStringLiteral("Ивановна"));
         issueFromTheEditor(cards, QStringLiteral("101"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(issuedKey), QStringList{QStringLiteral("Карта Соколовой|4321|2027-12-31 18:00:00.0000|101")});
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME3 FROM CARDS WHERE N = 101")),
                   QStringList{QStringLiteral("Ивановна")});
     }},
    {"AKeyIssuedFromANewOwnersEditorKeepsWhatWasTyped",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         newOwner(cards);
         cards.type(QStringLiteral("FormCard/DBEditNAME1"), QStringLiteral("Кузнецов"));
         cards.type(QStringLiteral("FormCard/DBEditN"), QStringLiteral("105"));
         issueFromTheEditor(cards, QStringLiteral("105"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(issuedKey), QStringList{QStringLiteral("Карта Соколовой|4321|2027-12-31 18:00:00.0000|105")});
     }},
    {"CancelLeavesTheOwnerEditorOverARefusedDate",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.choose(QStringLiteral("FormCard/PageControlFields"), QStringLiteral("Даты"));
         cards.type(QStringLiteral("FormCard/DBEditDDIVORCE"), QStringLiteral("31.02.2026"));
         cards.key(QStringLiteral("Tab"));
         EXPECT_THAT(cards.answerMessage(QStringLiteral("OK")).toStdString(), ::testing::HasSubstr("такой даты нет"));
         leaveEditor(cards, ownerCancel);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE N = 102 AND DDIVORCE IS NULL")),
                   QStringList{QStringLiteral("1")});
     }},
    {"AnEmojiInANameIsRefusedForTheCharacterSet",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.paste(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Илья 😀"));
         cards.click(ownerOK);
         cards.message();
         cards.shot(QStringLiteral("ScenarioEmojiInAName"));
         const QString told = cards.answerMessage(QStringLiteral("OK"));
         EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("база данных не хранит: 😀"));
         EXPECT_THAT(told.toStdString(), ::testing::Not(::testing::HasSubstr("длиннее")));
         leaveEditor(cards, ownerCancel);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Сергеевич")});
     }},
    // A surname pasted far longer than its column: what the column holds
    // is kept, and the operator is told that the rest was cut.
    {"ALongPasteIntoASurnameIsCutAndTold",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         const QString surname = QStringLiteral("FormCard/DBEditNAME1");
         cards.paste(surname, QString(10000, QChar(u'Ж')));
         const QString told = cards.message();
         cards.shot(QStringLiteral("ScenarioLongPasteCut"));
         cards.answer(QStringLiteral("OK"));
         EXPECT_THAT(told.toStdString(), ::testing::StartsWith("Поле «Фамилия» вмещает не больше 25 знаков"));
         EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("из 10000 вставленных знаков в нём остались первые 25"));
         EXPECT_EQ(cards.text(surname), QString(25, QChar(u'Ж')));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME1 FROM CARDS WHERE N = 102")),
                   QStringList{QString(25, QChar(u'Ж'))});
     }},
    // A new owner's table number, filled with the next free one as the
    // operator clicks into it, is selected: the number he types replaces it.
    {"ANewOwnersTableNumberIsReplacedByWhatIsTyped",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         newOwner(cards);
         const QString number = QStringLiteral("FormCard/DBEditN");
         cards.click(number);
         EXPECT_FALSE(cards.text(number).isEmpty()) << "the next number is offered";
         for (const char *digit : {"7", "7", "7"})
             cards.key(QString::fromLatin1(digit));
         EXPECT_EQ(cards.text(number), QStringLiteral("777"));
         leaveEditor(cards, ownerCancel);
         (void)site;
     }},
    {"ControlCharactersPastedIntoANameAreNotStored",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.paste(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Ил\tья\a"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Сергеевич")});
     }},
    {"AKeyEditorSavesAfterARefusedPin",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openKeyPin(cards);
         cards.type(QStringLiteral("FormCardKeys/DBEditPIN"), QStringLiteral("abc"));
         // Refused as the operator leaves the box, naming it.
         cards.key(QStringLiteral("Tab"));
         EXPECT_THAT(cards.answerMessage(QStringLiteral("OK")).toStdString(),
                     ::testing::StartsWith("Поле «ПИН»: «abc» — не целое число"));
         cards.type(QStringLiteral("FormCardKeys/DBEditPIN"), QStringLiteral("1234"));
         cards.click(QStringLiteral("FormCardKeys/#OK"));
         cards.awaitGone(QStringLiteral("FormCardKeys"));
         EXPECT_TRUE(cards.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT PIN FROM CKEYS WHERE PCARD = (SELECT ID FROM CARDS WHERE N = 102)")),
                   QStringList{QStringLiteral("1234")});
     }},
    {"APhotoIsLoadedForAnOwnerOnFile",
     [](TScenarioSite &site) {
         const QString picture = QFileInfo(site.path()).dir().filePath(QStringLiteral("photo.png"));
         QImage image(60, 80, QImage::Format_RGB32);
         image.fill(Qt::darkCyan);
         ASSERT_TRUE(image.save(picture));
         TLoggedInProgram cards(site, cardsProgram);
         loadPhotoOfGromov(cards, picture);
         cards.awaitGone(QStringLiteral("fileNameEdit"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE N = 102 AND PHOTO IS NOT NULL "
                                            "AND DPHOTO > DCREATE")),
                   QStringList{QStringLiteral("1")});
     }},
    // A picture larger than can be read whole (40000×40000 points, a few
    // bytes on file) is refused as too large, not as no picture; the owner
    // keeps his photo.
    {"AnOversizedPhotoIsToldAsTooLarge",
     [](TScenarioSite &site) {
         const QString picture = QFileInfo(site.path()).dir().filePath(QStringLiteral("huge.png"));
         {
             QFile out(picture);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200009c4000009c400806000000510c0e050000000b"
                                           "49444154789c63604005000010000139bd8f650000000049454e44ae426082"));
         }
         const QString photo = QStringLiteral("SELECT COALESCE(HASH(PHOTO), 0) FROM CARDS WHERE N = 102");
         const QStringList before = site.rows(photo);
         TLoggedInProgram cards(site, cardsProgram);
         loadPhotoOfGromov(cards, picture);
         const QString told = cards.message();
         cards.shot(QStringLiteral("ScenarioOversizedPhotoRefused"));
         cards.answer(QStringLiteral("OK"));
         EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("слишком велико (40000×40000 точек)"));
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(photo), before);
     }},
    // The database on a file system that fills up under a photo of a few
    // megabytes: the operator is told the disk is full, the editor stays
    // with what he typed and chose, and once space is free the same OK
    // stores it all.
    {"AFullDiskIsToldAndTheEditIsKeptForARetry",
     [](TScenarioSite &site) {
         SmallFileSystem disk(32 << 20);
         if (!disk.whyUnusable().isEmpty())
             GTEST_SKIP() << disk.whyUnusable().toStdString();
         site.db.moveInto(disk.filePath({}));
         // Noise: a picture that no compression makes small.
         QImage image(1100, 1100, QImage::Format_RGB32);
         for (int y = 0; y < image.height(); ++y)
             for (int x = 0; x < image.width(); ++x)
                 image.setPixel(x, y, QRandomGenerator::global()->generate());
         QTemporaryDir pictures;
         const QString photo = pictures.filePath(QStringLiteral("photo.png"));
         ASSERT_TRUE(image.save(photo));
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Игорь"));
         cards.click(QStringLiteral("FormCard/ActionLoadPhoto"));
         cards.await(QStringLiteral("fileNameEdit"));
         cards.type(QStringLiteral("fileNameEdit"), photo);
         cards.key(QStringLiteral("Return"), QStringLiteral("fileNameEdit"));
         cards.awaitGone(QStringLiteral("fileNameEdit"));
         ASSERT_TRUE(disk.fillLeaving(512 << 10));
         cards.click(ownerOK);
         const QString told = cards.message(QStringLiteral("На диске нет места"));
         cards.shot(QStringLiteral("ScenarioCardsDiskFull"));
         EXPECT_THAT(told.toStdString(), ::testing::Not(::testing::HasSubstr("I/O error")));
         cards.answer(QStringLiteral("OK"));
         ASSERT_TRUE(cards.alive()) << cards.output().toStdString();
         cards.await(ownerEditor);
         EXPECT_EQ(cards.text(QStringLiteral("FormCard/DBEditNAME2")), QStringLiteral("Игорь"));
         disk.emptyFiller();
         leaveEditor(cards, ownerOK);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Игорь Сергеевич")});
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE N = 102 AND PHOTO IS NOT NULL")),
                   QStringList{QStringLiteral("1")});
     }},
    // With no printer installed the owner's card prints to the PDF file the
    // operator names, in place of a refusal.
    {"WithoutAPrinterTheCardPrintsToAPdfFile",
     [](TScenarioSite &site) {
         if (!QPrinterInfo::availablePrinters().isEmpty())
             GTEST_SKIP() << "a printer is installed here: the card goes to it";
         QTemporaryDir folder;
         const QString pdf = folder.filePath(QStringLiteral("Громов"));
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.click(QStringLiteral("FormCard/ActionPrintMaket"));
         cards.await(QStringLiteral("fileNameEdit"));
         cards.type(QStringLiteral("fileNameEdit"), pdf);
         cards.key(QStringLiteral("Return"), QStringLiteral("fileNameEdit"));
         cards.awaitGone(QStringLiteral("fileNameEdit"));
         EXPECT_EQ(cards.shownMessage(), QString());
         QFile printed(pdf + QStringLiteral(".pdf"));
         ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << "the card is printed to the file named, its suffix added";
         EXPECT_TRUE(printed.read(5).startsWith("%PDF-"));
         leaveEditor(cards, ownerCancel);
     }},
    // See VistorScenarios.cpp: the card file at its login keeps its dialog too.
    {"ARestartedServerKeepsTheLoginDialog",
     [](TScenarioSite &site) { RestartTheServerUnderTheLogin(site, cardsProgram); }},
    {"AStopFromTheSessionEndsTheProgramOverAnEditedOwner",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Игорь"));
         stopOverTypedEdits(cards);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Сергеевич")});
     }},
    // The edit that a stop drops is named in the log with what it held, so
    // that the operator can type it again.
    {"AStopFromTheSessionLogsTheOwnersEditItDropped",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME2"), QStringLiteral("Игорь"));
         cards.key(QStringLiteral("Tab"));
         stopOverTypedEdits(cards);
         EXPECT_EQ(site.rows(nameOfGromov), QStringList{QStringLiteral("Илья Сергеевич")});
         const QString output = cards.output();
         EXPECT_THAT(output.toStdString(), ::testing::HasSubstr("Несохранённые изменения таблицы CARDS отброшены"));
         EXPECT_THAT(output.toStdString(), ::testing::HasSubstr("NAME2=«Игорь»"));
     }},
    {"AStopFromTheSessionEndsTheProgramOverAnEditedKey",
     [](TScenarioSite &site) {
         TLoggedInProgram cards(site, cardsProgram);
         openKeyPin(cards);
         cards.type(QStringLiteral("FormCardKeys/DBEditPIN"), QStringLiteral("4321"));
         cards.key(QStringLiteral("Tab"));
         stopOverTypedEdits(cards);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PIN = 4321")),
                   QStringList{QStringLiteral("0")});
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cards, Scenario, ::testing::ValuesIn(cardsRows), ScenarioRowName);
