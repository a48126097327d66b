// The configurator as operators use it: the real program on a copy of the
// demo site, driven through whole sequences, one row each (see
// CardsScenarios.cpp for the card file's).
#include "ScenarioRows.h"

#include "PasswordHash.h"

#include <QFile>

#include <csignal>

namespace {

// The configuration page's node by its caption, then the row of its grid
// that shows the text, and the table command (an action of the tools) once
// it is enabled for that row.
void runOnRow(TScenarioProgram &config, const QString &node, const QString &grid, const QString &row,
              const QString &command)
{
    config.click(QStringLiteral("FormMain/ActionConfig"));
    config.choose(QStringLiteral("FormMain/TreeViewConfig"), node);
    config.choose(QStringLiteral("FormMain/") + grid, row);
    config.awaitEnabled(QStringLiteral("FormMain/") + command);
    config.click(QStringLiteral("FormMain/") + command);
}

// The first row under a node of the configuration tree, reached by the
// keys: its node sits deep in the narrow tree.
void openFirstRowOf(TScenarioProgram &config, const QString &node)
{
    config.click(QStringLiteral("FormMain/ActionConfig"));
    config.choose(QStringLiteral("FormMain/TreeViewConfig"), node);
    config.key(QStringLiteral("Right"));
    config.key(QStringLiteral("Down"));
}

// The plan editor on the demo's plan 1.
void showPlanOne(TScenarioProgram &config)
{
    config.click(QStringLiteral("FormMain/ActionPlans"));
    config.choose(QStringLiteral("FormMain/TreeViewPlans"), QStringLiteral("План 1 этажа"));
}

// A reader drawn on plan 1 by a drag inside its picture, below the walls,
// on the picture's own ground where no object lies (choosing the look
// presses "Добавить объект").
void drawReaderOnPlanOne(TScenarioProgram &config)
{
    showPlanOne(config);
    config.type(QStringLiteral("FormMain/DBLookupComboBoxAddObject"), QStringLiteral("Считыватель"));
    config.drag(QStringLiteral("FormMain/ShapePlan"), {30, 492}, {90, 512});
}

// The rows of a named table, nameless ones included, as "NAME" (or
// "<none>"), in their order.
QStringList namesOf(TScenarioSite &site, const QString &table)
{
    return site.rows(QStringLiteral("SELECT COALESCE(NULLIF(NAME, ''), '<none>') FROM %1 WHERE ID > 0 ORDER BY ID")
                         .arg(table));
}

// "+" on a folder of the configuration tree: the new node's rename box.
void newNodeIn(TScenarioProgram &config, const QString &folder)
{
    config.click(QStringLiteral("FormMain/ActionConfig"));
    config.choose(QStringLiteral("FormMain/TreeViewConfig"), folder);
    config.awaitEnabled(QStringLiteral("FormMain/ActionNewRec"));
    config.click(QStringLiteral("FormMain/ActionNewRec"));
    ASSERT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QExpandingLineEdit"))
        << "the new node's rename box is open";
}

// A hardware node's page: its field's edit, by the column it shows.
QString hardField(const char *column)
{
    return QStringLiteral("FormMain/DBEdit") + QLatin1String(column);
}

void showHardNode(TScenarioProgram &config, const QString &node)
{
    config.click(QStringLiteral("FormMain/ActionHard"));
    config.choose(QStringLiteral("FormMain/TreeViewHard"), node);
}

// A stored parameter of a hardware row, by its name.
QString storedParameter(TScenarioSite &site, const QString &table, const char *column, const QString &name)
{
    return site.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE NAME = '%3'").arg(table, QLatin1String(column), name))
        .toString();
}

// Two configurators on one panel: B types its autonomy interval first and
// holds the row; A's typed interval is refused while B holds it, and stays
// on A's screen. B saves, with the panel's name changed too. A, the second
// to save, is left to choose.
struct PanelConflict
{
    static constexpr const char *panel = "Панель главного входа";
    static constexpr const char *renamed = "Панель входа";

    explicit PanelConflict(TScenarioSite &site)
        : b(site, QStringLiteral("Config"), QStringLiteral("B")), a(site, QStringLiteral("Config"), QStringLiteral("A"))
    {
        const QString interval = hardField("PAR2");
        showHardNode(b, QString::fromUtf8(panel));
        showHardNode(a, QString::fromUtf8(panel));
        b.type(interval, QStringLiteral("250"));
        b.type(hardField("NAME"), QString::fromUtf8(renamed));
        a.type(interval, QStringLiteral("200"));
        a.key(QStringLiteral("Tab"));
        EXPECT_THAT(a.answerMessage(QStringLiteral("OK")).toStdString(),
                    ::testing::StartsWith("Запись изменяется другим пользователем"));
        b.click(QStringLiteral("FormMain/ActionPostRec"));
        EXPECT_EQ(b.shownMessage(), QString());
        EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", QString::fromUtf8(renamed)),
                  QStringLiteral("250"));
        // A's page follows B's save, its typed interval kept.
        a.awaitText(hardField("NAME"), QString::fromUtf8(renamed));
        EXPECT_EQ(a.text(interval), QStringLiteral("200"));
        EXPECT_EQ(a.shownMessage(), QString()) << "nothing is saved for A unasked";
        EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", QString::fromUtf8(renamed)),
                  QStringLiteral("250")) << "B's interval stands until A chooses";
        // A tries again: told that B's interval is stored, his own kept.
        a.type(interval, QStringLiteral("200"));
        a.key(QStringLiteral("Tab"));
        const QString told = a.message();
        a.shot(QStringLiteral("ScenarioPanelChangedUnderTheSecondConfigurator"));
        a.answer(QStringLiteral("OK"));
        EXPECT_THAT(told.toStdString(), ::testing::StartsWith("Поле «Интервал перехода в автономный режим»"));
        EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("другой пользователь сохранил здесь «250»"));
        EXPECT_EQ(a.text(interval), QStringLiteral("200"));
        EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", QString::fromUtf8(renamed)),
                  QStringLiteral("250"));
        a.awaitEnabled(QStringLiteral("FormMain/ActionPostRec"));
    }

    TLoggedInProgram b, a;
};

const TScenarioRow configRows[] = {
    // Adding a reader by a drag inside the plan's picture: the frame drawn
    // becomes the new object, and the picture stays where it was.
    {"AReaderDrawnInsideThePlansPicture",
     [](TScenarioSite &site) {
         const QString objects = QStringLiteral("SELECT COUNT(*) FROM POBJECTS WHERE PPLAN = 1");
         const int before = site.scalar(objects).toInt();
         TLoggedInProgram config(site, QStringLiteral("Config"));
         drawReaderOnPlanOne(config);
         config.shot(QStringLiteral("ScenarioPlanReaderDrawn"));
         EXPECT_EQ(config.shownMessage(), QString());
         config.click(QStringLiteral("FormMain/ActionConfig"));
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT CAST(X * 1000 AS INTEGER) || '|' || CAST(Y * 1000 AS INTEGER) FROM PLANS WHERE ID = 1")),
                   QStringList{QStringLiteral("0|0")})
             << "the picture was not moved";
         ASSERT_EQ(site.scalar(objects).toInt(), before + 1);
         EXPECT_EQ(site.rows(QStringLiteral("SELECT O.NAME FROM POBJECTS P JOIN OBJECTS O ON O.ID = P.POBJECTTYPE "
                                            "WHERE P.PPLAN = 1 AND P.ID = (SELECT MAX(ID) FROM POBJECTS WHERE PPLAN = 1)")),
                   QStringList{QStringLiteral("Считыватель")});
     }},
    // A panel's field held in edit by one configurator, then typed in the
    // other and F7 pressed there: the save is refused and told, and nothing
    // more happens: no write dialog, no command queued, nothing stored.
    {"F7GoesNoFurtherThanARefusedSave",
     [](TScenarioSite &site) {
         const QString stored = QStringLiteral("SELECT PAR2 FROM PANELS WHERE NAME = 'Панель главного входа'");
         const QStringList before = site.rows(stored);
         const QString queued = QStringLiteral("SELECT COUNT(*) FROM EVOUT");
         const int commands = site.scalar(queued).toInt();
         TLoggedInProgram b(site, QStringLiteral("Config"), QStringLiteral("B"));
         showHardNode(b, QStringLiteral("Панель главного входа"));
         b.type(QStringLiteral("FormMain/DBEditPAR2"), QStringLiteral("250"));
         b.key(QStringLiteral("Tab"));
         ASSERT_EQ(b.shownMessage(), QString()) << "B holds the panel's row";
         TLoggedInProgram a(site, QStringLiteral("Config"), QStringLiteral("A"));
         showHardNode(a, QStringLiteral("Панель главного входа"));
         a.type(QStringLiteral("FormMain/DBEditPAR2"), QStringLiteral("190"));
         a.key(QStringLiteral("F7"));
         const QString refusal = a.message();
         a.shot(QStringLiteral("ScenarioF7AfterARefusedSave"));
         a.answer(QStringLiteral("OK"));
         EXPECT_THAT(refusal.toStdString(), ::testing::StartsWith("Запись изменяется другим пользователем"));
         EXPECT_EQ(a.shownMessage(), QString()) << "nothing more after the refusal";
         EXPECT_TRUE(a.alive());
         EXPECT_EQ(site.scalar(queued).toInt(), commands);
         EXPECT_EQ(site.rows(stored), before);
     }},
    {"TwoConfiguratorsOnOnePanelTheSecondSavesHisOwn",
     [](TScenarioSite &site) {
         PanelConflict conflict(site);
         conflict.a.click(QStringLiteral("FormMain/ActionPostRec"));
         EXPECT_EQ(conflict.a.shownMessage(), QString());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", QString::fromUtf8(PanelConflict::renamed)),
                   QStringLiteral("200"));
         conflict.b.awaitText(hardField("PAR2"), QStringLiteral("200"));
     }},
    {"TwoConfiguratorsOnOnePanelTheSecondTakesTheOthers",
     [](TScenarioSite &site) {
         PanelConflict conflict(site);
         conflict.a.key(QStringLiteral("Esc"));
         EXPECT_EQ(conflict.a.shownMessage(), QString());
         EXPECT_EQ(conflict.a.text(hardField("PAR2")), QStringLiteral("250"));
         conflict.a.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Линия 1 этажа"));
         EXPECT_EQ(conflict.a.shownMessage(), QString());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", QString::fromUtf8(PanelConflict::renamed)),
                   QStringLiteral("250"));
     }},
    // "Нет" to stopping the replicator leaves the replica's row in edit, its
    // save and cancel live: the cancel takes the stored interval back, the
    // save stores the typed one, and leaving the page with the row in edit
    // saves it as every page does.
    {"NoToStoppingTheReplicatorLeavesTheRowInEdit",
     [](TScenarioSite &site) {
         const QString stored = QStringLiteral("SELECT INTERVAL1 FROM REPLS WHERE ID = 1");
         const QString interval = QStringLiteral("FormMain/DBEditReplsINTERVAL1");
         TLoggedInProgram config(site, QStringLiteral("Config"));
         config.click(QStringLiteral("FormMain/ActionConfig"));
         config.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Репликатор"));
         const QString shown = config.text(interval);
         const QStringList before = site.rows(stored);
         const auto typeAndSayNo = [&] {
             config.type(interval, QStringLiteral("9"));
             config.key(QStringLiteral("Tab"));
             EXPECT_THAT(config.answerMessage(QStringLiteral("Нет")).toStdString(),
                         ::testing::HasSubstr("Остановить репликатор ?"));
             config.awaitEnabled(QStringLiteral("FormMain/ActionPostRec"));
             EXPECT_TRUE(config.enabled(QStringLiteral("FormMain/ActionCancelRec")));
         };
         typeAndSayNo();
         config.shot(QStringLiteral("ScenarioNoToStoppingTheReplicator"));
         config.click(QStringLiteral("FormMain/ActionCancelRec"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(config.text(interval), shown) << "the cancel takes the stored interval back";
         EXPECT_EQ(site.rows(stored), before);
         typeAndSayNo();
         config.click(QStringLiteral("FormMain/ActionPostRec"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(site.rows(stored), QStringList{QStringLiteral("9000")});
         config.type(interval, QStringLiteral("8"));
         config.key(QStringLiteral("Tab"));
         config.answerMessage(QStringLiteral("Нет"));
         config.awaitEnabled(QStringLiteral("FormMain/ActionPostRec"));
         config.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Пользователи"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(site.rows(stored), QStringList{QStringLiteral("8000")});
     }},
    // Values a controller's or panel's page cannot take are refused with
    // their reason and leave what is stored: an IP address that no address
    // is (not 0.0.0.0 in its place), a panel's address that another panel
    // of its line has.
    {"AnImpossibleIPAndATakenPanelAddressAreRefused",
     [](TScenarioSite &site) {
         const QString line = QStringLiteral("Линия 1 этажа"), store = QStringLiteral("Панель склада");
         site.db.run({QStringLiteral("INSERT INTO PANELS (PCONTROLLER, NAME, PTYPE, ADDR) VALUES (1, '%1', 0, 3)")
                          .arg(store)});
         const QString ip = storedParameter(site, QStringLiteral("CONTROLS"), "PAR6", line);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showHardNode(config, line);
         const QString shownIP = config.text(hardField("PAR6"));
         config.type(hardField("PAR6"), QStringLiteral("999.1.1.1"));
         config.key(QStringLiteral("Tab"));
         const QString refusal = config.answerMessage(QStringLiteral("OK"));
         EXPECT_THAT(refusal.toStdString(), ::testing::StartsWith("Поле «IP адрес контроллера»: «999.1.1.1» — такого IP-адреса нет"));
         EXPECT_EQ(config.text(hardField("PAR6")), QStringLiteral("999.1.1.1")) << "kept to be mended";
         EXPECT_THAT(config.focusName().toStdString(), ::testing::StartsWith("TDBEdit DBEditPAR6"));
         config.key(QStringLiteral("Esc"));
         EXPECT_EQ(config.text(hardField("PAR6")), shownIP);
         EXPECT_EQ(storedParameter(site, QStringLiteral("CONTROLS"), "PAR6", line), ip);

         const QString address = storedParameter(site, QStringLiteral("PANELS"), "ADDR", store);
         showHardNode(config, store);
         config.type(hardField("ADDR"), QStringLiteral("01"));
         config.choose(QStringLiteral("FormMain/TreeViewHard"), line);
         const QString taken = config.message();
         config.shot(QStringLiteral("ScenarioTakenPanelAddress"));
         config.answer(QStringLiteral("OK"));
         EXPECT_THAT(taken.toStdString(), ::testing::StartsWith("Поле «Адрес»: «01» — этот адрес на линии уже у панели "
                                                                "«Панель главного входа»"));
         EXPECT_EQ(config.text(hardField("ADDR")), QStringLiteral("01")) << "kept to be mended";
         config.awaitEnabled(QStringLiteral("FormMain/ActionCancelRec"));
         config.click(QStringLiteral("FormMain/ActionCancelRec"));
         EXPECT_EQ(config.text(hardField("ADDR")), QStringLiteral("03"));
         config.choose(QStringLiteral("FormMain/TreeViewHard"), line);
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "ADDR", store), address);
     }},
    // The session stops the configurator while a new tree row waits for
    // its name (the name typed was another row's, refused and left to mend): the nameless row goes with the program, and the
    // next start shows no blank node.
    {"ANewTreeRowStillUnnamedAtTheStopIsTakenBack",
     [](TScenarioSite &site) {
         const QStringList before = namesOf(site, QStringLiteral("TZONES"));
         {
             TLoggedInProgram config(site, QStringLiteral("Config"));
             newNodeIn(config, QStringLiteral("Временные зоны"));
             config.type({}, QStringLiteral("Всегда"));
             config.key(QStringLiteral("Return"));
             const QString question = config.message();
             config.answer(QStringLiteral("Нет"));
             EXPECT_THAT(question.toStdString(), ::testing::HasSubstr("уже есть запись «Всегда»"));
             ASSERT_TRUE(namesOf(site, QStringLiteral("TZONES")).contains(QStringLiteral("<none>"))) << "the new row waits for its name";
             config.signal(SIGTERM);
             ASSERT_TRUE(config.endsWithin(60000));
             EXPECT_EQ(config.howEnded(), QStringLiteral("exit code 0"));
         }
         EXPECT_EQ(namesOf(site, QStringLiteral("TZONES")), before) << "no nameless row is left";
         TLoggedInProgram again(site, QStringLiteral("Config"));
         openFirstRowOf(again, QStringLiteral("Временные зоны"));
         again.shot(QStringLiteral("ScenarioTimeZonesAfterAStopOverANewRow"));
     }},
    // A reader drawn on the plan, Enter for the object it stands for, then
    // Esc in the choice: the add is taken back from the plan, its tree and
    // the database, so that no look standing for nothing is left behind.
    {"EscInTheChoiceOfANewPlanObjectTakesTheAddBack",
     [](TScenarioSite &site) {
         const QString objects = QStringLiteral("SELECT COUNT(*) FROM POBJECTS WHERE PPLAN = 1");
         const int before = site.scalar(objects).toInt();
         TLoggedInProgram config(site, QStringLiteral("Config"));
         drawReaderOnPlanOne(config);
         ASSERT_EQ(config.shownMessage(), QString());
         ASSERT_EQ(site.scalar(objects).toInt(), before + 1) << "the reader drawn";
         config.key(QStringLiteral("Return"));
         config.await(QStringLiteral("FormSelectObject"));
         config.key(QStringLiteral("Esc"));
         config.awaitGone(QStringLiteral("FormSelectObject"));
         config.shot(QStringLiteral("ScenarioNewPlanObjectChoiceLeftByEsc"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(site.scalar(objects).toInt(), before);
         EXPECT_EQ(site.scalar(QStringLiteral("SELECT COUNT(*) FROM POBJECTS WHERE POBJECT IS NULL")).toInt(), 0);
         config.click(QStringLiteral("FormMain/ActionConfig"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_TRUE(config.alive());
     }},
    // "+" on the plans: the name editor opens on the new plan's own node,
    // not over plan 1's, and the name typed is the new plan's.
    {"ANewPlanIsNamedOnItsOwnNode",
     [](TScenarioSite &site) {
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showPlanOne(config);
         config.awaitEnabled(QStringLiteral("FormMain/ActionNewRec"));
         config.click(QStringLiteral("FormMain/ActionNewRec"));
         ASSERT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QExpandingLineEdit"));
         config.shot(QStringLiteral("ScenarioNewPlanNameEditor"));
         config.type({}, QStringLiteral("План 2 этажа"));
         config.key(QStringLiteral("Return"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME FROM PLANS ORDER BY ID")),
                   (QStringList{QStringLiteral("План 1 этажа"), QStringLiteral("План 2 этажа")}));
         // The tree shows both names, each on its own node.
         config.choose(QStringLiteral("FormMain/TreeViewPlans"), QStringLiteral("План 2 этажа"));
         config.choose(QStringLiteral("FormMain/TreeViewPlans"), QStringLiteral("План 1 этажа"));
     }},
    // "Переместить к" offers a panel's move only while another line of its
    // kind is there to take it.
    {"APanelMovesOnlyWhereAnotherLineCanTakeIt",
     [](TScenarioSite &site) {
         const QString move = QStringLiteral("FormMain/ActionMoveHard");
         for (const bool another : {false, true}) {
             if (another)
                 site.db.run({QStringLiteral("INSERT INTO CONTROLS (NAME, CTYPE) VALUES ('Линия 2 этажа', 2)")});
             TLoggedInProgram config(site, QStringLiteral("Config"));
             showHardNode(config, QStringLiteral("Панель главного входа"));
             EXPECT_EQ(config.enabled(move), another) << (another ? "a second line" : "its own line only");
         }
     }},
    // Every client started on a database file it may not write is told so,
    // in our words, and Отмена ends the start: no login asked, no loop.
    {"ADatabaseThatCannotBeWrittenIsToldSo",
     [](TScenarioSite &site) {
         site.db.db().detach();
         ASSERT_TRUE(QFile::setPermissions(site.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         for (const char *program : {"Config", "Cards"}) {
             TScenarioProgram client(site, QString::fromLatin1(program));
             const QString told = client.message();
             client.shot(QStringLiteral("ScenarioReadOnlyDatabase") + QString::fromLatin1(program));
             EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("только для чтения")) << program;
             EXPECT_THAT(told.toStdString(), ::testing::Not(::testing::HasSubstr("Доступ запрещён"))) << program;
             client.answer(QStringLiteral("Отмена"));
             EXPECT_TRUE(client.endsWithin(60000)) << program << " ends once the operator gives up";
         }
     }},

    // The polling period in seconds, whatever the machine's locale: shown
    // and bounded with a decimal comma and no grouping, typed with a comma
    // or a point.
    {"ThePollingPeriodInTheRussianNumberForm",
     [](TScenarioSite &site) {
         const QString line = QStringLiteral("Линия 1 этажа");
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showHardNode(config, line);
         EXPECT_EQ(config.text(hardField("PAR2")), QStringLiteral("0,1"));
         config.type(hardField("PAR2"), QStringLiteral("0"));
         config.key(QStringLiteral("Tab"));
         const QString refusal = config.message();
         config.shot(QStringLiteral("ScenarioPollingPeriodRefusedInRussianForm"));
         config.answer(QStringLiteral("OK"));
         EXPECT_THAT(refusal.toStdString(), ::testing::HasSubstr("Введите число от 0,01 до 3600."));
         for (const auto &[typed, stored] : {std::pair{"0,5", "500"}, {"0.25", "250"}, {"3600", "3600000"}}) {
             config.type(hardField("PAR2"), QString::fromUtf8(typed));
             config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Панель главного входа"));
             EXPECT_EQ(config.shownMessage(), QString()) << typed;
             EXPECT_EQ(storedParameter(site, QStringLiteral("CONTROLS"), "PAR2", line), QString::fromUtf8(stored))
                 << typed;
             config.choose(QStringLiteral("FormMain/TreeViewHard"), line);
         }
         EXPECT_EQ(config.text(hardField("PAR2")), QStringLiteral("3600"));
         EXPECT_TRUE(config.alive());
     }},
    // A value refused in a panel's field, then Esc: the stored value comes
    // back and the page is left as it was; the same by the tool bar's cancel.
    {"EscTakesBackAValueAPanelsFieldRefused",
     [](TScenarioSite &site) {
         const QString panel = QStringLiteral("Панель главного входа");
         const QString before = storedParameter(site, QStringLiteral("PANELS"), "PAR2", panel);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showHardNode(config, panel);
         const QString shown = config.text(hardField("PAR2"));
         for (const bool byKey : {false, true}) {
             config.type(hardField("PAR2"), QStringLiteral("-5"));
             config.key(QStringLiteral("Tab"));
             EXPECT_THAT(config.answerMessage(QStringLiteral("OK")).toStdString(), ::testing::HasSubstr("от 15 до 255"));
             EXPECT_EQ(config.text(hardField("PAR2")), QStringLiteral("-5")) << "kept to be mended";
             if (byKey) {
                 config.shot(QStringLiteral("ScenarioPanelFieldRefused"));
                 config.key(QStringLiteral("Esc"));
             } else {
                 config.awaitEnabled(QStringLiteral("FormMain/ActionCancelRec"));
                 config.click(QStringLiteral("FormMain/ActionCancelRec"));
             }
             EXPECT_EQ(config.shownMessage(), QString()) << (byKey ? "Esc" : "Отмена");
             EXPECT_EQ(config.text(hardField("PAR2")), shown) << (byKey ? "Esc" : "Отмена");
             config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Линия 1 этажа"));
             EXPECT_EQ(config.shownMessage(), QString()) << "nothing is left to refuse";
             config.choose(QStringLiteral("FormMain/TreeViewHard"), panel);
         }
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PANELS"), "PAR2", panel), before);
     }},
    // A name typed into the reader's list of anti-passback modes that the
    // list does not hold: refused and told, the stored mode kept, Esc shows
    // it again; a name of the list typed in another case is taken.
    {"AnAntiPassbackModeTheListDoesNotHoldIsRefused",
     [](TScenarioSite &site) {
         const QString reader = QStringLiteral("Вход в офис");
         const QString modes = QStringLiteral("FormMain/DBComboBoxAPBReader");
         const QString before = storedParameter(site, QStringLiteral("PDEVICES"), "PAR4", reader);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showHardNode(config, reader);
         const QString shown = config.text(modes);
         config.type(modes, QStringLiteral("Строгий"));
         config.key(QStringLiteral("Tab"));
         const QString refusal = config.message();
         config.shot(QStringLiteral("ScenarioUnknownAntiPassbackModeRefused"));
         config.answer(QStringLiteral("OK"));
         EXPECT_THAT(refusal.toStdString(), ::testing::HasSubstr("Контроль повторного входа"));
         EXPECT_THAT(refusal.toStdString(), ::testing::HasSubstr("«Строгий» — такого значения нет в списке"));
         EXPECT_EQ(storedParameter(site, QStringLiteral("PDEVICES"), "PAR4", reader), before);
         config.key(QStringLiteral("Esc"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(config.text(modes), shown) << "the stored mode is shown again";

         config.type(modes, QStringLiteral("жёсткий"));
         config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Выход из офиса"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PDEVICES"), "PAR4", reader), QStringLiteral("2"));
     }},
    // A camera's and a scales' channel is a number with arrows: they step it
    // by one and stop at the column's bounds (channels 1 to 1024 as shown),
    // and what they set is stored; a channel past the bounds typed is refused.
    {"TheChannelOfACameraAndOfScalesHasArrows",
     [](TScenarioSite &site) {
         TLoggedInProgram config(site, QStringLiteral("Config"));
         const QString channel = hardField("ADDR");
         for (const char *device : {"Видеокамера 1", "Весы 1"}) {
             const QString name = QString::fromUtf8(device);
             showHardNode(config, name);
             EXPECT_EQ(config.text(channel), QStringLiteral("1")) << device;
             config.click(QStringLiteral("FormMain/UpDownADDR/ButtonDown"));
             EXPECT_EQ(config.text(channel), QStringLiteral("1")) << device << ": the lowest channel";
             config.click(QStringLiteral("FormMain/UpDownADDR/ButtonUp"));
             config.key(QStringLiteral("Up"), channel);
             EXPECT_EQ(config.text(channel), QStringLiteral("3")) << device;
             config.shot(QStringLiteral("ScenarioChannelArrows") + QString::fromUtf8(device).left(4));
             config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Линия 1 этажа"));
             EXPECT_EQ(config.shownMessage(), QString()) << device;
             EXPECT_EQ(storedParameter(site, QStringLiteral("PDEVICES"), "ADDR", name), QStringLiteral("2")) << device;
         }
         showHardNode(config, QStringLiteral("Весы 1"));
         config.type(channel, QStringLiteral("1024"));
         config.click(QStringLiteral("FormMain/UpDownADDR/ButtonUp"));
         EXPECT_EQ(config.text(channel), QStringLiteral("1024")) << "the highest channel";
         config.type(channel, QStringLiteral("1025"));
         config.key(QStringLiteral("Tab"));
         EXPECT_THAT(config.answerMessage(QStringLiteral("OK")).toStdString(), ::testing::HasSubstr("от 1 до 1024"));
         EXPECT_EQ(config.text(channel), QStringLiteral("1025")) << "kept to be mended";
         config.key(QStringLiteral("Esc"));
         EXPECT_EQ(config.text(channel), QStringLiteral("3")) << "Esc takes the edit back";
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(storedParameter(site, QStringLiteral("PDEVICES"), "ADDR", QStringLiteral("Весы 1")),
                   QStringLiteral("2"));
     }},
    // The link grids of a camera and of scales head the link's time by its
    // caption, not by the column's name.
    {"TheLinkGridsOfACameraAndOfScalesNameTheTime",
     [](TScenarioSite &site) {
         TLoggedInProgram config(site, QStringLiteral("Config"));
         for (const auto &[device, grid] : {std::pair{"Видеокамера 1", "Video"}, {"Весы 1", "Weight"}}) {
             showHardNode(config, QString::fromUtf8(device));
             const QStringList heads =
                 config.columns(QStringLiteral("FormMain/DBGridPanelConnectDevices") + QLatin1String(grid));
             EXPECT_EQ(heads.value(0), QStringLiteral("Связан с")) << device;
             EXPECT_EQ(heads.last(), QStringLiteral("В течение")) << device;
             EXPECT_FALSE(heads.contains(QStringLiteral("PAR1"))) << device;
         }
         showHardNode(config, QStringLiteral("Видеокамера 1"));
         config.shot(QStringLiteral("ScenarioCameraPage"));
     }},
    // The portable reader's base as the demo site stores it: its polling
    // period shown, retyped as shown, and stored again without a refusal.
    {"TheBasesPollingPeriodRetypedAsShown",
     [](TScenarioSite &site) {
         const QString base = QStringLiteral("Обход охраны|Линия терминала");
         const QString stored = storedParameter(site, QStringLiteral("CONTROLS"), "PAR2", base);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         showHardNode(config, QStringLiteral("Линия терминала"));
         const QString shown = config.text(hardField("PAR2"));
         ASSERT_FALSE(shown.isEmpty());
         config.type(hardField("PAR2"), shown);
         config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Линия 1 этажа"));
         EXPECT_EQ(config.shownMessage(), QString()) << "the value shown is taken back";
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(storedParameter(site, QStringLiteral("CONTROLS"), "PAR2", base), stored);
     }},
    // A new time zone named as one already there, by Enter: the question,
    // "Нет", and the box stays for another name; Esc then takes the
    // nameless row back out. Another new zone named anew is stored.
    {"ADuplicateNameRefusedInTheTreesRenameBox",
     [](TScenarioSite &site) {
         const QStringList before = namesOf(site, QStringLiteral("TZONES"));
         TLoggedInProgram config(site, QStringLiteral("Config"));
         newNodeIn(config, QStringLiteral("Временные зоны"));
         config.type({}, QStringLiteral("Рабочее время"));
         config.key(QStringLiteral("Return"));
         EXPECT_THAT(config.answerMessage(QStringLiteral("Нет")).toStdString(),
                     ::testing::HasSubstr("уже есть запись «Рабочее время»"));
         ASSERT_TRUE(config.alive()) << config.howEnded().toStdString();
         config.shot(QStringLiteral("ScenarioDuplicateNodeNameRefused"));
         EXPECT_EQ(config.shownMessage(), QString()) << "asked once";
         ASSERT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QExpandingLineEdit"))
             << "the box stays for another name";
         config.key(QStringLiteral("Esc"));
         EXPECT_EQ(config.shownMessage(), QString());
         ASSERT_TRUE(config.alive()) << config.howEnded().toStdString();
         EXPECT_EQ(namesOf(site, QStringLiteral("TZONES")), before) << "no nameless zone is kept";

         newNodeIn(config, QStringLiteral("Временные зоны"));
         config.type({}, QStringLiteral("Ночная смена"));
         config.key(QStringLiteral("Return"));
         EXPECT_EQ(config.shownMessage(), QString());
         ASSERT_TRUE(config.alive()) << config.howEnded().toStdString();
         EXPECT_EQ(namesOf(site, QStringLiteral("TZONES")), before + QStringList{QStringLiteral("Ночная смена")});
         EXPECT_THAT(config.output().toStdString(), ::testing::Not(::testing::HasSubstr("commitData")));
     }},
    // "+" on the collapsed folder of access levels: the folder opens with the
    // new node's box in it; the name typed and Enter store it.
    {"ANewNodeOfACollapsedFolderIsNamedByEnter",
     [](TScenarioSite &site) {
         const QStringList before = namesOf(site, QStringLiteral("ALEVELS"));
         TLoggedInProgram config(site, QStringLiteral("Config"));
         newNodeIn(config, QStringLiteral("Уровни доступа"));
         config.type({}, QStringLiteral("Склад"));
         config.shot(QStringLiteral("ScenarioNewNodeOfACollapsedFolder"));
         config.key(QStringLiteral("Return"));
         EXPECT_EQ(config.shownMessage(), QString());
         ASSERT_TRUE(config.alive()) << config.howEnded().toStdString();
         EXPECT_EQ(namesOf(site, QStringLiteral("ALEVELS")), before + QStringList{QStringLiteral("Склад")});
         EXPECT_THAT(config.output().toStdString(), ::testing::Not(::testing::HasSubstr("commitData")));
     }},
    // An access level renamed in place by F2, the name ended by Enter or by
    // Tab: the name is stored and the level's page stays on the right,
    // titled by the new name, here and in a second configurator.
    {"AnAccessLevelRenamedByF2KeepsItsPage",
     [](TScenarioSite &site) {
         TLoggedInProgram other(site, QStringLiteral("Config"), QStringLiteral("B"));
         other.click(QStringLiteral("FormMain/ActionConfig"));
         other.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Сотрудники офиса"));
         TLoggedInProgram config(site, QStringLiteral("Config"));
         config.click(QStringLiteral("FormMain/ActionConfig"));
         config.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Сотрудники офиса"));
         config.await(QStringLiteral("FormMain/TabSheetAccessLevels"));
         const int devices = config.count(QStringLiteral("FormMain/DBGridALDevices"));
         for (const auto &[key, name] : {std::pair{"Return", "Офис и склад"}, {"Tab", "Бухгалтерия"}}) {
             config.key(QStringLiteral("F2"));
             ASSERT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QExpandingLineEdit"))
                 << key << ": the rename box is open";
             config.type({}, QString::fromUtf8(name));
             config.key(QString::fromLatin1(key));
             EXPECT_EQ(config.shownMessage(), QString()) << key;
             config.shot(QStringLiteral("ScenarioAccessLevelRenamedBy") + QLatin1String(key));
             ASSERT_TRUE(config.alive()) << config.howEnded().toStdString();
             EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME FROM ALEVELS WHERE ID = 3")),
                       QStringList{QString::fromUtf8(name)}) << key;
             EXPECT_EQ(config.text(QStringLiteral("FormMain/LabelTitle")),
                       QStringLiteral("Уровни доступа: ") + QString::fromUtf8(name)) << key;
             EXPECT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QTreeWidget TreeViewConfig"))
                 << key << ": no other node's box opens";
             config.await(QStringLiteral("FormMain/TabSheetAccessLevels"));
             EXPECT_EQ(config.count(QStringLiteral("FormMain/DBGridALDevices")), devices) << key;
         }
         other.awaitText(QStringLiteral("FormMain/LabelTitle"), QStringLiteral("Уровни доступа: Бухгалтерия"));
     }},
    {"AnOperatorTheJournalNamesIsKeptAndTheOperatorToldWhy",
     [](TScenarioSite &site) {
         // Оператор1 has worked with the card file once: its start is journaled under his name.
         site.db.run({QStringLiteral("INSERT INTO USERS (NAME, PRIGHTTYPE, PASSWRD) VALUES ('Оператор1', 1, '%1')")
                          .arg(HashPassword(QStringLiteral("один")))});
         {
             TScenarioProgram cards(site, QStringLiteral("Cards"));
             cards.logIn(QStringLiteral("Оператор1"), QStringLiteral("один"));
         }
         TLoggedInProgram config(site, QStringLiteral("Config"));
         runOnRow(config, QStringLiteral("Пользователи"), QStringLiteral("DBGridUsers"), QStringLiteral("Оператор1"),
                  QStringLiteral("ActionDelRec"));
         const QString told = config.message();
         config.shot(QStringLiteral("ScenarioDeleteOperatorTold"));
         config.answer(QStringLiteral("OK"));
         EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("Журнал событий хранит"));
         EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("смените ему пароль"));
         EXPECT_THAT(told.toStdString(), ::testing::Not(::testing::HasSubstr("Удалите или измените")))
             << "journal rows cannot be deleted or changed";
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE NAME = 'Оператор1'")),
                   QStringList{QStringLiteral("1")});
     }},
    {"TheKeysWizardStaysOpenOverANumberItCannotRead",
     [](TScenarioSite &site) {
         TLoggedInProgram config(site, QStringLiteral("Config"));
         runOnRow(config, QStringLiteral("Ключи"), QStringLiteral("DBGridKeys"), QStringLiteral("Запас 016,00010"),
                  QStringLiteral("ActionMaster"));
         config.await(QStringLiteral("FormMasterKeys"));
         if (config.text(QStringLiteral("FormMasterKeys/CheckBoxByKey")).isEmpty())
             ADD_FAILURE() << "the wizard shows its key criterion";
         config.click(QStringLiteral("FormMasterKeys/CheckBoxByKey"));
         config.type(QStringLiteral("FormMasterKeys/EditFrom"), QStringLiteral("abc"));
         config.click(QStringLiteral("FormMasterKeys/#Показать"));
         EXPECT_THAT(config.answerMessage(QStringLiteral("OK")).toStdString(), ::testing::HasSubstr("не является числом"));
         EXPECT_EQ(config.text(QStringLiteral("FormMasterKeys/EditFrom")), QStringLiteral("abc"))
             << "the wizard stays, with what was typed";
         config.close(QStringLiteral("FormMasterKeys"));
         config.awaitGone(QStringLiteral("FormMasterKeys"));
         EXPECT_TRUE(config.alive());
     }},
    // A value the key code refuses, typed into its cell: Esc puts the code
    // back and closes the editor, with no refusal told on the way; the same
    // once the refusal was told as the operator tried to leave the cell.
    {"EscInAGridCellHoldingARefusedValueCancelsTheEdit",
     [](TScenarioSite &site) {
         TLoggedInProgram config(site, QStringLiteral("Config"));
         runOnRow(config, QStringLiteral("Ключи"), QStringLiteral("DBGridKeys"), QStringLiteral("Запас 016,00010"),
                  QStringLiteral("ActionEditRec"));
         for (const bool toldFirst : {false, true}) {
             if (toldFirst) {
                 config.awaitEnabled(QStringLiteral("FormMain/ActionEditRec"));
                 config.click(QStringLiteral("FormMain/ActionEditRec"));
             }
             config.key(QStringLiteral("Backtab"));
             config.type({}, QStringLiteral("abc"));
             config.shot(QStringLiteral("ScenarioRefusedGridCellTyped"));
             if (toldFirst) {
                 config.key(QStringLiteral("Tab"));
                 EXPECT_THAT(config.answerMessage(QStringLiteral("OK")).toStdString(),
                             ::testing::StartsWith("Поле «№ Карты/ключа»: «abc»"));
                 EXPECT_EQ(config.shownMessage(), QString()) << "told once";
                 EXPECT_THAT(config.focusName().toStdString(), ::testing::StartsWith("TDBEdit"))
                     << "the cell keeps its editor";
             }
             config.key(QStringLiteral("Esc"));
             ASSERT_EQ(config.shownMessage(), QString()) << (toldFirst ? "told first" : "typed only");
             EXPECT_THAT(config.focusName().toStdString(), ::testing::StartsWith("TDBGridEh DBGridKeys"))
                 << "the editor closed";
             config.awaitEnabled(QStringLiteral("FormMain/ActionEditRec"));
             config.shot(toldFirst ? QStringLiteral("ScenarioEscInAGridCellAfterItsRefusal")
                                   : QStringLiteral("ScenarioEscInARefusedGridCell"));
         }
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COUNT(*) FROM KEYS WHERE K = -2146435062 AND NAME = 'Запас 016,00010'")),
                   QStringList{QStringLiteral("1")});
     }},
    // A right unchecked puts the right type into edit, and back in the
    // configuration tree its node's rename box opens: Esc there takes back
    // the name typed, and only that; the save stores the unchecked right.
    {"EscInTheRightTypesRenameBoxKeepsAnUncheckedRight",
     [](TScenarioSite &site) {
         const QString rightType = QStringLiteral("SELECT NAME || '|' || RIGHTS FROM RTYPES WHERE ID = 1");
         const QStringList before = site.rows(rightType);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         openFirstRowOf(config, QStringLiteral("Типы прав"));
         config.choose(QStringLiteral("FormMain/TreeViewRights"), QStringLiteral("Сервер"));
         config.key(QStringLiteral("Space"));
         config.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Администраторы"));
         ASSERT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QExpandingLineEdit"))
             << "the rename box is open";
         config.type({}, QStringLiteral("Другое название"));
         config.key(QStringLiteral("Esc"));
         config.shot(QStringLiteral("ScenarioRightTypeRenameBoxLeft"));
         ASSERT_EQ(config.shownMessage(), QString());
         EXPECT_THAT(config.focusName().toStdString(), ::testing::StartsWith("QTreeWidget TreeViewConfig"))
             << "the rename box closed";
         ASSERT_TRUE(config.enabled(QStringLiteral("FormMain/ActionPostRec"))) << "the right type is still edited";
         config.click(QStringLiteral("FormMain/ActionPostRec"));
         config.awaitEnabled(QStringLiteral("FormMain/ActionEditRec"));
         const QStringList after = site.rows(rightType);
         ASSERT_EQ(after.size(), 1);
         EXPECT_THAT(after[0].toStdString(), ::testing::StartsWith("Администраторы|")) << "the name as it was";
         EXPECT_NE(after, before) << "the unchecked right is stored";
     }},
    // A name longer than its column typed for a hardware node, then another
    // node clicked: the box takes no more than the column holds, so what it
    // showed is stored, nothing is refused and nothing else changes.
    {"ATooLongHardwareNameThenAnotherNode",
     [](TScenarioSite &site) {
         const QString names = QStringLiteral("SELECT NAME FROM CONTROLS WHERE CTYPE <> 12 ORDER BY ID");
         const QStringList others = site.rows(names);
         const int size = site.scalar(QStringLiteral("SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN "
                                                     "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                                                     "RF.RDB$RELATION_NAME = 'CONTROLS' AND RF.RDB$FIELD_NAME = 'NAME'"))
                              .toInt();
         ASSERT_GT(size, 0);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         config.click(QStringLiteral("FormMain/ActionHard"));
         config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Видеосистема"));
         config.type(QStringLiteral("FormMain/DBEditNAME"), QString(size + 70, QChar(u'Щ')));
         EXPECT_EQ(config.text(QStringLiteral("FormMain/DBEditNAME")), QString(size, QChar(u'Щ')));
         config.shot(QStringLiteral("ScenarioTooLongHardwareName"));
         config.choose(QStringLiteral("FormMain/TreeViewHard"), QStringLiteral("Весовой контроллер"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME FROM CONTROLS WHERE CTYPE = 12")),
                   QStringList{QString(size, QChar(u'Щ'))});
         EXPECT_EQ(site.rows(names), others);
     }},
    // The reaction step editor opened on each of the demo's steps (a delay,
    // a device command, a journal row, a sound, a picture) and left by OK,
    // then by Отмена, without a touch: the program goes on and the steps
    // stay as they were.
    {"TheReactionStepEditorUntouched",
     [](TScenarioSite &site) {
         const QString steps = QStringLiteral("SELECT N || '|' || ACT || '|' || COALESCE(PAR1, '') || '|' || "
                                              "COALESCE(PAR3, '') || '|' || COALESCE(PAR4, '') || '|' || "
                                              "COALESCE(PAR20, '') || '|' || COALESCE(PAR22, '') || '|' || "
                                              "COALESCE(HASH(PARAM), '') FROM ASTEPS ORDER BY N");
         const QStringList before = site.rows(steps);
         TLoggedInProgram config(site, QStringLiteral("Config"));
         openFirstRowOf(config, QStringLiteral("Реакции"));
         for (const char *step : {"Задержка", "Управление устройством", "Запись события в журнал", "Звуковой сигнал",
                                  "Показ изображения"})
             for (const char *button : {"OK", "Отмена"}) {
                 config.open(QStringLiteral("FormMain/DBGridActionSteps"), QString::fromUtf8(step));
                 config.await(QStringLiteral("FormEdActionStep"));
                 EXPECT_EQ(config.text(QStringLiteral("FormEdActionStep/ComboBoxKind")), QString::fromUtf8(step));
                 config.click(QStringLiteral("FormEdActionStep/#") + QString::fromUtf8(button));
                 config.awaitGone(QStringLiteral("FormEdActionStep"));
                 EXPECT_EQ(config.shownMessage(), QString()) << step << ", " << button;
                 EXPECT_TRUE(config.alive()) << step << ", " << button;
                 EXPECT_EQ(site.rows(steps), before) << step << ", " << button;
                 EXPECT_FALSE(config.enabled(QStringLiteral("FormMain/ActionPostRec")))
                     << step << ", " << button << ": the step row is left, not in edit";
             }
     }},
    // A replica's interval typed while the replicator runs: "Нет" to
    // stopping it edits anyway, and the first edit is the one stored; an
    // interval below zero is refused and told.
    {"AReplicasIntervalTypedWhileTheReplicatorRuns",
     [](TScenarioSite &site) {
         const QString stored = QStringLiteral("SELECT INTERVAL1 FROM REPLS WHERE ID = 1");
         TLoggedInProgram config(site, QStringLiteral("Config"));
         config.click(QStringLiteral("FormMain/ActionConfig"));
         config.choose(QStringLiteral("FormMain/TreeViewConfig"), QStringLiteral("Репликатор"));
         config.type(QStringLiteral("FormMain/DBEditReplsINTERVAL1"), QStringLiteral("7"));
         config.key(QStringLiteral("Tab"));
         EXPECT_THAT(config.answerMessage(QStringLiteral("Нет")).toStdString(),
                     ::testing::HasSubstr("Остановить репликатор ?"));
         EXPECT_EQ(config.text(QStringLiteral("FormMain/DBEditReplsINTERVAL1")), QStringLiteral("7"));
         config.click(QStringLiteral("FormMain/ActionReplRefresh"));
         EXPECT_EQ(config.shownMessage(), QString());
         EXPECT_EQ(site.rows(stored), QStringList{QStringLiteral("7000")}) << "Нет edits anyway";

         config.type(QStringLiteral("FormMain/DBEditReplsINTERVAL1"), QStringLiteral("-5"));
         config.key(QStringLiteral("Tab"));
         config.answerMessage(QStringLiteral("Нет"));
         config.shot(QStringLiteral("ScenarioNegativeReplicaInterval"));
         const QString refusal = config.answerMessage(QStringLiteral("OK"));
         EXPECT_THAT(refusal.toStdString(), ::testing::HasSubstr("вне допустимых значений"));
         EXPECT_THAT(refusal.toStdString(), ::testing::StartsWith("Поле «Интервал репликации журнала событий, с»"))
             << "named as the operator knows it, not by its column";
         EXPECT_TRUE(config.alive());
         EXPECT_EQ(site.rows(stored), QStringList{QStringLiteral("7000")});
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Config, Scenario, ::testing::ValuesIn(configRows), ScenarioRowName);
