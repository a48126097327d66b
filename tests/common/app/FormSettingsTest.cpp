/*
 * Checks how forms, splitters, fonts and trees are saved to the registry and read back. The
 * settings lie below a program key, then the form's object name, then the user id, so a case
 * usually saves one form and loads into a new one of the same name. Where nothing is stored, the
 * load has to choose a sensible first size; where something is stored, it has to fit the present
 * screen. The user id, host window, main form and tree access are global state, set before the
 * save or load that depends on them.
 */
#include "AppLifecycle.h"
#include "AppState.h"
#include "FormSettings.h"
#include "HostLink.h"
#include "Reg.h"
#include "TestProgramState.h"

#include <QCoreApplication>
#include <QFile>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "PrivateSettings.h"

#include <gtest/gtest.h>

namespace {

class FormSettings : public ::testing::Test
{
protected:
    // User 7 is part of the stored path, which a later case opens by name.
    ProgramStateGuard programState{{.userId = 7}};

    PrivateSettings settings;
};

// Builds the same form each time. The object names matter: two forms made here share their stored
// settings because FormMain and Splitter1 are the names these are found under.
std::unique_ptr<QWidget> makeForm()
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("FormMain"));
    auto *layout = new QVBoxLayout(form.get());
    auto *splitter = new QSplitter(form.get());
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(new QLabel(QStringLiteral("left")));
    splitter->addWidget(new QLabel(QStringLiteral("right")));
    layout->addWidget(splitter);
    return form;
}

} // namespace

TEST_F(FormSettings, AFormSeenForTheFirstTimeTakesMostOfItsScreen)
{
    auto form = makeForm();
    LoadFormSettings(form.get(), QStringLiteral("Software\\Gardix\\Cards"));
    const QRect area = form->screen()->availableGeometry();
    // On a free area of 1920 by 1080 this is 1680 by 864. Multiplying before dividing keeps the
    // integer result exact to the pixel.
    EXPECT_EQ(form->width(), area.width() * 7 / 8);
    EXPECT_EQ(form->height(), area.height() * 4 / 5);
}

// A dialog given its own size (a picker) opens at it, centred, the first time.
TEST_F(FormSettings, ADialogSeenForTheFirstTimeKeepsItsSize)
{
    QDialog picker;
    picker.setObjectName(QStringLiteral("FormSelectObject"));
    picker.resize(240, 280);
    picker.setMinimumSize(picker.size());
    LoadFormSettings(&picker, QStringLiteral("Software\\Gardix\\Config"));
    EXPECT_EQ(picker.size(), QSize(240, 280));
    EXPECT_EQ(picker.geometry().center(), picker.screen()->availableGeometry().center());
}

// A window that belongs to the main window (a list of users, a reader, an
// editor) opens the first time at a size of its own, never over the whole
// main window: the size it was given, else its layout's, within half and
// all of what a main window takes.
TEST_F(FormSettings, AWindowOfTheMainWindowOpensAtItsOwnSize)
{
    QWidget mainWindow;
    const QRect area = mainWindow.screen()->availableGeometry();
    // The size a main window would take, 1680 by 864 on a free area of 1920 by 1080; the limits
    // below are this and its half.
    const QSize most(area.width() * 7 / 8, area.height() * 4 / 5);

    // Qt::Window keeps it a separate window although it has a parent.
    QMainWindow users(&mainWindow, Qt::Window);
    users.setObjectName(QStringLiteral("FormActiveUsers"));
    users.resize(420, 240);
    LoadFormSettings(&users, QStringLiteral("Software\\Gardix\\Config"));
    EXPECT_EQ(users.size(), QSize(420, 240));

    QDialog editor(&mainWindow);
    editor.setObjectName(QStringLiteral("FormCard"));
    auto *layout = new QVBoxLayout(&editor);
    layout->addWidget(new QLabel(QStringLiteral("Фамилия")));
    LoadFormSettings(&editor, QStringLiteral("Software\\Gardix\\Cards"));
    // One label needs far less than half, so both directions are raised to the lower limit, 840 by
    // 432 in the example.
    EXPECT_EQ(editor.size(), most / 2);
    EXPECT_EQ(editor.geometry().center(), area.center());

    QDialog wide(&mainWindow);
    wide.setObjectName(QStringLiteral("FormWide"));
    auto *wideLayout = new QVBoxLayout(&wide);
    auto *wideLabel = new QLabel(QStringLiteral("широкая"));
    // Three quarters lies between the two limits: 1260 of 1680, where half is 840. The width is
    // therefore taken from the layout, while the low height is still raised to half.
    wideLabel->setFixedWidth(most.width() * 3 / 4);
    wideLayout->addWidget(wideLabel);
    LoadFormSettings(&wide, QStringLiteral("Software\\Gardix\\Cards"));
    // The expected width comes from the size hint because the layout adds its margins to the
    // label.
    EXPECT_EQ(wide.size(), QSize(wide.sizeHint().width(), most.height() / 2));
}

TEST_F(FormSettings, PlacementAndSplittersComeBackPerUser)
{
    const QString key = QStringLiteral("Software\\Gardix\\Cards");
    int leftPane = 0;
    {
        // The scope destroys this form before the next is made, so what comes back can only have
        // come from the store.
        auto form = makeForm();
        form->setGeometry(40, 50, 300, 200);
        form->show();
        auto *splitter = form->findChild<QSplitter *>();
        splitter->setSizes({120, 160});
        // Read back rather than assumed to be 120, because the splitter spreads the sizes asked
        // for over the width it really has.
        leftPane = splitter->sizes().constFirst();
        SaveFormSettings(form.get(), key);
    }
    auto form = makeForm();
    form->show();
    LoadFormSettings(form.get(), key);
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_EQ(form->findChild<QSplitter *>()->sizes().constFirst(), leftPane);
    // Nothing is stored for user 8, so the form gets a first-time size instead of the one user 7
    // left.
    ChangeProgramState({.userId = 8});
    auto other = makeForm();
    LoadFormSettings(other.get(), key);
    EXPECT_NE(other->size(), QSize(300, 200)) << "another user reads another key";
}

// The main window docked into the shell and the same program started alone
// keep a placement each: the alone window does not open at the tab's place
// and size.
TEST_F(FormSettings, TheHostedAndTheAlonePlacementsAreKeptApart)
{
    const QString key = QStringLiteral("Software\\Gardix\\Cards");
    // Saves one placement. A host window other than 0 means docked, and the form has to be
    // registered as the main form before saving, since the case is about the main window. It is
    // unregistered before it goes out of scope.
    const auto placed = [&](bool hosted, const QRect &geometry) {
        SetHostWindow(hosted ? 0x1234 : 0);
        MainFormBase form;
        form.setObjectName(QStringLiteral("FormMain"));
        SetMainForm(&form);
        form.setGeometry(geometry);
        form.show();
        SaveFormSettings(&form, key);
        SetMainForm(nullptr);
    };
    // Loads into a new form in the same state and returns its geometry by value. The host window
    // is set back to 0 so that later cases start undocked.
    const auto loaded = [&](bool hosted) {
        SetHostWindow(hosted ? 0x1234 : 0);
        MainFormBase form;
        form.setObjectName(QStringLiteral("FormMain"));
        SetMainForm(&form);
        LoadFormSettings(&form, key);
        SetMainForm(nullptr);
        SetHostWindow(0);
        return form.geometry();
    };
    // Both saves use the same key, form name and user, so without separate places the second would
    // overwrite the first.
    placed(false, QRect(100, 120, 500, 400));
    placed(true, QRect(0, 0, 640, 300));
    EXPECT_EQ(loaded(false).size(), QSize(500, 400)) << "alone as it was left alone";
    EXPECT_EQ(loaded(true).size(), QSize(640, 300)) << "docked as it was docked";
}

// Stored on a larger screen, or by a window then wider, a placement must not
// hide anything now: the window fits the screen and each splitter pane keeps
// what its contents need, whichever side the stored position pushed.
TEST_F(FormSettings, PanelsKeepAUsableSizeOnThePresentScreen)
{
    const QString key = QStringLiteral("Software\\Gardix\\Reports");
    const QRect area = makeForm()->screen()->availableGeometry();
    // As a main window builds itself: the designed split, the right-hand
    // panel with a width its controls need; the settings are read before
    // the window is shown.
    const auto designed = [] {
        auto form = makeForm();
        auto *splitter = form->findChild<QSplitter *>();
        splitter->widget(1)->setMinimumWidth(180);
        splitter->setStretchFactor(0, 1);
        splitter->setSizes({800, 380});
        return form;
    };
    // 1596 lies beyond the 700 pixel window and would push the right pane out; 0 and -20 would
    // close the left one. In all three the right must keep its 180 and the left at least 40.
    for (const int stored : {1596, 0, -20}) {
        {
            auto form = designed();
            form->setGeometry(area.left() + 10, area.top() + 10, 700, 400);
            SaveFormSettings(form.get(), key);
            // The save creates the key, then the position is overwritten by hand, because a window
            // this wide could not produce these values itself.
            TReg reg;
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Gardix\\Reports\\FormMain\\7"), false));
            reg.WriteInteger(QStringLiteral("Splitter1"), stored);
        }
        auto form = designed();
        LoadFormSettings(form.get(), key);
        form->show();
        // Lets pending layout work finish, so that the sizes read next are final.
        QCoreApplication::processEvents();
        const QList<int> sizes = form->findChild<QSplitter *>()->sizes();
        EXPECT_GE(sizes[1], 180) << "stored " << stored;
        EXPECT_GE(sizes[0], 40) << "stored " << stored;
    }
    {
        auto form = makeForm();
        // Larger than the free area by 900 and 500 pixels, as if saved on a bigger screen.
        form->setGeometry(area.left(), area.top(), area.width() + 900, area.height() + 500);
        SaveFormSettings(form.get(), key);
    }
    auto form = makeForm();
    LoadFormSettings(form.get(), key);
    EXPECT_TRUE(area.contains(form->geometry())) << "the window fits the screen";
}

TEST_F(FormSettings, FontsRoundTripAndTheirFingerprintFollowsEveryValue)
{
    TFontSettings font;
    font.name = QStringLiteral("Tahoma");
    font.size = 10;
    font.color = QColor(0x82, 0x40, 0x00);
    font.bold = true;
    SaveFontSettings(font, QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\GridCards\\Font"));
    TFontSettings back;
    EXPECT_TRUE(LoadFontSettings(back, QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\GridCards\\Font")));
    // Comparing fingerprints checks all the values they cover at once, without naming each field.
    EXPECT_EQ(GetFontCRC(back), GetFontCRC(font));
    EXPECT_FALSE(LoadFontSettings(back, QStringLiteral("\\Software\\Gardix\\Nothing")));
    TFontSettings changed = font;
    changed.italic = true;
    EXPECT_NE(GetFontCRC(changed), GetFontCRC(font));
    // Starts again from the saved font, so that only the name differs and the italic change cannot
    // account for the new fingerprint.
    changed = font;
    changed.name = QStringLiteral("Arial");
    EXPECT_NE(GetFontCRC(changed), GetFontCRC(font));
}

TEST(ApplyFont, KeepsTheDistanceToAReferenceFont)
{
    TFontSettings reference;
    reference.size = 8;
    TFontSettings title;
    title.size = 10;
    // The title is 2 larger than its reference, 10 against 8, and keeps that distance from the new
    // size: 9 + 2 = 11. Without a reference the new size is taken as it is.
    EXPECT_EQ(ApplyFont(title, QStringLiteral("Tahoma"), 9, &reference), 11);
    EXPECT_EQ(title.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(ApplyFont(title, QString(), 12), 12);
}

// Trees keep their expanded nodes per user through the access the program sets.
TEST_F(FormSettings, TreesKeepTheirExpandedNodes)
{
    // The first function turns the open top-level nodes into a list of names separated by spaces,
    // the second sets each node by that list and closes those not in it. A name must therefore
    // contain no space, and two nodes of the same name would share their state.
    SetTreeListAccess({[](QTreeWidget *tree) {
                           QStringList open;
                           for (int i = 0; i < tree->topLevelItemCount(); ++i)
                               if (tree->topLevelItem(i)->isExpanded())
                                   open << tree->topLevelItem(i)->text(0);
                           return open.join(' ');
                       },
                       [](QTreeWidget *tree, const QString &list) {
                           for (int i = 0; i < tree->topLevelItemCount(); ++i)
                               tree->topLevelItem(i)->setExpanded(list.split(' ').contains(tree->topLevelItem(i)->text(0)));
                       }});
    const auto makeTreeForm = [] {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("FormTree"));
        auto *tree = new QTreeWidget(form.get());
        tree->setObjectName(QStringLiteral("TreeObjects"));
        for (const char *name : {"Панели", "Зоны"}) {
            auto *node = new QTreeWidgetItem(tree, {QString::fromUtf8(name)});
            new QTreeWidgetItem(node, {QStringLiteral("узел")});
        }
        return form;
    };
    const QString key = QStringLiteral("Software\\Gardix\\Config");
    {
        auto form = makeTreeForm();
        form->findChild<QTreeWidget *>()->topLevelItem(1)->setExpanded(true);
        SaveFormSettings(form.get(), key);
    }
    auto form = makeTreeForm();
    LoadFormSettings(form.get(), key);
    auto *tree = form->findChild<QTreeWidget *>();
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    // The access is global, so it is emptied again for whatever runs next.
    SetTreeListAccess({});
}
