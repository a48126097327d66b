/*
 * Checks the frame that turns the reports menu into category tabs and buttons on a pop-up form.
 * The frame knows the program only through a host structure of actions, the menu and two
 * callbacks, which the fixture replaces with a counter of rebuilds and a list of reports run.
 * PageControlRepsEnter reads the menu and fills the buttons; a click passes caption and file back
 * through the host. Whether the report library is found depends on a folder that each test sets
 * before it creates the frame.
 */
#include "FrameReps.h"

#include "TFRT.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The file travels in the action's data and is what runReport receives when the button is clicked.
QAction *addTemplate(QMenu *menu, const QString &caption, const QString &file)
{
    QAction *item = menu->addAction(caption);
    item->setData(file);
    return item;
}

// The table tools' reports menu: one template of the reports, a category
// "Кадры" with one more, and the design item.
class FrameRepsTest : public ::testing::Test
{
protected:
    FrameRepsTest()
    {
        addTemplate(&menu, QString::fromUtf8("Пропуска"), "/r/passes.fr3");
        QMenu *staff = menu.addMenu(QString::fromUtf8("Кадры"));
        // The ampersand marks a menu shortcut and must not reach the button, whose expected
        // caption is the same word without it.
        addTemplate(staff, QString::fromUtf8("Спи&сок"), "/r/staff.fr3");
        // The separator and the design item carry no file and get no button: the menu yields two
        // buttons in all.
        menu.addSeparator();
        menu.addAction(&design);
        host.reports = &reports;
        host.designReports = &design;
        host.reportsMenu = &menu;
        host.rebuildMenu = [this] { ++rebuilds; };
        host.runReport = [this](const QString &caption, const QString &file) { ran << caption + "|" + file; };
    }
    ~FrameRepsTest() override
    {
        // The instance is shared by the whole process, so it is deleted and its folder reset to
        // keep one test's library from reaching the next.
        delete TFRT::Instance();
        TFRT::SetInstanceFolder(QString());
    }
    // Links the given libraries into the test's own folder and points TFRT there; an empty list
    // leaves that folder empty, as on a machine without the library.
    void useLibraries(const QStringList &libraries)
    {
        for (const QString &library : libraries)
            QFile::link(library, folder.filePath(QFileInfo(library).fileName()));
        TFRT::SetInstanceFolder(folder.path());
    }
    static QStringList captions(const TFrameReps &frame)
    {
        QStringList list;
        for (const QToolButton *button : frame.Buttons())
            list << button->text();
        return list;
    }

    QTemporaryDir folder;
    QAction reports{QString::fromUtf8("Отчеты")};
    QAction design{QString::fromUtf8("Редактировать отчет...")};
    QMenu menu;
    TFrameRepsHost host;
    int rebuilds = 0;
    QStringList ran;
};

TEST_F(FrameRepsTest, ButtonsFollowTheMenuInCategories)
{
    useLibraries({});
    TFrameReps frame(host);
    frame.PageControlRepsEnter();
    // Templates at the top level of the menu go under the caption of the reports action, and the
    // submenu forms a category of its own.
    EXPECT_EQ(frame.Categories(), QStringList({QString::fromUtf8("Отчеты"), QString::fromUtf8("Кадры")}));
    EXPECT_EQ(captions(frame), QStringList({QString::fromUtf8("Пропуска"), QString::fromUtf8("Список")}));
    EXPECT_EQ(rebuilds, 0) << "the menu is the design menu's while designing is offered";
    // The timer is stepped by hand, so the form reaches full opacity without waiting; 30 ticks are
    // enough.
    for (int tick = 0; tick < 30; ++tick)
        frame.TimerTimer();
    EXPECT_TRUE(frame.FormReps()->isVisible());
    EXPECT_DOUBLE_EQ(frame.FormReps()->windowOpacity(), 1.0);

    frame.Buttons().at(1)->click();
    EXPECT_EQ(ran, QStringList({QString::fromUtf8("Список|/r/staff.fr3")}));
    EXPECT_FALSE(frame.FormReps()->isVisible());

    addTemplate(&menu, QString::fromUtf8("Новый"), "/r/new.fr3");
    frame.PageControlRepsEnter();
    EXPECT_EQ(captions(frame).size(), 3) << "a new template appears once the menu changed";
}

TEST_F(FrameRepsTest, WithoutTheReportLibraryButtonsShowCaptionsOnly)
{
    useLibraries({});
    TFrameReps frame(host);
    frame.PageControlRepsEnter();
    EXPECT_TRUE(frame.findChild<QTabBar *>()->toolTip().contains(TFRT::LodrinFile)) << "the tab tells why";
    for (const QToolButton *button : frame.Buttons()) {
        EXPECT_TRUE(button->toolTip().isEmpty());
        EXPECT_TRUE(button->icon().isNull());
    }
}

TEST_F(FrameRepsTest, ReportLibraryDescribesTheTemplates)
{
    useLibraries({LODRIN_PROBE});
    // With the design action hidden, entering the frame calls rebuildMenu once; while it was
    // visible in the first test the count stayed 0.
    design.setVisible(false);
    TFrameReps frame(host);
    frame.PageControlRepsEnter();
    EXPECT_EQ(rebuilds, 1) << "the menu is rebuilt from the reports folder";
    ASSERT_EQ(frame.Buttons().size(), 2);
    EXPECT_EQ(frame.Buttons().at(0)->toolTip(), "Hint of /r/passes.fr3");
}

TEST_F(FrameRepsTest, DisabledReportsShowNothing)
{
    useLibraries({});
    // The menu still holds both templates, so the empty button list comes from the disabled action
    // alone.
    reports.setEnabled(false);
    TFrameReps frame(host);
    frame.PageControlRepsEnter();
    EXPECT_TRUE(frame.Buttons().isEmpty());
}

} // namespace
