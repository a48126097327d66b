// Deleting journal and video rows from the report generator, on a real database.
#include "ReportsWindowFixture.h"

#include "AppState.h"
#include "JournalCleanUp.h"
#include "Restart.h"
#include "Shots.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Wanted ticks for the dialog's boxes. The tests fill it by position, so the order of the fields
// matters: Boxes{true, false, false, true} asks for the journal rows and the compaction.
struct Boxes
{
    bool events, video, withFilter, compress;
};

// The operator at the clean-up dialog: sets its boxes and presses the button.
void answerCleanUp(QMessageBox::StandardButton button, std::optional<Boxes> boxes, QString *label = nullptr)
{
    // Runs once the dialog's event loop turns, after this function has returned, so everything is
    // captured by copy; a reference to boxes would dangle. The string behind label has to live
    // until ActionEventEmptyExecute() is back.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("FormEventEmpty")) {
            ADD_FAILURE() << "the clean-up dialog is not showing";
            return;
        }
        if (label)
            for (QLabel *l : box->findChildren<QLabel *>())
                if (l->text().startsWith(QStringLiteral("В периоде")) || l->text() == QStringLiteral("Удалять:"))
                    *label = l->text();
        if (boxes) {
            const auto set = [box](const char *name, bool on) {
                auto *check = box->findChild<QCheckBox *>(QString::fromLatin1(name));
                // A disabled box keeps its state, as the operator could not change it either; the
                // wanted tick then has no effect.
                if (check->isEnabled())
                    check->setChecked(on);
            };
            set("CheckBoxEvents", boxes->events);
            set("CheckBoxVideo", boxes->video);
            set("CheckBoxFilter", boxes->withFilter);
            set("CheckBoxCompress", boxes->compress);
        }
        box->button(button)->click();
    });
}

// The seeded journal with a video row for the hours 8, 11 and 32 (ids 1,
// 2, 3 at the same moments), and one video row without a journal row on
// the first day (id 4, hour 14).
class CleanUpFixture : public ReportsWindowFixture
{
public:
    CleanUpFixture()
    {
        startSeeded({"RIGHT_REPORT_EMPTY"});
        // Hours count from the first day's midnight and are split into a day and milliseconds: 32
        // gives firstDay() + 1 and 8 * 3600000 = 28800000.
        const auto video = [](int id, int hour) {
            return QStringLiteral("INSERT INTO EVVIDEO (ID, D, T, EVENT) VALUES (%1, %2, %3, 100)")
                .arg(id).arg(firstDay() + hour / 24).arg(hour % 24 * 3600000);
        };
        // The journal row is found by its moment, not by an id, so an hour without a seeded row
        // would link nothing.
        const auto link = [](int id, int hour) {
            return QStringLiteral("UPDATE EVENTS SET PVIDEO=%1 WHERE D=%2 AND T=%3")
                .arg(id).arg(firstDay() + hour / 24).arg(hour % 24 * 3600000);
        };
        db.run({video(1, 8), video(2, 11), video(3, 32), video(4, 14), link(1, 8), link(2, 11), link(3, 32)});
        // Plays the database manager without running one: the command line is noted, true says
        // that it started, and the callback is kept for the test to report the end when it likes.
        // It holds this, so the fixture must stay where it was built.
        form->StartProgram = [this](const QString &program, const QStringList &arguments, QObject *,
                                    const std::function<void(bool)> &ended) {
            started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            childEnded = ended;
            return true;
        };
        // The first day, whole: an end without a time holds its day.
        setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("10.03.2026"));
    }

    // The seeded days only: logging in journals rows of today.
    QList<int> journalHours() { return hours(QStringLiteral("D<%1").arg(firstDay() + 2)); }
    QStringList videoIds() { return db.rows(QStringLiteral("SELECT ID FROM EVVIDEO ORDER BY ID")); }

    QStringList started;
    // Empty until a start has been noted; calling it reports the manager's end, true for success.
    std::function<void(bool)> childEnded;
};

TEST(ReportsCleanUp, CancelDeletesNothingAndStartsNothing)
{
    CleanUpFixture f;
    EXPECT_TRUE(f.form->ActionEventEmpty->isEnabled());
    answerCleanUp(QMessageBox::Cancel, std::nullopt);
    f.form->ActionEventEmptyExecute();
    EXPECT_EQ(f.journalHours().size(), 7);
    EXPECT_EQ(f.videoIds().size(), 4);
    EXPECT_TRUE(f.started.isEmpty());
}

// The fixture's period is the first day, so row 32 and its video row 3 stay in all cases. Without
// the filter the video rows go by the period, and id 4 goes too although no journal row names it.
// With the filter they go through the deleted journal rows: the firm's owners have the hours 8, 9,
// 10 and 32, the period leaves 8, 9 and 10 to delete, and of these only 8 has a video row, so id 1
// goes and 2, 3 and 4 remain.
TEST(ReportsCleanUp, EachChoiceDeletesExactlyItsRows)
{
    const struct
    {
        const char *name;
        Boxes boxes;
        bool firmFilter; // the main filter: the owners of firm "Вектор" (a column of the view only)
        QList<int> journalLeft;
        QStringList videoLeft;
        QStringList told; // the clean-up's account; a compaction's comes at its end
    } cases[] = {
        {"journal of the period, its video rows too", {true, false, false, false}, false, {32}, {"3"},
         {"Удалено событий из журнала: 6.\nУдалено видео-событий: 3."}},
        {"journal and video of the period", {true, true, false, false}, false, {32}, {"3"},
         {"Удалено событий из журнала: 6.\nУдалено видео-событий: 3."}},
        {"video only: the journal stays, the filter is not applied",
         {false, true, true, false}, true, {8, 9, 10, 11, 12, 13, 32}, {"3"}, {"Удалено видео-событий: 3."}},
        {"the filtered journal and the video rows of its deleted rows",
         {true, true, true, false}, true, {11, 12, 13, 32}, {"2", "3", "4"},
         {"Удалено событий из журнала: 3.\nУдалено видео-событий: 1."}},
        {"the filter switched off in the dialog", {true, true, false, false}, true, {32}, {"3"},
         {"Удалено событий из журнала: 6.\nУдалено видео-событий: 3."}},
        {"compaction only", {false, false, true, true}, false, {8, 9, 10, 11, 12, 13, 32}, {"1", "2", "3", "4"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CleanUpFixture f;
        TFormMain &m = *f.form;
        if (c.firmFilter) {
            m.ActionFilterFirm->setChecked(true);
            m.ActionFilterCards->setChecked(true);
            // Ticking is silent, so no handler runs on a half-set tree. The blocker ends with this
            // block, before TreeViewCardsClick() builds the owner condition from the finished
            // ticks.
            const QSignalBlocker quiet(m.TreeViewCards);
            ReportsWindowFixture::untickAll(m.TreeViewCards);
            ReportsWindowFixture::tick(ReportsWindowFixture::node(m.TreeViewCards, QStringLiteral("Вектор")), true);
        }
        m.TreeViewCardsClick();
        // The main window's filter narrows the journal's deletion only with the dialog's filter
        // box ticked as well: the fifth case leaves it off and loses all six rows of the day.
        answerCleanUp(QMessageBox::Ok, c.boxes);
        m.ActionEventEmptyExecute();
        EXPECT_EQ(f.journalHours(), c.journalLeft);
        EXPECT_EQ(f.videoIds(), c.videoLeft);
        // After a start nobody reports the manager's end in this test, so the compaction case has
        // nothing told yet.
        EXPECT_EQ(f.messages, c.told);
        EXPECT_EQ(f.started.size(), c.boxes.compress ? 1 : 0);
    }
}

// With both period fields empty and no filter chosen, the statements have no WHERE at all. The
// filter box is ticked all the same: an empty filter narrows nothing.
TEST(ReportsCleanUp, WithoutBoundsAndFilterBothTablesAreEmptied)
{
    CleanUpFixture f;
    f.setPeriod(QString(), QString());
    QString label;
    answerCleanUp(QMessageBox::Ok, Boxes{true, true, true, false}, &label);
    f.form->ActionEventEmptyExecute();
    EXPECT_EQ(label, QStringLiteral("Удалять:"));
    EXPECT_TRUE(f.journalHours().isEmpty());
    EXPECT_TRUE(f.videoIds().isEmpty());
    EXPECT_EQ(CleanUpStatements({}, {}, {}).journal, QStringLiteral("DELETE FROM Events"));
    EXPECT_EQ(CleanUpStatements({}, {}, {}).video, QStringLiteral("DELETE FROM EvVideo EV"));
}

TEST(ReportsCleanUp, ARefusedDeleteIsReportedAndItsRowsStay)
{
    CleanUpFixture f;
    // The trigger stops the journal's deletion inside the database and leaves EVVIDEO alone, so
    // one statement fails and the other succeeds.
    f.db.run({"CREATE EXCEPTION E_KEEP 'journal kept'",
              "CREATE TRIGGER EVENTS_KEEP FOR EVENTS BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"});
    QString label;
    answerCleanUp(QMessageBox::Ok, Boxes{true, true, false, false}, &label);
    f.form->ActionEventEmptyExecute();
    EXPECT_EQ(label, QStringLiteral("В периоде: с 10.03.2026 по 10.03.2026"));
    EXPECT_EQ(f.journalHours().size(), 7);
    // Rows 1, 2 and 4 stay deleted: the journal's failure does not bring them back.
    EXPECT_EQ(f.videoIds(), (QStringList{"3"})) << "the video rows went first";
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("Удалено событий из журнала: 0.\nУдалено видео-событий: 3.\n"
                                                        "События не удалены: ")))
        << f.messages[0].toStdString();
}

// What the clean-up says of Basmar's optimisation, which frees the deleted
// rows' space and leaves the file's size as it is.
const QString optimised = QStringLiteral("Оптимизация базы данных выполнена: место удалённых событий освобождено для "
                                         "новых записей. Размер файла базы данных при этом не уменьшается; уменьшить "
                                         "его можно архивированием и восстановлением из архива в менеджере базы данных.");

TEST(ReportsCleanUp, TheDatabaseManagerGetsTheDatabaseAndTheUserButNoPassword)
{
    CleanUpFixture f;
    // Of the five arguments just -D passes through. The name, the password, /U5 and -T100 are
    // dropped, /O and /S are added, and the user number comes from the second parameter, so 7
    // replaces 5.
    EXPECT_EQ(BasmarCompactArguments({QStringLiteral("-D/srv/site.fdb"), QStringLiteral("-Nоператор"),
                                      QStringLiteral("-Pсекрет"), QStringLiteral("/U5"), QStringLiteral("-T100")},
                                     7),
              (QStringList{QStringLiteral("-D/srv/site.fdb"), QStringLiteral("/O"), QStringLiteral("/S"),
                           QStringLiteral("-U7")}));
    answerCleanUp(QMessageBox::Ok, Boxes{false, false, false, true});
    f.form->ActionEventEmptyExecute();
    // Calling an empty std::function would throw, so the test stops here if no start was noted.
    ASSERT_TRUE(f.childEnded);
    EXPECT_TRUE(f.messages.isEmpty()) << "the account waits for the compaction's end";
    // The end is reported by hand, so both outcomes can be tried on one start: the kept callback
    // is called again below with false.
    f.childEnded(true);
    EXPECT_EQ(f.messages, QStringList{optimised});
    f.messages.clear();
    f.childEnded(false);
    EXPECT_EQ(f.messages,
              QStringList{QStringLiteral("Оптимизация базы данных не выполнена: менеджер базы данных завершился с ошибкой.")})
        << "a compaction that fails is said";

    f.messages.clear();
    // A start that fails has no end to wait for: ended is not called, and the message has to come
    // before ActionEventEmptyExecute() returns.
    f.form->StartProgram = [](const QString &, const QStringList &, QObject *, const std::function<void(bool)> &) {
        return false;
    };
    answerCleanUp(QMessageBox::Ok, Boxes{false, false, false, true});
    f.form->ActionEventEmptyExecute();
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Не удалось запустить менеджер базы данных для сжатия базы данных.")})
        << "a compaction that cannot start is said";
}

} // namespace

namespace {

// The whole road as the operator takes it: the clean-up in the report
// generator's window, then the real database manager compacting the
// database; the account comes once the manager has ended.
TEST(ReportsCleanUp, TheAccountTellsTheRowsDeletedAndHowTheCompactionEnded)
{
    // The cases differ in one right of the operator, and with it in how the manager ends. The
    // video count is 0 although video is asked for, because the video rows of CleanUpFixture are
    // not added here.
    const struct
    {
        const char *name;
        QStringList managerRights;
        QString told;
    } cases[] = {
        {"compacted", {"RIGHT_BASMAR", "RIGHT_DB_OPTIMIZATION"},
         QStringLiteral("Удалено событий из журнала: 6.\nУдалено видео-событий: 0.\n") + optimised},
        {"the manager refuses the operation", {"RIGHT_BASMAR"},
         QStringLiteral("Удалено событий из журнала: 6.\nУдалено видео-событий: 0.\n"
                        "Оптимизация базы данных не выполнена: менеджер базы данных завершился с ошибкой.\n"
                        "Из журнала менеджера (basmar.log):\nНедостаточно прав для операций:\nОптимизация")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReportsWindowFixture f;
        const int id = f.addOperator(QStringLiteral("Оператор"),
                                     QStringList{"RIGHT_REPORTS", "RIGHT_REPORT_EMPTY"} + c.managerRights);
        // The manager's own right only partly granted: no operation of it
        // but those named (granted in full it would grant them all).
        const int manager = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_BASMAR"));
        f.db.run({QStringLiteral("UPDATE RTYPES SET RIGHTS = REPLACE(RIGHTS, ' %1/0/2 ', ' %1/0/3 ')").arg(manager)});
        f.seedSite(id);
        f.start(id);
        RestartLogin = {id, QStringLiteral("пароль")};
        // RestartLogin is a global, so it is emptied however the case ends, also when an assertion
        // returns early; later tests would otherwise find this login.
        const auto forget = qScopeGuard([] { RestartLogin = {}; });
        // Runs the real manager on the test's own database: the program the form names is passed
        // over for BASMAR_PROGRAM, and -D with the path goes in front of the form's arguments.
        f.form->StartProgram = [&f](const QString &, const QStringList &arguments, QObject *context,
                                    const std::function<void(bool)> &ended) {
            return StartWatchedProgram(QStringLiteral(BASMAR_PROGRAM),
                                       QStringList{QStringLiteral("-D") + f.db.path()} + arguments, context, ended);
        };
        f.setPeriod(QStringLiteral("10.03.2026"), QStringLiteral("10.03.2026"));
        f.form->resize(1600, 1000);
        f.form->show();
        // The account in the program's own message box, as the operator reads it.
        SetMessageDialogHook({});
        QStringList told;
        // The manager ends at a time not known beforehand, so the box is looked for again and
        // again instead of once. With the hook emptied above, the account comes in such a box and
        // not in f.messages.
        QTimer operatorAtBox;
        QObject::connect(&operatorAtBox, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The clean-up dialog is a message box too, but answerCleanUp() deals with it;
            // pressing OK here could accept it before its boxes are set.
            if (!box || box->objectName() == QStringLiteral("FormEventEmpty"))
                return;
            told << box->text();
            SaveShotOver(*f.form, *box, QStringLiteral("reports-cleanup-outcome-%1").arg(&c - cases));
            box->button(QMessageBox::Ok)->click();
        });
        operatorAtBox.start(50);
        answerCleanUp(QMessageBox::Ok, Boxes{true, true, false, true});
        f.form->ActionEventEmptyExecute();
        ASSERT_TRUE(waitUntil([&told] { return !told.isEmpty(); }, 120000));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(c.told)) << told[0].toStdString();
    }
}

} // namespace
