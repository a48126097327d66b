// The configurator as operators use it: the real program on a copy of the
// demo site, driven through whole sequences, one row each (see
// CardsScenarios.cpp for the card file's).
#include "ScenarioRows.h"

#include "PasswordHash.h"

namespace {

const QString configTree = QStringLiteral("FormMain/TreeViewConfig");

const TScenarioRow configRows[] = {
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
         config.click(QStringLiteral("FormMain/ActionConfig"));
         config.choose(configTree, QStringLiteral("Пользователи"));
         config.choose(QStringLiteral("FormMain/DBGridUsers"), QStringLiteral("Оператор1"));
         config.awaitEnabled(QStringLiteral("FormMain/ActionDelRec"));
         config.click(QStringLiteral("FormMain/ActionDelRec"));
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
         config.click(QStringLiteral("FormMain/ActionConfig"));
         config.choose(configTree, QStringLiteral("Ключи"));
         config.choose(QStringLiteral("FormMain/DBGridKeys"), QStringLiteral("Запас 016,00010"));
         config.awaitEnabled(QStringLiteral("FormMain/ActionMaster"));
         config.click(QStringLiteral("FormMain/ActionMaster"));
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
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Config, Scenario, ::testing::ValuesIn(configRows), ScenarioRowName);
