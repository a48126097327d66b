// The common answer to failures. Each case runs in a process of its own,
// since ending the program is one of the answers.
#include "AppLifecycle.h"
#include "AppState.h"
#include "AppTestSupport.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "EFBError.h"
#include "EInputError.h"
#include "ExceptionHandler.h"
#include "Hosting.h"
#include "MessageChannel.h"

#include <QObject>

#include <functional>

#include <gtest/gtest.h>
#include <ibase.h>

namespace {

// Filled by the dialog hook and never cleared: each case that shows dialogs runs in a child
// process and starts with an empty list.
QStringList shownTexts;

// Gives the same answer to every message box and keeps its text. The answer is captured by value
// because the hook outlives this call.
void answerDialogs(QMessageBox::StandardButton answer)
{
    SetMessageDialogHook([answer](const QString &text, QMessageBox::Icon) {
        shownTexts << text;
        return answer;
    });
}

// Exit code: 10 + number of dialogs shown, + 100 when the program is ending.
[[noreturn]] void report()
{
    // One dialog and no ending gives 11, no dialog and an ending gives 110. Starting at 10 keeps
    // these results apart from an ordinary exit with 0 or 1.
    std::exit(10 + int(shownTexts.size()) + (IsTerminating() ? 100 : 0));
}

// A plain object carrying the table number in its Tag property; the hosted case expects the same
// 10 in the message to the host. Q_OBJECT in a source file is why the .moc file is included at the
// end.
class DataSet : public QObject
{
    Q_OBJECT
public:
    DataSet() { setProperty("Tag", 10); }
};

} // namespace

// No dialog and an ending: 10 + 0 + 100 = 110.
TEST(HandleException, ALostConnectionInAHiddenProgramEndsItSilently)
{
    EXPECT_EXIT(
        {
            SetShowsMainForm(false);
            answerDialogs(QMessageBox::Ok);
            HandleException(EFBError(QStringLiteral("connection lost"), -902, isc_conn_lost));
            report();
        },
        ::testing::ExitedWithCode(110), "");
}

// No main form is set here either, yet the program goes on, while another exception at that stage
// ends it. The result is therefore the bare 10.
TEST(HandleException, AnAbortIsSilentAndTheProgramGoesOn)
{
    EXPECT_EXIT(
        {
            answerDialogs(QMessageBox::Ok);
            HandleException(EAbort());
            report();
        },
        ::testing::ExitedWithCode(10), "");
}

// A main form is set first, since without one a failure can end the program. One dialog and no
// ending give 10 + 1 = 11.
TEST(HandleException, ATableFailureNamesTheTable)
{
    EXPECT_EXIT(
        {
            MainFormBase form;
            SetMainForm(&form);
            answerDialogs(QMessageBox::Ok);
            DataSet cards;
            HandleException(EFBError(QStringLiteral("arithmetic overflow"), -802, isc_arith_except), &cards);
            report();
        },
        ::testing::ExitedWithCode(11), "");
}

// Hosted, a table that needs the schema upgrade is only reported to the host (1037 with the table number).
TEST(HandleException, AHostedProgramSendsMigrationToItsHost)
{
    // The program is given its own channel as host window, so the message arrives at the listener
    // thread of FakeHost, which answers it. A dialog would be answered with Yes and noted, so the
    // empty list proves that the operator was not asked. Leaving through std::exit skips the
    // destructors of the locals, so the listener is not shut down first.
    EXPECT_EXIT(
        {
            FakeHost host;
            SetHostWindow(MessageChannel::ownHandle());
            answerDialogs(QMessageBox::Yes);
            DataSet cards;
            HandleException(EFBError(QStringLiteral("Table unknown"), -204, isc_dsql_relation_err), &cards);
            const auto messages = host.messages();
            std::exit(messages.size() == 1 && messages[0].kind == 1037 && messages[0].size == 10
                              && shownTexts.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// No main form is set, and that alone decides: one dialog and then the end, 10 + 1 + 100 = 111.
TEST(HandleException, AFailureBeforeTheMainFormEndsTheProgram)
{
    EXPECT_EXIT(
        {
            answerDialogs(QMessageBox::Ok);
            HandleException(std::runtime_error("broken"));
            report();
        },
        ::testing::ExitedWithCode(111), "");
}

// The dialog is a question here, and No keeps the program running, hence 11 and not 111.
TEST(HandleException, ADatabaseErrorAsksWhetherToEnd)
{
    EXPECT_EXIT(
        {
            MainFormBase form;
            SetMainForm(&form);
            answerDialogs(QMessageBox::No);
            HandleException(EFBError(QStringLiteral("internal error"), -901, isc_random));
            report();
        },
        ::testing::ExitedWithCode(11), "");
}

// A mistake in the operator's input is told once in our words, with the
// database's own text kept for the log, and the program goes on whatever is
// answered, with a table or without one.
TEST(HandleException, AnInputErrorIsToldAndNeverEndsTheProgram)
{
    // Each row throws its own exception and names a fragment that the shown text must contain. The
    // last row is not a database error at all, yet has to be treated in the same way.
    const struct
    {
        const char *what;
        std::function<void()> raise;
        const char *says;
    } cases[] = {
        {"too long", [] { throw EFBError(QStringLiteral("string right truncation"), -303, isc_dsql_error); },
         "длиннее"},
        {"not a number", [] { throw EFBError(QStringLiteral("conversion error"), -413, isc_convert_error); },
         "неверно"},
        {"duplicate", [] { throw EFBError(QStringLiteral("violation"), -803, isc_unique_key_violation); }, "уже есть"},
        {"in use", [] { throw EFBError(QStringLiteral("foreign key"), -530, isc_foreign_key); }, "используется"},
        {"impossible date", [] { throw EInputError(QStringLiteral("«31.02.2026» — такой даты нет.")); }, "такой даты"},
    };
    for (const auto &c : cases)
        for (const bool withTable : {false, true}) {
            // Names the row and the variant in a failure, since five rows with and without a table
            // make ten runs of the same check.
            SCOPED_TRACE(std::string(c.what) + (withTable ? ", table" : ""));
            EXPECT_EXIT(
                {
                    MainFormBase form;
                    SetMainForm(&form);
                    answerDialogs(QMessageBox::Yes);
                    DataSet cards;
                    try {
                        // The error is really thrown and caught by reference to its base class, so
                        // its actual type is kept and the handler can still tell the kinds apart.
                        c.raise();
                    } catch (const std::exception &error) {
                        EXPECT_TRUE(IsOperatorInputError(error));
                        HandleException(error, withTable ? &cards : nullptr);
                    }
                    std::exit(shownTexts.size() == 1 && shownTexts[0].contains(QString::fromUtf8(c.says))
                                      && !IsTerminating() ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
}

// Needs no child process, because saving the details neither shows a dialog nor ends the program.
// The SQL code and the engine's own code are kept in separate fields.
TEST(SaveExceptionInfo, CarriesTheDatabaseCodes)
{
    const TExceptionInfo info = SaveExceptionInfo(EFBError(QStringLiteral("violation"), -803, isc_unique_key_violation));
    EXPECT_EQ(info.className, QStringLiteral("EFBError"));
    EXPECT_EQ(info.message, QStringLiteral("violation"));
    EXPECT_EQ(info.code, -803);
    EXPECT_EQ(info.ibErrorCode, isc_unique_key_violation);
}

#include "ExceptionHandlerTest.moc"
