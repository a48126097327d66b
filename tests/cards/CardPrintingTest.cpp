// The card file's layout printing on a real database, through a stand-in
// report library that logs what the host answers: the current key's layout
// from the main window and the owner editor, the personal card with its
// chosen layout, and the owner lookup that opens the owner editor.
#include "CardsWindowFixture.h"
#include "RecordedQuestions.h"

#include "CommonTexts.h"
#include "DMTables.h"
#include "DataRec.h"
#include "DatasetRoutines.h"
#include "FormCard.h"
#include "FormCardKeys.h"
#include "FormSelectObject.h"
#include "TDBEdit.h"
#include "TFRT.h"
#include "Win1251.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

QStringList nodeTexts(TFormSelectObject *picker)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(picker->TreeViewObjects()); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

// Layouts "Карточка" (1) and "Пропуск" (2) with a text showing the owner's
// surname; key 201 of Иванов prints "Пропуск", key 202 has no layout. A right
// type of another operator lists layout 2, so the operator here may not use it.
class CardPrinting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TFRT::SetInstanceFolder(QFileInfo(QStringLiteral(LODRIN_PROBE)).path());
        f.seedSite();
        f.db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (1, 'Карточка', 86, 54)",
                  "INSERT INTO MAKETS (ID, NAME, W, H) VALUES (2, 'Пропуск', 54, 86)",
                  "UPDATE CKEYS SET PMAKET=2 WHERE PKEY=201",
                  "INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (90, 'Бюро пропусков', ' 2/-13/2 ')"});
        for (int maket : {1, 2})
            f.addLayoutObject(maket, 2, QStringLiteral("NAME1"), 40, 8);
        f.start(f.addOperator(QStringLiteral("Оператор"),
                              {"RIGHT_CARDS_OWNERS", "RIGHT_CARDS_EDIT", "RIGHT_CARDKEYS", "RIGHT_MAKETS"}));
        ASSERT_TRUE(LocateRecord(t().TableCards, QStringLiteral("ID"), 101));
    }
    void TearDown() override
    {
        editor.reset();
        TFRT::SetInstanceFolder(QString());
    }

    const TDMTables &t() { return f.form->Tables(); }
    TFormCard &openEditor()
    {
        editor = std::make_unique<TFormCard>(*f.form, 0);
        return *editor;
    }
    void currentKey(int key) { ASSERT_TRUE(LocateRecord(t().TableCardKeys, QStringLiteral("PKEY"), key)); }

    // What the report library was asked since the last look.
    QStringList reported()
    {
        QLibrary probe(QStringLiteral(LODRIN_PROBE));
        const auto log = reinterpret_cast<const char *(*)()>(probe.resolve("ProbeLog"));
        const QStringList lines = fromWin1251(QByteArray(log())).split('\n', Qt::SkipEmptyParts);
        QStringList fresh = lines.mid(m_seen);
        m_seen = lines.size();
        fresh.removeAll(QStringLiteral("close")); // the report tools freed when idle
        return fresh;
    }

    // The layout question answers itself once shown: the layout named (none
    // leaves the list as it is), then OK or Cancel; what it offered is kept.
    void answerLayoutQuestion(const QString &layout, QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, layout, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto *combo = box->findChild<QComboBox *>(QStringLiteral("ComboBoxMaket"));
            offered.clear();
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            preselected = combo->currentText();
            if (!layout.isEmpty())
                combo->setCurrentIndex(combo->findText(layout));
            box->button(button)->click();
        });
    }

    CardsWindowFixture f;
    std::unique_ptr<TFormCard> editor;
    RecordedQuestions questions;
    QStringList offered;
    QString preselected;
    int m_seen = 0;
};

TEST_F(CardPrinting, TheMainWindowPrintsTheCurrentKeysLayoutWithItsOwner)
{
    reported();
    currentKey(201);
    EXPECT_TRUE(f.form->ActionPrintMaket->isEnabled());
    f.form->ActionPrintMaket->trigger();
    const QStringList lines = reported();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("print layout Печать макета")) << "the main window's action prints";
    EXPECT_TRUE(lines.contains(QStringLiteral("W 54 H 86"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("obj T=2")).value(0).contains(QStringLiteral(" v=Иванов ")))
        << lines.join('\n').toStdString();

    currentKey(202);
    f.form->ActionPrintMaket->trigger();
    EXPECT_TRUE(reported().isEmpty());
    EXPECT_EQ(questions.asked.value(0), QStringLiteral("Не задан макет для карты/пропуска Карта 2."));
}

TEST_F(CardPrinting, TheOwnerEditorPreviewsOrPrintsTheKeysLayout)
{
    currentKey(201);
    TFormCard &e = openEditor();
    EXPECT_TRUE(e.ActionPreviewMaket->isEnabled());
    EXPECT_TRUE(e.LabelMaketFor->text().endsWith(QStringLiteral("Карта 1")));
    reported();
    t().TableCards->edit();
    t().TableCards->fieldByName(QStringLiteral("NAME1"))->setValue(QStringLiteral("Иванов-Первый"));
    e.ActionPreviewMaket->trigger();
    QStringList lines = reported();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("show layout Печать макета"));
    EXPECT_TRUE(lines.filter(QStringLiteral("obj T=2")).value(0).contains(QStringLiteral(" v=Иванов-Первый ")))
        << "the owner is posted first: " << lines.join('\n').toStdString();
    EXPECT_EQ(f.db.scalar("SELECT NAME1 FROM CARDS WHERE ID=101").toString(), QStringLiteral("Иванов-Первый"));
    e.ActionPrintMaket->trigger();
    EXPECT_EQ(reported().value(0), QStringLiteral("print layout Печать макета"));
}

// The key editor prints the issued key's layout once the issue is stored;
// an issue that is gone meanwhile is refused and nothing is printed.
TEST_F(CardPrinting, TheKeyEditorPrintsTheIssuedKeysLayoutAfterStoringIt)
{
    currentKey(201);
    TFormCardKeys keys(*f.form, TFormCardKeys::kmChange);
    reported();
    keys.ActionPreviewMaket->trigger();
    EXPECT_EQ(reported().value(0), QStringLiteral("show layout Печать макета"));
    keys.ActionPrintMaket->trigger();
    EXPECT_EQ(reported().value(0), QStringLiteral("print layout Печать макета"));
    EXPECT_TRUE(questions.asked.isEmpty());

    f.db.run({"DELETE FROM CKEYS WHERE PKEY=201"}); // taken back by another workstation
    RefreshDataSet(t().TableCardKeys);
    keys.ActionPrintMaket->trigger();
    EXPECT_TRUE(reported().isEmpty());
    EXPECT_EQ(questions.asked.value(0), QStringLiteral("Не выбрана выданная карта."));
}

TEST_F(CardPrinting, ThePersonalCardAsksForItsLayoutOnceAndOffersOnlyAllowedOnes)
{
    TFormCard &e = openEditor();
    reported();
    answerLayoutQuestion(QStringLiteral("Карточка"), QMessageBox::Ok);
    e.ActionPerCard->trigger();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Карточка")}) << "layout 2 is another operator's";
    QStringList lines = reported();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("show layout Просмотр карточки"));
    EXPECT_TRUE(lines.contains(QStringLiteral("W 86 H 54")));
    EXPECT_TRUE(lines.filter(QStringLiteral("obj T=2")).value(0).contains(QStringLiteral(" v=Иванов ")));

    // Remembered: no question the second time, but the choosing action asks
    // again with the remembered layout selected.
    e.ActionPerCard->trigger();
    EXPECT_EQ(reported().value(0), QStringLiteral("show layout Просмотр карточки"));
    answerLayoutQuestion(QString(), QMessageBox::Cancel);
    e.ActionSelectPerCard->trigger();
    EXPECT_EQ(preselected, QStringLiteral("Карточка"));
    EXPECT_TRUE(reported().isEmpty()) << "cancel shows nothing";
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST_F(CardPrinting, APersonalCardWithoutALayoutIsRefused)
{
    f.db.run({"UPDATE CKEYS SET PMAKET=0", "DELETE FROM MOBJECTS", "DELETE FROM MAKETS WHERE ID>0"});
    TFormCard &e = openEditor();
    reported();
    answerLayoutQuestion(QString(), QMessageBox::Ok);
    e.ActionPerCard->trigger();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(reported().isEmpty());
    EXPECT_EQ(questions.asked, QStringList{QStringLiteral("Не задан макет для карточки.")});
}

// The layout picker beside the current key offers the layouts of the
// layouts tree (refilled when the layouts are refreshed while it is open);
// the chosen one is posted and sent as a layout change (comment type 260)
// with its journal row, as the key editor sends it.
TEST_F(CardPrinting, TheOwnerEditorsLayoutPickerChangesTheKeyAsTheKeyEditorDoes)
{
    currentKey(201);
    TFormCard &e = openEditor();
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    ASSERT_TRUE(e.ButtonMaket->isEnabled());
    QStringList offeredFirst, offeredAfterRefresh;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<TFormSelectObject *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        offeredFirst = nodeTexts(picker);
        f.db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (3, 'Гость', 86, 54)"});
        t().TableMakets->refresh();
        offeredAfterRefresh = nodeTexts(picker);
        const QList<QTreeWidgetItem *> chosen =
            picker->TreeViewObjects()->findItems(QStringLiteral("Карточка"), Qt::MatchRecursive);
        ASSERT_EQ(chosen.size(), 1);
        picker->TreeViewObjects()->setCurrentItem(chosen.first());
        picker->ActionOkExecute();
    });
    e.ButtonMaket->click();
    EXPECT_EQ(offeredFirst, (QStringList{"Макеты карт", "Карточка", "Пропуск"})) << offeredFirst.join(',').toStdString();
    EXPECT_TRUE(offeredAfterRefresh.contains(QStringLiteral("Гость"))) << offeredAfterRefresh.join(',').toStdString();
    EXPECT_EQ(f.db.scalar("SELECT PMAKET FROM CKEYS WHERE PKEY=201").toInt(), 1);
    EXPECT_EQ(f.db.rows("SELECT EVENT, POBJECT, MISC FROM EVOUT WHERE EVENT IN (28, 29)"), QStringList{"28|201|260"});
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT=28 AND COMMENTTYPE=260 AND PKEY=201").toInt(), 1);
    EXPECT_TRUE(e.DBEditMaket->text().contains(QStringLiteral("Карточка"))) << e.DBEditMaket->text().toStdString();

    // The same layout again changes nothing and sends nothing.
    f.db.run({"DELETE FROM EVOUT"});
    EXPECT_TRUE(e.SetKeyMaket(1));
    EXPECT_TRUE(f.db.rows("SELECT EVENT FROM EVOUT").isEmpty());
}

// A lookup into the owners opens the owner editor with tag 1 (Esc answers
// OK); the editor itself asking, or an operator without the owners page, gets none.
TEST_F(CardPrinting, AnOwnerLookupPicksThroughTheOwnerEditor)
{
    int tag = -1;
    QTimer::singleShot(0, [&tag] {
        auto *form = qobject_cast<TFormCard *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        tag = form->property("tag").toInt();
        QMetaObject::invokeMethod(form, "reject"); // Esc answers OK when opened from a lookup
    });
    EXPECT_TRUE(f.form->LookupQuestion(t().TableCards));
    EXPECT_EQ(tag, 1);
    EXPECT_FALSE(f.form->LookupQuestion(t().TableCardKeys));

    f.form->ActionCards->setEnabled(false);
    EXPECT_FALSE(f.form->LookupQuestion(t().TableCards));
    EXPECT_EQ(questions.asked, QStringList{GetStr(9203)});
}

} // namespace
