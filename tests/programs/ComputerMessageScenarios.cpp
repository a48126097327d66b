// A message to the people at one computer, as "Активные пользователи" sends
// it: every program of the system running there shows it (see
// CardsScenarios.cpp for how the rows run).
#include "ScenarioRows.h"
#include "WaitUntil.h"

#include <QHostInfo>

#include <memory>
#include <vector>

namespace {

// Writes a message for the computer as the sender's program does.
void sendToComputer(TScenarioSite &site, int computer, const QString &text)
{
    static int tag = 1000;
    site.db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T, OBJECTS) VALUES "
                                "(0, %1, %2, -46, DATEDIFF(DAY FROM DATE '0001-01-01' TO CURRENT_DATE) + 1, "
                                "DATEDIFF(MILLISECOND FROM CAST(CURRENT_DATE AS TIMESTAMP) TO CURRENT_TIMESTAMP), '%3')")
                     .arg(computer)
                     .arg(++tag)
                     .arg(text)});
}

const TScenarioRow computerMessageRows[] = {
    // Nine programs of one computer, two messages: each program shows each
    // message, however many programs read them at once.
    {"NineProgramsOfAComputerShowEachMessage",
     [](TScenarioSite &site) {
         std::vector<std::unique_ptr<TLoggedInProgram>> programs;
         for (const char *program : {"Cards", "Reports", "Vistor"})
             for (const char *name : {"A", "B", "C"})
                 programs.push_back(std::make_unique<TLoggedInProgram>(site, QString::fromLatin1(program),
                                                                       QString::fromLatin1(name)));
         // The programs register this machine by its name.
         const int computer = site.scalar(QStringLiteral("SELECT ID FROM COMPS WHERE NAME = '%1'")
                                              .arg(QHostInfo::localHostName().left(15)))
                                  .toInt();
         // A program's start takes the registrations of its operator's
         // earlier ones away; each registers again at the notice of it.
         const QString registrations =
             QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -6 AND PCOMPUTER = %1").arg(computer);
         ASSERT_TRUE(waitUntil([&] { return site.scalar(registrations).toInt() == 9; }, 60000))
             << site.scalar(registrations).toInt() << " of the nine programs registered on this computer";
         for (const QString &text : {QStringLiteral("Выйдите, пожалуйста, из системы."),
                                     QStringLiteral("Через пять минут архивирование.")}) {
             sendToComputer(site, computer, text);
             for (const auto &program : programs) {
                 EXPECT_EQ(program->message(text), text);
                 program->answer(QStringLiteral("OK"));
             }
         }
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(ComputerMessage, Scenario, ::testing::ValuesIn(computerMessageRows), ScenarioRowName);
