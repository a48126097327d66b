/*
 * Checks how a label's look on a card layout is turned into a stored byte record and back, and how
 * layout objects keep it in the database. goldenRecord writes the expected bytes by hand and
 * lookLabel sets up the matching label, so the two must change together: one test writes the label
 * and compares the bytes, another reads the bytes at a different zoom. Further tests cover the
 * older record form, system colours and packed alignment numbers. The last one stores looks
 * through the tables and reads them back with separate queries.
 */
#include "MaketLook.h"

#include "ObjectsFixture.h"
#include "PlanFixture.h"
#include "Win1251.h"

#include <QLabel>
#include <QtEndian>

namespace {

// Sets each field at its fixed offset without using the code under test, so a shifted field shows
// as a difference. Texts are in Windows-1251 behind a length byte, numbers are little-endian. The
// array starts as zeros because all 211 bytes are compared, the unused tails of the text fields
// included.
QByteArray goldenRecord()
{
    QByteArray bytes(211, '\0');
    bytes[0] = char(128);
    const QByteArray caption = toWin1251(QStringLiteral("ПРОПУСК"));
    bytes[1] = char(caption.size());
    bytes.replace(2, caption.size(), caption);
    const QByteArray face("Gardix Missing Face");
    bytes[130] = char(face.size());
    bytes.replace(131, face.size(), face);
    bytes[195] = 1;
    // The height is kept for 100 % and is negative when it counts pixels: 22 pixels at 200 % give
    // 22 × 100 / 200 = 11.
    qToLittleEndian<qint32>(-11, bytes.data() + 196);
    qToLittleEndian<quint32>(0x000000FF, bytes.data() + 200);
    // The two bits set are the label's bold and underline; italic stays off.
    bytes[204] = char(1 | 4);
    // Red sits in the lowest byte, so QColor(0x10, 0x20, 0x30) is written as 0x00302010.
    qToLittleEndian<quint32>(0x00302010, bytes.data() + 205);
    bytes[209] = 0;
    bytes[210] = 1;
    return bytes;
}

// A filled label typed in small letters, shown at 200 % with a font 22 pixels high.
void lookLabel(QLabel &label)
{
    QFont font(QStringLiteral("Gardix Missing Face"));
    font.setPixelSize(22);
    font.setBold(true);
    font.setUnderline(true);
    label.setFont(font);
    label.setText(QStringLiteral("пропуск"));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    // Comes after setText, because the call turns the text the label already holds into capitals.
    SetLabelCharCase(label, 1);
}

} // namespace

TEST(MaketLook, LabelIsStoredAsTheGoldenRecord)
{
    QLabel label;
    lookLabel(label);
    EXPECT_EQ(label.text(), QStringLiteral("ПРОПУСК")) << "capitals are what the record keeps";
    EXPECT_EQ(ControlToDataRec(label, 200).toBytes(), goldenRecord());
}

// Written at 200 % with height -22, read at 50 %: -11 × 50 / 100 gives 5
// pixels. A face that is not installed leaves the label's own.
TEST(MaketLook, RecordAppliedAtAnotherZoom)
{
    QLabel label;
    const QString ownFace = label.font().family();
    DataRecToControl(*TDataRec::fromBytes(goldenRecord()), label, 50);
    // The division drops the half of 5.5, so a later write from this label starts from 5 pixels
    // and cannot give 11 again.
    EXPECT_EQ(label.font().pixelSize(), 5);
    EXPECT_EQ(label.font().family(), ownFace);
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().italic());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(label.text(), QStringLiteral("ПРОПУСК"));
    EXPECT_EQ(LabelCharCase(label), 1);
    // Back at 100 % the stored height is what it was.
    EXPECT_EQ(ControlToDataRec(label, 50).FontHeight, -10) << "5 pixels at 50 % are 10 at 100 %";
}

TEST(MaketLook, OldRecordIsATransparentTextWithoutCharCase)
{
    QByteArray old(188, '\0');
    // The byte 2 in front is counted in the length, 6 for five letters, but must not reach the
    // label's text.
    const QByteArray caption = "\x02" + toWin1251(QStringLiteral("Гость"));
    old[0] = char(caption.size());
    old.replace(1, caption.size(), caption);
    // A positive size means points, unlike the negative pixel heights of the golden record.
    qToLittleEndian<qint32>(12, old.data() + 168);
    old[184] = 0;
    QLabel label;
    DataRecToControl(*TDataRec::fromBytes(old), label, 100);
    EXPECT_EQ(label.text(), QStringLiteral("Гость"));
    // The label is transparent although the byte at offset 184 is 0: for a text of the old form
    // that flag does not decide.
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_EQ(label.font().pointSize(), 12);
    EXPECT_EQ(LabelCharCase(label), TDataRec::NoCharCase);
    EXPECT_FALSE(DataRecTransparent(old)) << "a picture object takes the flag stored at offset 184";
    old[184] = 1;
    EXPECT_TRUE(DataRecTransparent(old));
    EXPECT_EQ(ControlToDataRec(label, 100).CharCase, 0) << "written again, it has none";
}

// A system colour is stored by its code; written back unchanged it keeps
// the code, changed it becomes the colour chosen.
TEST(MaketLook, SystemColoursSurviveAWriteBack)
{
    TDataRec rec;
    rec.Caption = QStringLiteral("Пропуск");
    rec.FontColor = 0x80000008u; // window text
    rec.Color = 0x8000000Fu;     // button face
    rec.Transparent = false;
    QLabel label;
    // The palette can hold only a real colour, so the system code has to be remembered beside it
    // for the write back.
    DataRecToControl(rec, label, 100);
    const TDataRec back = ControlToDataRec(label, 100);
    EXPECT_EQ(back.FontColor, 0x80000008u);
    EXPECT_EQ(back.Color, 0x8000000Fu);

    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    label.setPalette(palette);
    // Only the text colour was changed, so it alone loses its code; the background on the next
    // line keeps its own.
    EXPECT_EQ(ControlToDataRec(label, 100).FontColor, 0x00563412u) << "a colour chosen instead";
    EXPECT_EQ(ControlToDataRec(label, 100).Color, 0x8000000Fu);
}

// One stored number packs several settings, and its meaning depends on the kind of object: texts
// keep two alignments in it, pictures keep flags.
TEST(MaketLook, AlignFlagsByKind)
{
    struct TextCase
    {
        QVariant stored;
        int horizontal, vertical;
        Qt::Alignment alignment;
    };
    // The low hex digit is horizontal (1 right, 2 centre), the next one vertical (1 centre, 2
    // bottom), so 1 means different things in the two. 0x12 gives horizontal 2 and vertical 1.
    // Bits above the low byte are ignored, as 0x121 shows, and null means left and top.
    for (const TextCase &c : {TextCase{{}, 0, 0, Qt::AlignLeft | Qt::AlignTop},
                              TextCase{0x12, 2, 1, Qt::AlignHCenter | Qt::AlignVCenter},
                              TextCase{0x21, 1, 2, Qt::AlignRight | Qt::AlignBottom},
                              TextCase{0x121, 1, 2, Qt::AlignRight | Qt::AlignBottom}}) {
        const TMaketTextAlign align = TMaketTextAlign::fromStored(c.stored);
        EXPECT_EQ(align.horizontal, c.horizontal);
        EXPECT_EQ(align.vertical, c.vertical);
        EXPECT_EQ(align.alignment(), c.alignment);
    }
    struct PictureCase
    {
        QVariant stored;
        TMaketKind kind;
        bool stretch, transparent;
    };
    // Bit 1 stretches and bit 16 makes transparent, so 17 does both. Null is not the same as 0: a
    // picture without a stored value is stretched, one with 0 is not. A photo is stretched even
    // when its bit is clear, as with 16.
    for (const PictureCase &c : {PictureCase{{}, TMaketKind::Picture, true, false},
                                 PictureCase{0, TMaketKind::Picture, false, false},
                                 PictureCase{17, TMaketKind::Picture, true, true},
                                 PictureCase{16, TMaketKind::Photo, true, true}}) {
        const TMaketPictureAlign align = TMaketPictureAlign::fromStored(c.stored, c.kind);
        EXPECT_EQ(align.stretch, c.stretch) << c.stored.toInt();
        EXPECT_EQ(align.transparent, c.transparent) << c.stored.toInt();
    }
}

// A card-field object stores its field's name, shows its display label, and
// "Поле карты" once the field is gone; pictures keep no record.
using PlanFixture::blobOf;

// Adds nothing to the fixture; it gives the storage tests a suite name of their own.
class MaketStorage : public ObjectsFixture
{
};

TEST_F(MaketStorage, CardFieldStoresTheFieldNameAndShowsItsLabel)
{
    db.run({"INSERT INTO MAKETS (ID, NAME) VALUES (1, 'Пропуск')",
            "INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) VALUES (1, 1, 2, 5, 5, 30, 6)",
            "INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) VALUES (1, 2, 3, 5, 15, 20, 20)"});
    for (TFTable *table : {tables->TableCards, tables->TableMakets, tables->TableMaketObjects})
        table->open();
    TFTable &objects = *tables->TableMaketObjects;
    QLabel label(MaketFieldLabel(QStringLiteral("NAME1"), tables->TableCards, tables->TableEvents));
    EXPECT_EQ(label.text(), tables->TableCards->fieldByName("NAME1")->displayLabel());
    objects.edit();
    // The label shows the field's display label, so the name has to be passed separately to become
    // the record's caption.
    StoreMaketLook(objects, label, TMaketKind::CardField, 100, QStringLiteral("NAME1"));
    objects.post();
    objects.next();
    objects.edit();
    // The same label is passed again, now as a picture, to show that the kind alone decides that
    // no record is written.
    StoreMaketLook(objects, label, TMaketKind::Picture, 100);
    objects.post();

    // Read by a query in its own transaction, so the check sees what reached the database and not
    // the table's buffer.
    const auto stored = TDataRec::fromBytes(blobOf(db, "SELECT IMAGE FROM MOBJECTS WHERE PMAKET = 1 AND ID = 1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Caption, QStringLiteral("NAME1"));
    EXPECT_TRUE(blobOf(db, "SELECT IMAGE FROM MOBJECTS WHERE PMAKET = 1 AND ID = 2").isNull());
    EXPECT_EQ(MaketFieldLabel(QStringLiteral("NO_SUCH"), tables->TableCards, nullptr), QStringLiteral("Поле карты"));
}
