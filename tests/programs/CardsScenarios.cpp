// The card file as operators use it: the real program on a copy of the demo
// site, driven through whole sequences, one row each. A row fails when a
// step cannot be taken (the program ended on the way, a window or message
// never came) or when what the program showed and stored is not what the
// operator should see.
#include "ScenarioRows.h"

namespace {

const QString ownersGrid = QStringLiteral("FormMain/DBGridCards");
const QString ownerEditor = QStringLiteral("FormCard");
const QString ownerOK = QStringLiteral("FormCard/#OK");
const QString ownerCancel = QStringLiteral("FormCard/#Отмена");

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
    cards.click(QStringLiteral("FormMain/ActionEditRec"));
    cards.await(ownerEditor);
}

const TScenarioRow cardsRows[] = {
    {"ANewOwnerIsSavedAfterARefusedNumber",
     [](TScenarioSite &site) {
         TScenarioProgram cards(site, QStringLiteral("Cards"));
         cards.logIn();
         newOwner(cards);
         cards.type(QStringLiteral("FormCard/DBEditNAME1"), QStringLiteral("Кузнецов"));
         cards.type(QStringLiteral("FormCard/DBEditN"), QStringLiteral("2147483648"));
         cards.click(ownerOK);
         EXPECT_THAT(cards.answerMessage(QStringLiteral("OK")).toStdString(),
                     ::testing::StartsWith("Значение не подходит"));
         cards.type(QStringLiteral("FormCard/DBEditN"), QStringLiteral("105"));
         cards.click(ownerOK);
         cards.awaitGone(ownerEditor);
         EXPECT_TRUE(cards.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME1 FROM CARDS WHERE N = 105")),
                   QStringList{QStringLiteral("Кузнецов")});
         EXPECT_EQ(site.rows(QStringLiteral("SELECT COMMENTTYPE FROM EVENTS WHERE EVENT = 5 AND "
                                            "PCARD = (SELECT ID FROM CARDS WHERE N = 105)")),
                   QStringList{QStringLiteral("6")})
             << "the new owner is journaled";
         // The next save of the card file goes as well.
         openOwner(cards, QStringLiteral("Громов"));
         cards.type(QStringLiteral("FormCard/DBEditNAME3"), QStringLiteral("Петрович"));
         cards.click(ownerOK);
         cards.awaitGone(ownerEditor);
         EXPECT_TRUE(cards.alive());
         EXPECT_EQ(site.rows(QStringLiteral("SELECT NAME3 FROM CARDS WHERE N = 102")),
                   QStringList{QStringLiteral("Петрович")});
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cards, Scenario, ::testing::ValuesIn(cardsRows), ScenarioRowName);
