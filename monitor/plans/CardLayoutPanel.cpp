/*
 * Draws card layouts as labels on a panel and fills them with a person's texts and photo. Rebuild
 * reads the layouts from MAKETS and MOBJECTS and makes hidden labels, whose dynamic properties
 * record their layout, event field, photo role and designed font. ShowPerson goes by those
 * properties to show, fill or hide each label, and keeps what it showed in m_shown, from which
 * Rebuild refills a panel that is not hidden. The panel must have its new size before Rebuild,
 * since backgrounds take it then.
 */
#include "CardLayoutPanel.h"

#include "DataSet.h"
#include "FDataSet.h"
#include "Field.h"
#include "MaketLook.h"
#include "MaketObjectRow.h"
#include "ReferenceLists.h"
#include "RowColour.h"

#include "CommonConvert.h"
#include "FBStatement.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>

#include <algorithm>

namespace {

// Properties of a layout's controls: the layout they belong to (0: shown
// for everyone), the event field a card field shows, a photo.
constexpr char maketProperty[] = "maket";
constexpr char fieldProperty[] = "eventField";
constexpr char photoProperty[] = "photo";
// The font the layout gives a card field, before it was fitted to a value.
constexpr char designedFontProperty[] = "designedFont";

// Owner fields a card field may name, and the event-table field that carries each.
const std::pair<const char *, const char *> ownerFields[] = {
    {"N", "LTabN"}, {"NAME1", "LName1"}, {"NAME2", "LName2"}, {"NAME3", "LName3"}};
const char *const sameNamedFields[] = {"DCREATE", "DMODIFY", "DPHOTO", "DSOUND",
                                       "DFIELDS", "DDIVORCE", "WEIGHTMIN", "WEIGHTMAX"};

int scaled(double mm, int zoom)
{
    return mmToPixel(mm) * zoom / 100;
}

// An object's place on the panel; objects that meet on the layout meet, and
// do not overlap, however their edges round.
QRect scaledPlace(const TMaketObjectRow &object, int zoom)
{
    // Each edge is scaled by itself and the size is the difference: an object at x 10 with width 5
    // and its neighbour at x 15 both use scaled(15).
    const int left = scaled(object.x, zoom), top = scaled(object.y, zoom);
    return QRect(left, top, scaled(object.x + object.w, zoom) - left, scaled(object.y + object.h, zoom) - top);
}

bool textFits(const QLabel &control, const QFont &font)
{
    // The height of 1 << 20 leaves the text practically free to grow downwards, so the result
    // tells the height it needs when wrapped. The width is checked too, because word wrap does not
    // break a single long word.
    const QRect inside = control.contentsRect();
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, inside.width(), 1 << 20),
                                                         int(control.alignment()) | Qt::TextWordWrap, control.text());
    return needed.width() <= inside.width() && needed.height() <= inside.height();
}

// A value longer than its place (a long name) is shown smaller, whole in
// its own place, rather than wrapped over the next object.
void fitText(QLabel &control)
{
    // Starting from the designed font each time lets a short value after a long one regain its
    // full size. From 12 pt it tries 11.5, 11 and so on; at 4 pt (or 6 px) it stops even if the
    // text still does not fit.
    QFont font = control.property(designedFontProperty).value<QFont>();
    const bool inPoints = font.pointSizeF() > 0;
    double size = inPoints ? font.pointSizeF() : font.pixelSize();
    const double smallest = inPoints ? 4 : 6;
    while (!textFits(control, font) && size > smallest) {
        size = std::max(smallest, size - (inPoints ? 0.5 : 1));
        if (inPoints)
            font.setPointSizeF(size);
        else
            font.setPixelSize(int(size));
    }
    control.setFont(font);
}

} // namespace

// Both references are kept, so the database and the event table must outlive the panel. It has no
// controls until Rebuild.
TCardLayoutPanel::TCardLayoutPanel(FBDatabase &database, const DataSet &events, int maketId, QWidget *parent)
    : QFrame(parent), m_database(database), m_events(events), m_maketId(maketId)
{
    setObjectName(QStringLiteral("PanelMaket"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    hide();
}

QString TCardLayoutPanel::EventFieldOf(const QString &stored, const DataSet &events)
{
    if (const Field *field = events.findField(stored))
        return field->fieldName();
    // NAME1 gives LName1, in whatever case it was stored; the mapped name is returned without
    // checking that the event table has it.
    for (const auto &[owner, event] : ownerFields)
        if (stored.compare(QLatin1String(owner), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(event);
    for (const char *name : sameNamedFields)
        if (stored.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && events.findField(QLatin1String(name)))
            return events.findField(QLatin1String(name))->fieldName();
    return QString();
}

void TCardLayoutPanel::Rebuild(int zoom)
{
    qDeleteAll(findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
    const bool everyLayout = m_maketId == 0;
    QList<int> layouts;
    // The id is bound twice: 0 makes the second test true for every row, another value picks its
    // own layout.
    ReadRows(m_database, QStringLiteral("SELECT ID FROM MAKETS WHERE ID = ? OR ? = 0 ORDER BY ID"),
             {m_maketId, m_maketId}, [&](FBStatement &row) { layouts << row.asInt(0); });
    for (int layout : layouts)
        addLayout(layout, zoom, everyLayout);
    // The new controls are hidden and unfilled, so a panel in use needs its person again. isHidden
    // stays false when only a parent is out of sight, so such a panel is refilled too.
    if (!isHidden())
        ShowPerson(m_shown);
}

void TCardLayoutPanel::addLayout(int maketId, int zoom, bool everyLayout)
{
    ReadRows(m_database, QStringLiteral("SELECT IMAGE, ALIGN FROM MAKETS WHERE ID = ? AND IMAGE IS NOT NULL"),
             {maketId}, [&](FBStatement &row) {
                 addBackground(maketId, row.asBlob(0), (row.asInt(1) & 1) != 0, everyLayout);
             });
    TFDataSet objects;
    objects.setDatabase(&m_database);
    objects.setSelectSQL(QStringLiteral("SELECT * FROM MOBJECTS WHERE PMAKET = :MAKET ORDER BY ID"));
    objects.paramByName(QStringLiteral("MAKET")).setValue(maketId);
    objects.open();
    for (objects.first(); !objects.eof(); objects.next()) {
        const TMaketObjectRow object = TMaketObjectRow::read(objects);
        const auto kind = TMaketKind(object.kind);
        if (kind != TMaketKind::Text && kind != TMaketKind::CardField && kind != TMaketKind::Picture
            && kind != TMaketKind::Photo)
            continue;
        QLabel *control = addControl(maketId, everyLayout);
        control->setGeometry(scaledPlace(object, zoom));
        if (kind == TMaketKind::Text || kind == TMaketKind::CardField) {
            control->setWordWrap(true);
            control->setAlignment(TMaketTextAlign::fromStored(object.align).alignment());
            if (object.look)
                DataRecToControl(*object.look, *control, zoom);
            if (kind == TMaketKind::CardField) {
                // The label's text is still the stored field name here, so it is resolved before
                // clear; the font is saved after the look has set it.
                control->setProperty(fieldProperty, EventFieldOf(control->text(), m_events));
                control->setProperty(designedFontProperty, control->font());
                control->clear();
            }
            continue;
        }
        const TMaketPictureAlign align = TMaketPictureAlign::fromStored(object.align, kind);
        control->setScaledContents(align.stretch);
        if (kind == TMaketKind::Photo) {
            control->setProperty(photoProperty, true);
            control->setAutoFillBackground(true);
            continue;
        }
        control->setPixmap(QPixmap::fromImage(QImage::fromData(objects.fieldValue(QStringLiteral("IMAGE")).toByteArray())));
    }
}

void TCardLayoutPanel::addBackground(int maketId, const QByteArray &image, bool stretch, bool everyLayout)
{
    QLabel *background = addControl(maketId, everyLayout);
    background->setObjectName(QStringLiteral("ImageMaket%1").arg(maketId));
    background->setScaledContents(stretch);
    background->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    background->setPixmap(QPixmap::fromImage(QImage::fromData(image)));
    background->setGeometry(rect());
    // This puts it beneath the labels of layouts added earlier too, when the panel holds several.
    background->lower();
}

QLabel *TCardLayoutPanel::addControl(int maketId, bool everyLayout)
{
    auto *control = new QLabel(this);
    // A panel of one layout tags its labels 0, so they show whatever layout the person has;
    // otherwise a label of layout 5 shows only when pMaket is 5.
    control->setProperty(maketProperty, everyLayout ? maketId : 0);
    // Clicks go to the panel, which stands for the plan object.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    control->hide();
    return control;
}

void TCardLayoutPanel::ShowPerson(const TPersonRow &row)
{
    QHash<QString, QString> texts;
    for (QLabel *control : findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const int maket = control->property(maketProperty).toInt();
        bool visible = maket == 0 || maket == row.pMaket;
        if (visible && control->property(photoProperty).toBool()) {
            visible = !row.photo.isNull();
            control->setPixmap(QPixmap::fromImage(row.photo));
        } else if (visible && control->property(fieldProperty).isValid()) {
            // A stored name that EventFieldOf could not resolve leaves this empty, and the label
            // shows blank.
            const QString field = control->property(fieldProperty).toString();
            const QString text = field.isEmpty() || !row.text ? QString() : row.text(field);
            texts.insert(field, text);
            control->setText(ApplyCharCase(text, LabelCharCase(*control)));
            fitText(*control);
        }
        control->setVisible(visible);
    }
    QPalette palette = this->palette();
    // Without a colour of its own the row gets white, or the previous person's colour would stay.
    palette.setColor(QPalette::Window, IsOwnRowColour(row.colour, palette) ? row.colour : QColor(Qt::white));
    setPalette(palette);
    m_shown = row;
    // The texts just gathered replace the caller's function, so a later Rebuild shows the same
    // values whatever the event table holds by then. Rebuild passes m_shown itself as the row, so
    // this must follow the loop that calls row.text.
    m_shown.text = [texts](const QString &field) { return texts.value(field); };
    show();
    raise();
    update();
}
