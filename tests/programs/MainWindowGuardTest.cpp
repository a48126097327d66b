// Every program's main window under the program's own application object: a
// failure thrown from a handler of the window (a menu action, a timer of the
// window, a button of it) is told by the common guard, and the program goes
// on with its window usable. The programs' main windows share a class name,
// so this file is built once per program (under the shared main's guarded
// kind); GARDIX_GUARDED_PROGRAM picks its row of the table below.
#include "AppLifecycle.h"
#include "Dialogs.h"
#include "ProgramState.h"
#include "Shots.h"

#include <QApplication>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#if GARDIX_GUARDED_PROGRAM == GARDIX_BASMAR
#include "BasmarCommandLine.h"
#include "BasmarTestSupport.h"
#include "DM.h"
#include "FormMain.h"
#include "LoginHandOver.h"
#include "PrivateSettings.h"
#include "TestProgramState.h"
#elif GARDIX_GUARDED_PROGRAM == GARDIX_KANDREL
#include "ShellWindowFixture.h"
#else
#include "ClientWindowFixture.h"
#include "FormMain.h"
#endif

namespace {

// A program's main window as its entry makes it, for an operator who may use
// the program, on a private copy of the template database.
class ProgramWindow
{
public:
    virtual ~ProgramWindow() = default;
    virtual QWidget *window() const = 0;
    virtual bool connected() const = 0;
};

template <typename Fixture> class ClientProgramWindow : public ProgramWindow
{
public:
    template <typename... Args>
    ClientProgramWindow(const QStringList &rights, Args &&...args) : f(std::forward<Args>(args)...)
    {
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        f.form->show();
    }
    QWidget *window() const override { return f.form.get(); }
    bool connected() const override { return f.dm->Database.isConnected(); }

    Fixture f;
};

// The table of programs: each row opens that program's window.
#if GARDIX_GUARDED_PROGRAM == GARDIX_BASMAR
class BasmarWindow : public ProgramWindow
{
public:
    BasmarWindow()
    {
        ChangeProgramState({.appIndex = BasmarAppIndex});
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"), {"RIGHT_BASMAR"});
        form = std::make_unique<TFormMain>(dm, ReadBasmarCommandLine({QStringLiteral("/D") + db.path()}),
                                           TLoginHandOver{1, QStringLiteral("секрет")});
        SetMainForm(form.get());
        form->show();
    }
    ~BasmarWindow() override { SetMainForm(nullptr); }
    QWidget *window() const override { return form.get(); }
    // The manager connects only while a run needs the database.
    bool connected() const override { return true; }

    ProgramStateGuard programState;
    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TFormMain> form;
};
const char *const programName = "Basmar";
std::unique_ptr<ProgramWindow> openProgramWindow() { return std::make_unique<BasmarWindow>(); }
#elif GARDIX_GUARDED_PROGRAM == GARDIX_KANDREL
const char *const programName = "Kandrel";
std::unique_ptr<ProgramWindow> openProgramWindow()
{
    return std::make_unique<ClientProgramWindow<ShellWindowFixture>>(QStringList{"RIGHT_KANDREL"});
}
#else
struct ClientProgram
{
    int program;
    const char *name;
    int appIndex;
    const char *right;
};
constexpr ClientProgram clientPrograms[] = {
    {GARDIX_CARDS, "Cards", 2, "RIGHT_CARDS"},
    {GARDIX_CONFIG, "Config", 4, "RIGHT_CONFIG"},
    {GARDIX_VISTOR, "Vistor", 5, "RIGHT_VISTOR"},
    {GARDIX_REPORTS, "Reports", 6, "RIGHT_REPORTS"},
};
constexpr const ClientProgram &thisProgram()
{
    for (const ClientProgram &program : clientPrograms)
        if (program.program == GARDIX_GUARDED_PROGRAM)
            return program;
    throw std::logic_error("no such program");
}
const char *const programName = thisProgram().name;
std::unique_ptr<ProgramWindow> openProgramWindow()
{
    return std::make_unique<ClientProgramWindow<ClientWindowFixture<TFormMain>>>(
        QStringList{QString::fromLatin1(thisProgram().right)}, thisProgram().appIndex);
}
#endif

// The first enabled command of the window's menus: of its menu bar, or of
// a menu of its own elsewhere (a button's).
QAction *firstMenuAction(QWidget *window)
{
    QList<QMenu *> menus;
    if (auto *bar = window->findChild<QMenuBar *>())
        for (QAction *top : bar->actions())
            if (top->menu())
                menus << top->menu();
    menus << window->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        for (QAction *action : menu->actions())
            if (action->isEnabled() && !action->isSeparator() && !action->menu())
                return action;
    return nullptr;
}

// The command a button runs: a tool button's own action, else the button.
QObject *commandOf(QAbstractButton *button)
{
    auto *tool = qobject_cast<QToolButton *>(button);
    return tool && tool->defaultAction() ? static_cast<QObject *>(tool->defaultAction()) : button;
}

// A shown, enabled button of the window that runs another command than the
// menu's; the handlers of its command set aside, the failing one put there.
QAbstractButton *failingButton(QWidget *window, const QAction *menuAction, const std::function<void()> &failing)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !button->isEnabled() || button->width() < 3 || button->height() < 3)
            continue;
        QObject *command = commandOf(button);
        if (command == menuAction)
            continue;
        if (auto *action = qobject_cast<QAction *>(command)) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, failing);
        } else {
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::connect(button, &QAbstractButton::clicked, failing);
        }
        return button;
    }
    return nullptr;
}

class MainWindowGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetShowsMainForm(true);
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            told << text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { SetMessageDialogHook({}); }

    // A handler that fails as a program's own would: with a failure of its own.
    std::function<void()> failing(const char *where)
    {
        return [this, where] {
            ++ran;
            throw std::runtime_error(std::string("Сбой обработчика: ") + where);
        };
    }

    QStringList told;
    int ran = 0;
};

TEST_F(MainWindowGuard, AFailingHandlerOfTheWindowIsToldAndTheProgramGoesOn)
{
    SCOPED_TRACE(programName);
    const std::unique_ptr<ProgramWindow> program = openProgramWindow();
    QWidget *window = program->window();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    told.clear();

    QAction *action = firstMenuAction(window);
    ASSERT_NE(action, nullptr) << "the window has a menu";
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, failing("меню"));
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);

    QTimer *timer = new QTimer(window);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, failing("таймер"));
    timer->start(0);
    QTRY_COMPARE_WITH_TIMEOUT(ran, 2, 5000);

    QAbstractButton *button = failingButton(window, action, failing("кнопка"));
    ASSERT_NE(button, nullptr) << "the window has a button";
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(ran, 3);

    ASSERT_EQ(told.size(), 3) << told.join('\n').toStdString();
    for (const QString &where : {QStringLiteral("меню"), QStringLiteral("таймер"), QStringLiteral("кнопка")})
        EXPECT_EQ(told.filter(where).size(), 1) << where.toStdString() << "\n" << told.join('\n').toStdString();
    EXPECT_FALSE(IsTerminating()) << "no failure of a handler ends the program";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(program->connected());

    // Still usable: the same command and button answer again.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ran, 5, 5000);
    EXPECT_EQ(told.size(), 5);
    SaveShot(*window, QStringLiteral("%1AfterFailingHandlers").arg(QString::fromLatin1(programName)));
}

} // namespace
