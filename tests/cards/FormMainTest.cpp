// The card file's main window on a real database, offscreen.
#include "CardsWindowFixture.h"

#include "CommonValues.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FormTypeOfField.h"
#include "OwnerGridLook.h"
#include "Reg.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "ToolBarOverflow.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Drives the main window through its actions, tabs and handlers, then reads the outcome from
// widgets, datasets and the database. A test builds a CardsWindowFixture, seeds the site where it
// needs rows, and starts the form as an operator with chosen rights; seeding comes before the
// start. Tests that compare several sets of rights build a new fixture for each set, so no login
// carries over. The others keep one window and move it from state to state, so the order of their
// steps matters.
TEST(CardsFormMain, PagesFollowTheRights)
{
    struct Case
    {
        QStringList rights;
        bool cards, cardKeys, makets, workTime;
        // Holds the object name of the action expected from ShownPage, or null when no page may be
        // shown.
        const char *startPage; // none: no page shown
        const char *why;
    };
    const Case cases[] = {
        {{"RIGHT_CARDS"}, true, true, true, true, "ActionCards", "the program's right holds all its parts"},
        {{"RIGHT_CARDS_OWNERS", "RIGHT_MAKETS"}, true, false, true, false, "ActionCards", "owners and layouts"},
        {{"RIGHT_CARDKEYS", "RIGHT_WORKTIME"}, false, false, false, true, "ActionWorkTime",
         "issued cards need the owners' page too"},
        {{"RIGHT_CPHOTO"}, false, false, false, false, nullptr, "no page at all: the page control is hidden"},
    };
    for (const Case &c : cases) {
        // A new database and window for each case keep one operator's rights from affecting the
        // next.
        CardsWindowFixture f;
        f.addOperator(QStringLiteral("Другой"), {"RIGHT_CARDS"}); // the rights are held somewhere
        f.start(f.addOperator(QStringLiteral("Оператор"), c.rights));
        TFormMain &form = *f.form;
        EXPECT_EQ(form.ActionCards->isEnabled(), c.cards) << c.why;
        EXPECT_EQ(form.ActionCardKeys->isEnabled(), c.cardKeys) << c.why;
        EXPECT_EQ(form.ActionMakets->isEnabled(), c.makets) << c.why;
        EXPECT_EQ(form.ActionWorkTime->isEnabled(), c.workTime) << c.why;
        // isVisibleTo asks whether the control would show if the form did, so the answer does not
        // depend on the form being on screen.
        EXPECT_EQ(form.PageControl->isVisibleTo(&form), c.startPage != nullptr) << c.why;
        const QAction *shown = form.ShownPage();
        // fromLatin1 turns a null startPage into a null string, which equals the QString() used
        // when no page is shown. One comparison thus covers both outcomes.
        EXPECT_EQ(shown ? shown->objectName() : QString(), QString::fromLatin1(c.startPage)) << c.why;
    }
}

// Keys are issued, changed and taken back under the issued keys' right,
// also from the owners page.
TEST(CardsFormMain, KeyActionsOnTheOwnersPageNeedTheIssuedKeysRight)
{
    // The two sets differ in RIGHT_CARDKEYS alone. Both hold the new, edit and delete rights, so a
    // difference in the result can come only from the right to the issued keys themselves.
    const struct
    {
        QStringList rights;
        bool enabled;
    } cases[] = {
        {{"RIGHT_CARDS_OWNERS", "RIGHT_CARDKEYS_NEW", "RIGHT_CARDKEYS_EDIT", "RIGHT_CARDKEYS_DEL"}, false},
        {{"RIGHT_CARDS_OWNERS", "RIGHT_CARDKEYS", "RIGHT_CARDKEYS_NEW", "RIGHT_CARDKEYS_EDIT", "RIGHT_CARDKEYS_DEL"},
         true},
    };
    for (const auto &c : cases) {
        CardsWindowFixture f;
        f.seedSite();
        f.addOperator(QStringLiteral("Другой"), {"RIGHT_CARDS"});
        f.start(f.addOperator(QStringLiteral("Оператор"), c.rights));
        TFormMain &form = *f.form;
        // Without this the test might pass on some other page, while its subject is the owners
        // page.
        ASSERT_EQ(form.ShownPage(), form.ActionCards);
        // Owner 101 and its key 201 are made current first, so that a disabled action cannot be
        // put down to a missing row.
        ASSERT_TRUE(LocateRecord(form.Tables().TableCards, QStringLiteral("ID"), 101));
        ASSERT_TRUE(LocateRecord(form.Tables().TableCardKeys, QStringLiteral("PKEY"), 201));
        // Both change handlers are called directly after the rows are located, so the states
        // checked below belong to owner 101 and key 201.
        form.DBEditCardIDChange(false);
        form.DBEditPKeyChange(false);
        for (const QAction *action : {form.ActionPutCard, form.ActionEditCard, form.ActionGetCard})
            EXPECT_EQ(action->isEnabled(), c.enabled) << action->objectName().toStdString() << " with "
                                                      << c.rights.join(',').toStdString();
    }
}

// Follows one filter through the window: the tree narrows the owners, the current owner narrows
// the keys, the joined view keeps the owners' filter, and the issued cards page leaves that filter
// behind. Each step starts from the state the previous one left.
TEST(CardsFormMain, TicksAndTabsFilterTheOwnersAndTheirKeysFollow)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    // With no filter the fired owner 104 is counted too.
    EXPECT_EQ(RecordCount(t.TableCards), 4);

    form.ActionFilterGroup->trigger();
    EXPECT_TRUE(form.ActionFilterCards->isChecked()) << "a checked section checks the filter";
    // tick changes only the node states. The click handler after it turns them into the filter, so
    // the count would stay at 4 without that call.
    f.tick(f.node(form.TreeViewCards, t.TableCardGroups, 2), false);
    form.TreeViewCardsClick();
    // Owner 103 is in group 2 and owner 104 has group 0, so neither belongs to the group still
    // ticked.
    EXPECT_EQ(RecordCount(t.TableCards), 2) << "group 2 unticked: Иванов and Петров";

    // Owner 101 holds keys 201 and 202, hence the two rows expected next.
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 101));
    EXPECT_EQ(RecordCount(t.TableCardKeys), 2) << "the current owner's keys";
    EXPECT_TRUE(form.DBTextFIO->text().startsWith(QStringLiteral("Иванов")));

    form.PageControlKeyCards->setCurrentIndex(ktOwnersAndKeys);
    // The tab switches the owners' dataset to another view as well as showing another grid, so
    // both are checked.
    EXPECT_EQ(t.TableCards->viewName(), QStringLiteral("VCARDSKEYS"));
    EXPECT_EQ(form.OwnerGrids->currentWidget(), form.DBGridCardsKeys);
    // The dataset's own filter text is run against the view by SQL, which also proves that its
    // columns exist there. Owner 101 gives two rows and owner 102 one, together 3.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM VCARDSKEYS WHERE " + t.TableCards->filter()).toInt(), 3)
        << "one row per issued key";
    form.PageControlKeyCards->setCurrentIndex(ktAll);
    EXPECT_EQ(form.OwnerGrids->currentWidget(), form.DBGridCards);
    EXPECT_EQ(RecordCount(t.TableCards), 2);

    // The issued cards page shows every issue, the overdue tab its date panel.
    form.ActionCardKeys->trigger();
    // Keys 201, 202 and 203 are all listed, whoever the current owner is. Key 204 was never issued
    // and does not count.
    EXPECT_EQ(RecordCount(t.TableCardKeys), 3);
    // The date is typed before the overdue tab is opened. Key 203 is the only issue with an end
    // date, and that date is earlier than the one typed, so one row remains.
    form.MaskEditDToCardKeys->setText(QStringLiteral("01.06.2026 00:00:00"));
    form.PageControlCardKeys->setCurrentIndex(ckOverdue);
    EXPECT_TRUE(form.PanelDToCardKeys->isVisibleTo(&form));
    EXPECT_EQ(RecordCount(t.TableCardKeys), 1);
}

// One click on a page button shows its page, whichever page was shown:
// the click checks its button before the switch runs.
TEST(CardsFormMain, OneClickShowsAPageFromAnyOther)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    const QList<QAction *> pages{form.ActionCards, form.ActionCardKeys, form.ActionMakets, form.ActionWorkTime};
    // Four pages give twelve moves from one page to a different one. The first trigger sets the
    // starting page, the second is the click under test.
    for (QAction *from : pages)
        for (QAction *to : pages) {
            // Staying on the same page is a different case, checked after the loop.
            if (from == to)
                continue;
            from->trigger();
            to->trigger();
            const std::string move = (from->objectName() + " -> " + to->objectName()).toStdString();
            EXPECT_EQ(form.ShownPage(), to) << move;
            // The action's data holds the index of its page in PageControl, so the button and the
            // page are checked against each other.
            EXPECT_EQ(form.PageControl->currentIndex(), to->data().toInt()) << move;
            // Exactly the target's button may be checked; a button left down from the previous
            // page fails here.
            for (const QAction *page : pages)
                EXPECT_EQ(page->isChecked(), page == to) << move << ": " << page->objectName().toStdString();
        }
    form.ActionCards->trigger();
    form.ActionCards->trigger();
    EXPECT_TRUE(form.ActionCards->isChecked()) << "a second click on the shown page keeps it shown";
}

// An operator reads captions, never the database's column names.
TEST(CardsFormMain, EveryShownColumnHasACaptionNotAFieldName)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    form.PageControlKeyCards->setCurrentIndex(ktOwnersAndKeys);
    const TDBGridEh *makets = form.findChild<TDBGridEh *>(QStringLiteral("DBGridMakets"));
    // The grid is found by its object name, so a renamed one stops the test here instead of being
    // used as a null pointer in the loop.
    ASSERT_NE(makets, nullptr);
    for (const TDBGridEh *grid : std::initializer_list<const TDBGridEh *>{form.DBGridCards, form.DBGridCardsKeys,
                                                                        form.DBGridCurKeys, form.DBGridCardKeys, makets})
        for (const TColumnEh *column : grid->columns()) {
            // Hidden columns are passed over, as the operator does not see their titles.
            if (column->isVisible()) {
                // Trimming and upper-casing both sides means that a title such as " dto " still
                // counts as the field name DTO.
                EXPECT_NE(column->titleCaption().trimmed().toUpper(), column->fieldName().toUpper())
                    << grid->objectName().toStdString() << ": " << column->fieldName().toStdString();
            }
        }
    QStringList keyColumns;
    for (const char *field : {"LKEYNAME", "DTO"})
        keyColumns << form.DBGridCardsKeys->columnByField(QString::fromLatin1(field))->titleCaption();
    EXPECT_EQ(keyColumns, QStringList({"Карта/пропуск", "Действует по"}));
}

// An extra field of a group is named in words, as the column dialog lists it.
TEST(CardsFormMain, TheFieldTypeMasterNamesAGroupedFieldInWords)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormTypeOfField master(QStringLiteral("Документы|Паспорт"), 3, false);
    EXPECT_EQ(master.Dialog()->windowTitle(), QStringLiteral("Документы: Паспорт"));
}

// A tab index kept in the settings may be larger than the number of tabs now present. The stored 7
// must fall back to 0, while the stored 2 is in range and must be kept, so a reset of both would
// fail too.
TEST(CardsFormMain, AStoredTabIndexPastTheTabsSelectsTheFirst)
{
    CardsWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
    // The form is created and the operator logged in separately, because the settings must be
    // written before AfterLogin reads them.
    f.create();
    f.logIn(user);
    {
        // The inner block destroys the settings object before AfterLogin runs.
        TReg reg;
        // The key path includes the user's number, so the values are stored for this operator.
        ASSERT_TRUE(reg.OpenKey(MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, user), true));
        reg.WriteInteger(QStringLiteral("CardsPageIndex"), 7);
        reg.WriteInteger(QStringLiteral("KeyCardsPageIndex"), 2);
    }
    f.form->AfterLogin();
    EXPECT_EQ(f.form->PageControlCards->currentIndex(), 0);
    EXPECT_EQ(f.form->PageControlKeyCards->currentIndex(), 2);
}

// Checks the fonts that the cell callbacks choose, without painting a grid. Key 201 is seeded with
// PAR1 = 1, keys 202 and 203 with 0, and of the three only 203 has an end date, so the rows cover
// the three looks.
TEST(CardsFormMain, KeyRowsShowWhetherTheyAreActiveOrExpired)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    // This page lists the issues of all owners, so each key can be located without choosing its
    // owner first.
    form.ActionCardKeys->trigger();
    struct Case
    {
        int key;
        // The case's hosted value is passed on to KeyCellParams; bold and struck are the font
        // traits expected back.
        bool hosted, bold, struck;
        const char *why;
    };
    const Case cases[] = {
        {201, false, false, false, "an active key keeps the grid's font"},
        {202, false, true, false, "not active, no end date: bold"},
        {202, true, false, false, "hosted: never bold"},
        {203, false, false, true, "not active and past its end date: struck out"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), c.key));
        // A new object for each case starts from a plain font, so bold or strike-out cannot remain
        // from the case before.
        TCellParams params;
        // The font is chosen from the dataset's current row, which is why the key is located
        // first.
        params.dataSet = t.TableCardKeys;
        KeyCellParams(params, c.hosted);
        EXPECT_EQ(params.font.bold(), c.bold) << c.why;
        EXPECT_EQ(params.font.strikeOut(), c.struck) << c.why;
    }
    ASSERT_TRUE(LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), 203));
    TCellParams owner;
    form.ActionCards->trigger();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 104));
    owner.dataSet = t.TableCards;
    // The grid's callback is called by hand with the row of owner 104, whose DDIVORCE is set.
    form.DBGridCards->onGetCellParams(*form.DBGridCards, owner);
    EXPECT_TRUE(owner.font.strikeOut()) << "a fired owner";
}

// Every extra card field is a column of the owner and key grids, filled
// from the owner's FIELDS text; a field added later follows at its refresh.
TEST(CardsFormMain, ExtraFieldsAreColumnsOfTheOwnerAndKeyGrids)
{
    CardsWindowFixture f;
    f.seedSite();
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    const TDMTables &t = form.Tables();
    // The column's field name is the extra field's ID in eight hexadecimal digits: 10 gives
    // 0000000a and 11 gives 0000000b.
    for (TDBGridEh *grid : {form.DBGridCards, form.DBGridCardsKeys, form.DBGridCardKeys})
        for (const char *field : {"0000000a", "0000000b"})
            EXPECT_NE(grid->columnByField(QString::fromLatin1(field)), nullptr) << grid->objectName().toStdString();
    form.ActionCardKeys->trigger();
    ASSERT_TRUE(LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), 201));
    // Key 201 belongs to owner 101, whose FIELDS entry is wrapped in double quotes. Both the
    // quotes and the eight-digit prefix must be gone, leaving "AB 123".
    EXPECT_EQ(t.TableCardKeys->fieldByName(QStringLiteral("0000000a"))->asString(), QStringLiteral("AB 123"));
    form.ActionCards->trigger();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("ID"), 102));
    // Owner 102 has two entries separated by a comma. This reads the second, so the text must be
    // split and not taken whole.
    EXPECT_EQ(t.TableCards->fieldByName(QStringLiteral("0000000b"))->asString(), QStringLiteral("Синий"));

    f.db.run({"INSERT INTO FIELDS (ID, N, NAME) VALUES (12, 3, 'Рост')"});
    // The row was inserted past the dataset, so the refresh is what brings it in. ID 12 becomes
    // the column 0000000c.
    t.TableFields->refresh();
    EXPECT_NE(form.DBGridCards->columnByField(QStringLiteral("0000000c")), nullptr);
    EXPECT_NE(form.DBGridCardKeys->columnByField(QStringLiteral("0000000c")), nullptr);
    // Adding a column must not lose the current record: owner 102 was located before the refresh.
    EXPECT_EQ(t.TableCards->fieldByName(QStringLiteral("ID"))->asInteger(), 102) << "the owners stay on their row";
}

// At 1600 px every page shows all the buttons of its tool bars, the layout
// designer's background and print buttons too.
TEST(CardsFormMain, EveryToolBarButtonShowsAt1600Pixels)
{
    CardsWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    for (QAction *page : {form.ActionCards, form.ActionCardKeys, form.ActionMakets, form.ActionWorkTime}) {
        // The page handler is called directly for each page, and the tool bars are measured only
        // after the switch, while that page is the current one.
        form.ActionPagesExecute(page);
        EXPECT_EQ(ToolBarOverflowAt1600(form, QStringLiteral("cards-toolbars-") + page->objectName()), "")
            << page->objectName().toStdString();
    }
}

} // namespace
