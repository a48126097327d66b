// Who came in, on the plans: the card layout of the person at the entry
// (only his own layout shows, fields from the event) and the entry's photo
// strip keeping the earlier people beside the latest.
#include "MonitorPlansFixture.h"

#include "CardLayoutPanel.h"
#include "DataRec.h"
#include "PhotoStrip.h"
#include "PlanZoom.h"

#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using F = MonitorPlansFixture;

constexpr int GuestLayout = 2;

class PlanPersons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A guest layout beside the demo's pass: its only object is a text.
        TDataRec guest;
        guest.Caption = QStringLiteral("ГОСТЬ");
        f.db.run({QStringLiteral("INSERT INTO MAKETS (ID, NAME, W, H) VALUES (%1, 'Гость', 86, 54)").arg(GuestLayout),
                  QStringLiteral("INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H, IMAGE) "
                                 "VALUES (%1, 1, 1, 5, 5, 60, 10, x'%2')")
                      .arg(GuestLayout)
                      .arg(QString::fromLatin1(guest.toBytes().toHex()))});
        f.startWatchingAll();
        layoutObject = f.find(F::EntryReader, 26);
        frame = f.find(F::EntryReader, 5);
        ASSERT_TRUE(layoutObject && frame);
        layout = TMonitorPlans::LayoutOf(layoutObject);
        strip = TMonitorPlans::StripOf(frame);
        ASSERT_TRUE(layout && strip);
    }

    void pass(int number, int maket, int n) { f.pass(F::EntryReader, number, maket, n); }

    // The texts the layout shows now, in the controls' order.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QLabel *control : layout->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (!control->isHidden() && !control->text().isEmpty())
                texts << control->text();
        return texts;
    }
    QLabel *photoControl() const
    {
        for (QLabel *control : layout->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (control->property("photo").toBool())
                return control;
        return nullptr;
    }

    F f;
    TMImage *layoutObject = nullptr, *frame = nullptr;
    TCardLayoutPanel *layout = nullptr;
    TPhotoStrip *strip = nullptr;
};

TEST_F(PlanPersons, TheLayoutShowsThePersonInHisOwnLayout)
{
    EXPECT_EQ(layout->MaketID(), 0) << "the look names no layout: every person's own";
    EXPECT_EQ(shownTexts(), QStringList()) << "nobody has come yet";
    pass(101, 1, 1);
    EXPECT_FALSE(layout->isHidden());
    // The pass: its caption, the name, the firm and the table number;
    // nothing of the guest layout.
    const QStringList texts = shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Соколова Анна Петровна"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("ООО \"Вектор\""))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("101"))) << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("ГОСТЬ")));
    ASSERT_TRUE(photoControl());
    EXPECT_FALSE(photoControl()->isHidden());
    EXPECT_FALSE(photoControl()->pixmap().isNull()) << "the owner's photo";

    // A guest: only the guest layout shows.
    pass(102, GuestLayout, 2);
    EXPECT_EQ(shownTexts(), QStringList{"ГОСТЬ"});
    EXPECT_TRUE(photoControl()->isHidden());
}

// The pass's texts each stand whole in a place of their own: a long name
// is not wrapped past its line into the firm below it.
TEST_F(PlanPersons, ThePassTextsStandWholeWithoutOverlapping)
{
    for (const int zoom : {100, 50, 200}) {
        f.plans().SetZoom(zoom);
        pass(101, 1, 1);
        QList<QRect> places;
        QStringList texts;
        for (QLabel *control : layout->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (control->isHidden() || control->text().isEmpty())
                continue;
            const QRect inside = control->contentsRect();
            const QRect needed = control->fontMetrics().boundingRect(
                QRect(0, 0, inside.width(), 100000), int(control->alignment()) | Qt::TextWordWrap, control->text());
            EXPECT_LE(needed.height(), inside.height()) << zoom << "% " << control->text().toStdString();
            EXPECT_LE(needed.width(), inside.width()) << zoom << "% " << control->text().toStdString();
            for (int i = 0; i < places.size(); ++i)
                EXPECT_FALSE(places.at(i).intersects(control->geometry()))
                    << zoom << "% " << texts.at(i).toStdString() << " / " << control->text().toStdString();
            places << control->geometry();
            texts << control->text();
        }
        EXPECT_GE(texts.size(), 4) << zoom;
        if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty() && zoom == 100)
            layout->grab().save(QDir(folder).filePath(QStringLiteral("plan-pass-card.png")));
    }
}

TEST_F(PlanPersons, TheLayoutFollowsTheZoom)
{
    pass(101, 1, 1);
    QLabel *photo = photoControl();
    ASSERT_TRUE(photo);
    const QRect full = photo->geometry();
    f.plans().SetZoom(50);
    EXPECT_EQ(layout->geometry(), layoutObject->geometry());
    photo = photoControl();
    ASSERT_TRUE(photo);
    EXPECT_NEAR(photo->width(), full.width() / 2, 1);
    EXPECT_NEAR(photo->x(), full.x() / 2, 1);
    EXPECT_FALSE(photo->isHidden());
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Соколова Анна Петровна"))) << "still the same person";
}

TEST_F(PlanPersons, TheStripKeepsTheEarlierPeopleBesideTheLatest)
{
    EXPECT_EQ(frame->Params[11].toInt(), 2) << "three photos: the latest and two before";
    EXPECT_EQ(frame->width(), qRound(frame->height() * 0.75));
    EXPECT_EQ(strip->geometry(), frame->geometry());
    EXPECT_TRUE(strip->isHidden());
    for (int n = 1; n <= 4; ++n)
        pass(n % 2 ? 101 : 102, 1, n);
    EXPECT_FALSE(strip->isHidden()) << "the strip shows with its frame";
    const QObjectList stack = frame->parentWidget()->children();
    EXPECT_GT(stack.indexOf(strip), stack.indexOf(frame)) << "and over it";
    ASSERT_EQ(strip->Photos().size(), 3);
    EXPECT_TRUE(strip->Photos().first()->toolTip().contains(QStringLiteral("Громов"))) << "the latest first";
    EXPECT_TRUE(strip->Photos().at(1)->toolTip().contains(QStringLiteral("Соколова")));
    EXPECT_EQ(strip->Photos().first()->x(), 0);
    EXPECT_EQ(strip->Photos().at(1)->x(), strip->width());
    f.plans().SetZoom(50);
    EXPECT_EQ(strip->Photos().size(), 3) << "a new zoom keeps the history";
    EXPECT_EQ(strip->geometry(), frame->geometry());
    frame->hide();
    EXPECT_TRUE(strip->isHidden()) << "and hides with it";
    // The second plan's frame keeps no history: no strip.
    EXPECT_EQ(TMonitorPlans::StripOf(f.find(F::ExitReader, 5)), nullptr);
}

// Card fields name the journal's fields, or the owner's that the journal carries.
TEST(CardLayoutFields, CardFieldsNameTheEventTablesFields)
{
    MonitorPlansFixture f;
    f.startWatchingAll();
    const DataSet &events = f.form->Events.TableVistor;
    const struct
    {
        const char *stored, *field;
    } cases[] = {{"CFIO", "CFIO"}, {"lfirm", "LFirm"}, {"N", "LTabN"}, {"NAME2", "LName2"},
                 {"DPHOTO", "DPhoto"}, {"NOSUCH", ""}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TCardLayoutPanel::EventFieldOf(QString::fromLatin1(c.stored), events), QString::fromLatin1(c.field))
            << c.stored;
}

} // namespace
