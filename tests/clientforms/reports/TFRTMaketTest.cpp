#include "TFRT.h"

#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "DataRec.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "Win1251.h"

#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A card layout "Пропуск" (81 x 51 mm) with a text object showing the
// surname field, one lying outside the layout, one without a stored look
// and a picture without an image; the card of Иванов is current.
class TFRTMaketTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = 6, .cacheFolder = settings.path() + QStringLiteral("/cache/")});
        db.run({QString::fromUtf8("insert into CARDS (ID, NAME1) values (5, 'Иванов')"),
                QString::fromUtf8("insert into MAKETS (ID, NAME, W, H, ALIGN) values (1, 'Пропуск', 81, 51, 0)"),
                "insert into MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) values (1, 2, 1, 90, 5, 20, 6)",
                "insert into MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) values (1, 3, 2, 5, 20, 20, 6)",
                "insert into MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) values (1, 4, 3, 40, 10, 30, 30)"});
        // The look is stored as bytes in the object's IMAGE column; the numbers chosen here come
        // back in the log line of object 1.
        TDataRec look;
        look.Caption = "NAME1";
        look.FontName = "Arial";
        look.FontHeight = 12;
        look.FontStyle = 1;
        look.Color = 0xFFEEDD;
        look.FontColor = 0x0000FF;
        look.Transparent = false;
        // The bytes go in as a statement parameter. They must be committed before dm connects
        // below, since its own connection does not see another's uncommitted rows.
        FBTransaction write(&db.db());
        write.start();
        FBStatement insert(&db.db(), &write);
        insert.setSQL("insert into MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H, IMAGE) values (1, 1, 1, 5, 5, 30, 6, ?)");
        insert.setParam(0, look.toBytes());
        insert.execute();
        write.commit();
        dm.Connect(db.params());
        tables = std::make_unique<TDMTables>(dm);
        for (TFTable *table : {tables->TableCards, tables->TableMakets, tables->TableMaketObjects})
            table->open();
        // With data, the layout is filled from the current card, so the table must stand on
        // Иванов.
        tables->TableCards->locate("ID", 5);
        tables->TableMakets->locate("ID", 1);
        // A link and not a copy: the loader then takes both paths for one library, and the log
        // read in objects() is the one the tools wrote to. A copy would bring a log of its own.
        QFile::link(LODRIN_PROBE, libraries.filePath(QFileInfo(LODRIN_PROBE).fileName()));
        ChangeProgramState({.busyWait = true}); // as the table tools hold it during a report
    }
    void TearDown() override
    {
        // The tables were built on dm, so they go before its connection closes.
        tables.reset();
        dm.Disconnect();
    }

    // Returns every size and object line logged since the library was loaded, so the positions the
    // tests use count from its first preview.
    QStringList objects(TFRT &tools, bool isData)
    {
        EXPECT_TRUE(tools.PreviewMaket("key", QString::fromUtf8("Пропуск"), isData, false));
        QLibrary probe(QStringLiteral(LODRIN_PROBE));
        const auto log = reinterpret_cast<const char *(*)()>(probe.resolve("ProbeLog"));
        return fromWin1251(QByteArray(log())).split('\n').filter(QRegularExpression("^obj |^W "));
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TDMTables> tables;
    QTemporaryDir libraries;
};

TEST_F(TFRTMaketTest, LayoutObjectsInsideTheLayoutAreWalkedWithTheirLooks)
{
    TFRT tools(nullptr, libraries.path());
    // The library is there, yet without tables the preview fails. It must also leave no lines
    // behind, or the count below would not hold.
    EXPECT_FALSE(tools.PreviewMaket("key", "x", false, false)) << "no tables, no layout";
    tools.setTables(tables.get());
    const QStringList lines = objects(tools, false);
    // Without data an object shows its field's label in place of a value.
    const QString label = tables->TableCards->fieldByName("NAME1")->displayLabel();
    // One size line and three of the four objects.
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "W 81 H 51");
    // The colours appear in decimal: 0xFFEEDD is 16772829 and 0x0000FF is 255.
    EXPECT_EQ(lines[1], "obj T=1 x=5 w=30 C=NAME1 v=" + label + " f=12 n=Arial s=1 b=16772829 c=255 r=0 i=0");
    EXPECT_TRUE(lines[2].startsWith("obj T=2 x=5 w=20 C= v=0")) << "no stored look: no text"
                                                                << lines[2].toStdString();
    // The object at x 90 starts beyond the layout's width of 81 and is skipped, so the picture
    // moves up to the third place.
    EXPECT_TRUE(lines[3].startsWith("obj T=3 x=40 w=30")) << "the object at x 90 lies outside";
    EXPECT_TRUE(lines[3].endsWith(" i=0")) << "a picture without an image";
    // The table's controls must be enabled again once the walk is over.
    EXPECT_EQ(tables->TableMaketObjects->controlsDisabled(), false);
}

TEST_F(TFRTMaketTest, WithDataTheCardsValuesFillTheLayout)
{
    TFRT tools(nullptr, libraries.path());
    tools.setTables(tables.get());
    const QStringList lines = objects(tools, true);
    ASSERT_GE(lines.size(), 2);
    // The space after the name closes the match, so a longer value beginning with Иванов would
    // fail.
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(" v=Иванов "))) << lines[1].toStdString();
}

} // namespace
