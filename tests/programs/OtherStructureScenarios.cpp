// Each client program started on a database of another structure than its
// own: it offers the database manager's upgrade in Russian and ends in
// order, instead of aborting at the first journal row or showing the
// engine's words.
#include "BasmarTestSupport.h"
#include "ScenarioRows.h"

namespace {

// A journal with one more required column than the programs know: every
// row they write is refused.
void addRequiredJournalColumn(TScenarioSite &site)
{
    site.db.run({QStringLiteral("ALTER TABLE EVENTS ADD EXTRA_MARK INTEGER DEFAULT 0 NOT NULL"),
                 QStringLiteral("ALTER TABLE EVENTS ALTER EXTRA_MARK DROP DEFAULT")});
}

// The program offers the upgrade at its start (after the login where the
// database lets it that far); the operator declines, and the program ends by
// itself. The arguments may name another database (the last -D holds).
void offersTheUpgradeAndEnds(TScenarioSite &site, const QString &program, bool logsIn,
                             const QStringList &arguments = {})
{
    TScenarioProgram client(site, program, {}, arguments);
    if (logsIn) {
        client.await(QStringLiteral("FormPWord"));
        client.type(QStringLiteral("FormPWord/ComboBoxName"), TScenarioSite::Operator);
        client.type(QStringLiteral("FormPWord/EditPWord"), TScenarioSite::Password);
        client.click(QStringLiteral("FormPWord/#OK"));
    }
    const QString offer = client.message(QStringLiteral("для обновления базы данных"));
    client.shot(QStringLiteral("Scenario") + program + QStringLiteral("OtherStructure"));
    EXPECT_THAT(offer.toStdString(), ::testing::HasSubstr("не соответствует версии базы данных"));
    for (const char *english : {"validation error", "Dynamic SQL", "Procedure unknown"})
        EXPECT_THAT(offer.toStdString(), ::testing::Not(::testing::HasSubstr(english)));
    client.answer(QStringLiteral("Нет"));
    EXPECT_TRUE(client.endsWithin(30000)) << client.output().toStdString();
    EXPECT_EQ(client.howEnded(), QStringLiteral("exit code 0"));
}

void withRequiredJournalColumn(TScenarioSite &site, const char *program)
{
    addRequiredJournalColumn(site);
    offersTheUpgradeAndEnds(site, QString::fromLatin1(program), true);
}

const TScenarioRow otherStructureRows[] = {
    {"CardsOnAJournalWithARequiredColumnMore", [](TScenarioSite &site) { withRequiredJournalColumn(site, "Cards"); }},
    {"ConfigOnAJournalWithARequiredColumnMore", [](TScenarioSite &site) { withRequiredJournalColumn(site, "Config"); }},
    {"VistorOnAJournalWithARequiredColumnMore", [](TScenarioSite &site) { withRequiredJournalColumn(site, "Vistor"); }},
    {"ReportsOnAJournalWithARequiredColumnMore",
     [](TScenarioSite &site) { withRequiredJournalColumn(site, "Reports"); }},
    // A database of the oldest shape the upgrade knows (no change counter
    // procedure, older journal columns): the offer comes at the connection.
    {"CardsOnTheOldestStructure",
     [](TScenarioSite &site) {
         TemplateDatabase oldest;
         ASSERT_TRUE(MakeOldestShape(oldest));
         offersTheUpgradeAndEnds(site, QStringLiteral("Cards"), false, {QStringLiteral("-D") + oldest.path()});
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(OtherStructure, Scenario, ::testing::ValuesIn(otherStructureRows), ScenarioRowName);
