/*
 * Edits a report template on a scene of bands, objects and dialog controls, beside a panel of
 * properties. What is edited lives in m_report, while m_page, m_dialog, m_band and m_object tell
 * what is shown and chosen. An edit calls remember, changes m_report and has rebuildScene draw the
 * items anew; showProperties refills the panel when the choice or an item's place has changed.
 * m_updating is set while code fills the panel or the scene, so that their signals are not taken
 * for edits. remember must come before the change, since it keeps the state that undo returns to.
 */
#include "ReportDesigner.h"

#include "ReportWindowFit.h"

#include "ReportDialog.h"
#include "ReportError.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <tuple>

namespace {

// The scale of a report page's scene: an object 40 mm wide takes 160 units. Dialog pages are laid
// out in pixels and do not use it.
constexpr double pixelsPerMm = 4;
constexpr double captionHeight = 5; // mm: the strip naming a band
// The step a dragged object lands on, and also the step of the length boxes' arrows.
constexpr double snap = 0.5;         // mm
// Steps of undo kept: older ones are forgotten.
constexpr int undoDepth = 200;

// In the order of BandType and ObjectKind.
const char *const bandCaptions[] = {"Заголовок отчёта", "Верхний колонтитул", "Заголовок группы", "Данные",
                                    "Подчинённые данные", "Подвал группы", "Итог отчёта", "Нижний колонтитул"};
// Indexed by int(kind), as bandCaptions and controlCaptions are by their enumerations: a value
// added to one of these needs its caption at the same place.
const char *const objectCaptions[] = {"Текст",   "Рисунок", "Линия",    "Штрихкод", "Перекрёстная таблица",
                                      "Формат. текст", "Флажок", "Градиент", "Диаграмма"};
// The kinds placed by hand: a cross-tab is made by the program (the grid report).
const ObjectKind paletteKinds[] = {ObjectKind::Text,     ObjectKind::Picture,  ObjectKind::Line,
                                   ObjectKind::Barcode,  ObjectKind::RichText, ObjectKind::CheckBox,
                                   ObjectKind::Gradient, ObjectKind::Chart};
// In the order of DialogControlKind.
const char *const controlCaptions[] = {"Надпись", "Поле ввода", "Поле даты", "Список", "Флажок", "Кнопка"};
const DialogControlKind controlKinds[] = {DialogControlKind::Label,    DialogControlKind::Edit,
                                          DialogControlKind::DateEdit, DialogControlKind::ComboBox,
                                          DialogControlKind::CheckBox, DialogControlKind::Button};
// Pixels around and between the controls placed from the palette.
constexpr int controlGap = 10;
constexpr int titleHeight = 24; // the strip above a dialog page with its caption
const char *const chartTypeCaptions[] = {"Столбцы", "Линии", "Круговая"};
const char *const alignCaptions[] = {"Слева", "По центру", "Справа"};
// Parallel to alignCaptions: the index chosen in m_align picks from both.
const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

double snapped(double mm)
{
    // Counts in whole steps: 12.3 / 0.5 is 24.6, which rounds to 25 and gives 12.5.
    return std::round(mm / snap) * snap;
}

// These kinds are drawn by the report's own painter, a chart of its own
// kind over three made-up values, a check box checked and a stored picture
// as it is, so that the designer shows them as they print. A picture that
// a field fills has nothing to show until the report is built.
bool paintedAsPrinted(const ReportObject &object)
{
    switch (object.kind) {
    case ObjectKind::RichText:
    case ObjectKind::CheckBox:
    case ObjectKind::Gradient:
    case ObjectKind::Chart: return true;
    case ObjectKind::Picture: return object.dataField.isEmpty() && !object.imageData.isEmpty();
    default: return false;
    }
}

// Builds a rendered item straight from the template, without any data, so that PaintReportItem can
// draw the object in the designer.
RenderedItem designSample(const ReportObject &object)
{
    RenderedItem item;
    item.look = object;
    item.rect = QRectF(0, 0, object.width, object.height);
    item.text = object.text;
    item.checked = true;
    if (object.kind == ObjectKind::Picture)
        item.image = QImage::fromData(object.imageData);
    if (object.kind == ObjectKind::Chart) {
        auto chart = std::make_shared<RenderedChart>();
        chart->definition = object.chart;
        chart->categories = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        // One series at least, so that a chart without any still shows something. Later series are
        // shifted: the second is 4, 4, 4 beside the first one's 3, 5, 4.
        for (int s = 0; s < std::max<qsizetype>(1, object.chart.series.size()); ++s)
            chart->values.append({3.0 + s, 5.0 - s, 4.0});
        item.chart = chart;
    }
    return item;
}

// Series of a chart as the property panel edits them: a line "name=value" each.
QString seriesLines(const QList<ReportChartSeries> &series)
{
    QStringList lines;
    for (const ReportChartSeries &one : series)
        lines << one.name + QLatin1Char('=') + one.value;
    return lines.join(QLatin1Char('\n'));
}

// Reads back what seriesLines wrote. The first '=' divides a line, so an expression may hold more
// of them: "A=B=1" is named A and has the value B=1. A line without one, such as S.CNT, serves as
// both name and value, and empty lines are dropped.
QList<ReportChartSeries> seriesOf(const QString &lines)
{
    QList<ReportChartSeries> series;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            series.append({line.trimmed(), line.trimmed()});
        else
            series.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return series;
}

// Something placed on a page: dragged with the mouse, which tells where it
// was let go (its position in the scene).
class PlacedItem : public QGraphicsRectItem
{
public:
    // The size is in scene units. The rectangle starts at 0, 0 within the item and the place is
    // set with setPos, so that pos() on release is the new top left corner.
    PlacedItem(QSizeF size, std::function<void(QPointF)> moved)
        : QGraphicsRectItem(0, 0, size.width(), size.height()), m_moved(std::move(moved))
    {
        setFlags(ItemIsMovable | ItemIsSelectable);
    }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        // Telling the move selects the item, which builds the scene anew and
        // deletes this item with its function: the call runs on a copy and
        // nothing of the item is touched after it.
        const std::function<void(QPointF)> moved = m_moved;
        moved(pos());
    }

private:
    std::function<void(QPointF)> m_moved;
};

// An object of a band, drawn with its text.
class ObjectItem : public PlacedItem
{
public:
    // A line may be 0 mm high; half a millimetre at least leaves an area the mouse can catch.
    ObjectItem(const ReportObject &object, std::function<void(QPointF)> moved)
        : PlacedItem(QSizeF(object.width, std::max(object.height, 0.5)) * pixelsPerMm, std::move(moved)), m_object(object)
    {
        setPen(QPen(object.kind == ObjectKind::Line ? Qt::black : Qt::gray, 0, Qt::DashLine));
        setBrush(object.fill.isValid() ? QBrush(object.fill) : QBrush(Qt::NoBrush));
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // The base class draws the fill, the dashed outline and the mark of selection first, so
        // the content goes over them.
        QGraphicsRectItem::paint(painter, option, widget);
        const QRectF box = rect().adjusted(2, 1, -2, -1);
        if (paintedAsPrinted(m_object)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            PaintReportItem(*painter, designSample(m_object), rect(), pixelsPerMm);
            painter->restore();
            return;
        }
        switch (m_object.kind) {
        case ObjectKind::Text: {
            QFont font = m_object.font();
            // A point is 0.3528 mm: size 10 is about 3.5 mm, which at 4 pixels each makes 14
            // pixels. The floor of 4 keeps small fonts visible and the size valid, as Qt takes
            // pixel sizes above 0.
            font.setPixelSize(std::max(4, int(m_object.fontSize * 0.3528 * pixelsPerMm)));
            painter->setFont(font);
            painter->setPen(m_object.color);
            painter->drawText(box, int(m_object.align) | (m_object.wordWrap ? Qt::TextWordWrap : 0), m_object.text);
            break;
        }
        case ObjectKind::Line: painter->drawLine(rect().topLeft(), rect().bottomRight()); break;
        // Barcodes, cross-tabs and pictures not stored in the template are shown by their kind's
        // name, with the dataset, field or text that feeds them below it.
        default:
            painter->setPen(Qt::darkGray);
            painter->drawText(box, Qt::AlignCenter,
                              QString::fromUtf8(objectCaptions[int(m_object.kind)]) + QLatin1Char('\n') +
                                  (m_object.kind == ObjectKind::CrossTab ? m_object.cross.dataSet
                                   : m_object.dataField.isEmpty()        ? m_object.text
                                                                         : m_object.dataField));
        }
        paintFrame(painter);
    }

private:
    // The sides the object prints, over its fill and text: lines only, as
    // the fill is already under the text.
    void paintFrame(QPainter *painter) const
    {
        if (!m_object.frame)
            return;
        // A thin frame is drawn at least one pixel wide, so that it stays visible at this scale.
        painter->setPen(QPen(m_object.frameColor, std::max(1.0, m_object.frameWidth * pixelsPerMm)));
        painter->setBrush(Qt::NoBrush);
        const QRectF r = rect();
        for (const auto &[side, from, to] : {std::tuple{FrameLeft, r.topLeft(), r.bottomLeft()},
                                             std::tuple{FrameTop, r.topLeft(), r.topRight()},
                                             std::tuple{FrameRight, r.topRight(), r.bottomRight()},
                                             std::tuple{FrameBottom, r.bottomLeft(), r.bottomRight()}})
            if (m_object.frame & side)
                painter->drawLine(from, to);
    }

    ReportObject m_object;
};

// A control of a dialog page, drawn as the page shows it when asked.
class ControlItem : public PlacedItem
{
public:
    // Takes its picture from a real widget: the widget is made without a parent, sized in pixels,
    // grabbed into a pixmap and deleted at the end of the constructor. The picture does not follow
    // later changes of the control; rebuildDialogScene makes new items for that.
    ControlItem(const ReportDialogControl &control, std::function<void(QPointF)> moved)
        : PlacedItem(QSizeF(control.width, control.height), std::move(moved))
    {
        setPen(QPen(Qt::gray, 0, Qt::DotLine));
        const std::unique_ptr<QWidget> widget(MakeDialogControl(control, DialogControlDefault(control), nullptr));
        widget->resize(control.width, control.height);
        m_look = widget->grab();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // The picture goes first and the outline with the selection mark over it, as the picture
        // would cover them.
        painter->drawPixmap(rect().topLeft(), m_look);
        QGraphicsRectItem::paint(painter, option, widget);
    }

private:
    QPixmap m_look;
};

// A control placed from the palette: with what it says, a name of its kind
// that no control of the template has yet (an input control's name is its
// value's), and a size that suits it.
// Whether a control other than `self` has the name (in any case: a
// dataset's parameter finds its control so).
bool nameTaken(const ReportTemplate &report, const QString &name, const ReportDialogControl *self = nullptr)
{
    for (const ReportDialogPage &page : report.dialogs)
        for (const ReportDialogControl &other : page.controls)
            if (&other != self && other.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// Numbers are tried from 1 against the controls of the whole template, so with 1 and 3 taken a new
// control gets 2. Labels and buttons stay nameless. The place is left to addControl, and the
// template itself is not changed.
ReportDialogControl newControl(DialogControlKind kind, const ReportTemplate &report)
{
    ReportDialogControl control;
    control.kind = kind;
    if (kind != DialogControlKind::Label && kind != DialogControlKind::Button) {
        int number = 1;
        while (nameTaken(report, DialogControlKindName(kind) + QString::number(number)))
            ++number;
        control.name = DialogControlKindName(kind) + QString::number(number);
    }
    switch (kind) {
    case DialogControlKind::Label: control.text = QStringLiteral("Надпись"); control.width = 80; break;
    case DialogControlKind::Edit: control.width = 150; break;
    case DialogControlKind::DateEdit: control.width = 120; break;
    case DialogControlKind::ComboBox: control.width = 150; break;
    case DialogControlKind::CheckBox: control.text = QStringLiteral("Флажок"); control.width = 150; break;
    case DialogControlKind::Button: control.text = QStringLiteral("ОК"); control.width = 80; control.height = 26; break;
    }
    return control;
}

// A name that scripts (Dialog.NAME) and SQL (:NAME) can both use.
bool isControlName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// The box for millimetres. showPaletteOfPage turns the four boxes of place and size into pixel
// boxes while a dialog page is shown; the range from 0 stays, so a negative place cannot be typed.
QDoubleSpinBox *lengthBox(QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(0, 2000);
    box->setDecimals(1);
    box->setSingleStep(snap);
    box->setSuffix(QStringLiteral(" мм"));
    return box;
}

} // namespace

// Builds the window in one go: toolbars, scene, property panel and report panel, then fills them
// from m_report. Ranges and choices of the property fields are set before their signals are
// connected, so that the setting up is not taken for an edit. The designer works on its own copy
// of the template, and the caller's is left as it was.
ReportDesigner::ReportDesigner(const ReportTemplate &report, const QString &fileName, QWidget *parent)
    : QDialog(parent), m_report(report), m_fileName(fileName)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Дизайнер отчёта: %1").arg(fileName));
    // page() indexes the list without a check, so there has to be a page from here on; removePage
    // keeps to that.
    if (m_report.pages.isEmpty())
        m_report.pages.append(ReportPage());

    auto *tools = new QToolBar(this);
    tools->addAction(QStringLiteral("Сохранить"), this, &ReportDesigner::saveAsked);
    tools->addAction(QStringLiteral("Сохранить как..."), this, &ReportDesigner::saveAs);
    tools->addSeparator();
    QAction *undoAction = tools->addAction(QStringLiteral("Отменить"), this, &ReportDesigner::undo);
    undoAction->setObjectName(QStringLiteral("Undo"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction *redoAction = tools->addAction(QStringLiteral("Вернуть"), this, &ReportDesigner::redo);
    redoAction->setObjectName(QStringLiteral("Redo"));
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // The platform's own redo keys may lack Ctrl+Y, so it is added unless it is already there.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    redoAction->setShortcuts(redoKeys);
    tools->addSeparator();
    QAction *previewAction = tools->addAction(QStringLiteral("Просмотр"), this, &ReportDesigner::preview);
    previewAction->setObjectName(QStringLiteral("Preview"));
    previewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    previewAction->setToolTip(QStringLiteral("Предварительный просмотр отчёта, как он будет напечатан (Ctrl+P)"));
    tools->addSeparator();
    // Its handler hangs on activated, which comes from the user's choice alone: the clear and
    // setCurrentIndex of refreshPageChoice do not lead back into showPage.
    m_pageChoice = new QComboBox(tools);
    m_pageChoice->setObjectName(QStringLiteral("PageChoice"));
    tools->addWidget(m_pageChoice);
    // The report's pages first, then the dialog pages.
    connect(m_pageChoice, &QComboBox::activated, this, [this](int index) {
        // With two report pages, indexes 0 and 1 are pages and index 2 is the first dialog page.
        const int pages = int(m_report.pages.size());
        if (index < pages)
            showPage(index);
        else
            showDialogPage(index - pages);
    });
    tools->addAction(QStringLiteral("Добавить страницу"), this, &ReportDesigner::addPage);
    tools->addAction(QStringLiteral("Добавить диалог"), this, &ReportDesigner::addDialogPage)
        ->setObjectName(QStringLiteral("AddDialogPage"));
    tools->addAction(QStringLiteral("Удалить страницу"), this, &ReportDesigner::removePage);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
    // Bands and objects of the page on a bar of their own.
    auto *edits = new QToolBar(this);
    edits->setObjectName(QStringLiteral("Palette"));
    m_bandType = new QComboBox(edits);
    for (const char *caption : bandCaptions)
        m_bandType->addItem(QString::fromUtf8(caption));
    // A report page's palette, or a dialog page's: the one of the page shown.
    m_reportPalette << edits->addWidget(m_bandType);
    // The combo's index is cast to BandType, which works because bandCaptions follows that order.
    m_reportPalette << edits->addAction(QStringLiteral("Добавить полосу"), this,
                                        [this] { addBand(BandType(m_bandType->currentIndex())); });
    m_reportPalette << edits->addSeparator();
    for (const ObjectKind kind : paletteKinds) {
        m_reportPalette << edits->addAction(QString::fromUtf8(objectCaptions[int(kind)]), this, [this, kind] { addObject(kind); });
        m_reportPalette.last()->setObjectName(QStringLiteral("Add") + ObjectKindName(kind));
    }
    for (const DialogControlKind kind : controlKinds) {
        m_dialogPalette << edits->addAction(QString::fromUtf8(controlCaptions[int(kind)]), this, [this, kind] { addControl(kind); });
        m_dialogPalette.last()->setObjectName(QStringLiteral("AddDialog") + DialogControlKindName(kind));
    }
    edits->addSeparator();
    edits->addAction(QStringLiteral("Удалить"), this, &ReportDesigner::removeSelected);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setBackgroundBrush(Qt::lightGray);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // Refilling the scene changes the selection too; m_updating tells that from a click.
        if (m_updating)
            return;
        const QList<QGraphicsItem *> chosen = m_scene->selectedItems();
        if (!chosen.isEmpty()) {
            // The items carry their band under key 0 and their object or control under key 1, with
            // -1 for none. The scene is left as it is here: the click that chose the item is still
            // being handled and its release is to follow, so only the panel is refilled.
            m_band = chosen.first()->data(0).toInt();
            m_object = chosen.first()->data(1).toInt();
            showProperties();
        }
    });

    // Properties of the selection.
    auto *properties = new QWidget(this);
    // Kept as a member, as showPaletteOfPage hides and shows whole rows by their field.
    auto *form = m_propertyForm = new QFormLayout(properties);
    m_bandHeight = lengthBox(properties);
    m_bandDataSet = new QLineEdit(properties);
    m_bandCondition = new QLineEdit(properties);
    m_masterField = new QLineEdit(properties);
    m_detailField = new QLineEdit(properties);
    m_masterField->setToolTip(QStringLiteral("Подчинённые данные: поле главного набора, по которому выбираются строки"));
    m_detailField->setToolTip(QStringLiteral("Подчинённые данные: поле своего набора, равное полю главного"));
    m_bandStretch = new QCheckBox(QStringLiteral("растягивается по тексту"), properties);
    form->addRow(QStringLiteral("Высота полосы"), m_bandHeight);
    form->addRow(QStringLiteral("Набор данных"), m_bandDataSet);
    form->addRow(QStringLiteral("Условие группы"), m_bandCondition);
    form->addRow(QStringLiteral("Поле главного набора"), m_masterField);
    form->addRow(QStringLiteral("Поле подчинённого набора"), m_detailField);
    form->addRow(QString(), m_bandStretch);
    m_left = lengthBox(properties);
    m_top = lengthBox(properties);
    m_width = lengthBox(properties);
    m_height = lengthBox(properties);
    m_left->setObjectName(QStringLiteral("ObjectLeft"));
    m_top->setObjectName(QStringLiteral("ObjectTop"));
    m_width->setObjectName(QStringLiteral("ObjectWidth"));
    m_height->setObjectName(QStringLiteral("ObjectHeight"));
    form->addRow(QStringLiteral("Слева"), m_left);
    form->addRow(QStringLiteral("Сверху"), m_top);
    form->addRow(QStringLiteral("Ширина"), m_width);
    form->addRow(QStringLiteral("Высота"), m_height);
    m_objectName = new QLineEdit(properties);
    m_objectName->setObjectName(QStringLiteral("ObjectName"));
    m_objectName->setToolTip(QStringLiteral("Поле диалога: его значение в отчёте — Dialog.ИМЯ, в SQL — параметр :ИМЯ"));
    form->addRow(QStringLiteral("Имя"), m_objectName);
    m_text = new QPlainTextEdit(properties);
    m_text->setObjectName(QStringLiteral("ObjectText"));
    form->addRow(QStringLiteral("Текст"), m_text);
    // Dialog controls: a combo box's choices, a check box's check, a button's kind.
    m_items = new QPlainTextEdit(properties);
    m_items->setObjectName(QStringLiteral("DialogItems"));
    m_items->setToolTip(QStringLiteral("Варианты списка, по одному в строке"));
    m_items->setMaximumHeight(60);
    m_checked = new QCheckBox(QStringLiteral("отмечен"), properties);
    m_checked->setObjectName(QStringLiteral("DialogChecked"));
    m_cancel = new QCheckBox(QStringLiteral("кнопка «Отмена»"), properties);
    m_cancel->setObjectName(QStringLiteral("DialogCancel"));
    form->addRow(QStringLiteral("Варианты"), m_items);
    form->addRow(QString(), m_checked);
    form->addRow(QString(), m_cancel);
    // Line edits report once the edit is finished, the multi-line fields at each change of text.
    // remember joins such a run of changes into one step of undo.
    connect(m_objectName, &QLineEdit::editingFinished, this, &ReportDesigner::applyProperties);
    connect(m_items, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyProperties);
    for (QCheckBox *box : {m_checked, m_cancel})
        connect(box, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    m_font = new QFontComboBox(properties);
    m_fontSize = new QDoubleSpinBox(properties);
    m_fontSize->setRange(4, 96);
    m_bold = new QCheckBox(QStringLiteral("жирный"), properties);
    m_italic = new QCheckBox(QStringLiteral("курсив"), properties);
    m_align = new QComboBox(properties);
    for (const char *caption : alignCaptions)
        m_align->addItem(QString::fromUtf8(caption));
    m_wrap = new QCheckBox(QStringLiteral("переносить слова"), properties);
    m_frame = new QCheckBox(QStringLiteral("рамка"), properties);
    m_dataField = new QLineEdit(properties);
    m_symbology = new QSpinBox(properties);
    m_symbology->setRange(1, 150);
    m_symbology->setToolTip(QStringLiteral("Вид штрихкода libzint: 8 Code 39, 20 Code 128, 58 QR"));
    form->addRow(QStringLiteral("Шрифт"), m_font);
    form->addRow(QStringLiteral("Размер"), m_fontSize);
    form->addRow(QString(), m_bold);
    form->addRow(QString(), m_italic);
    form->addRow(QStringLiteral("Выравнивание"), m_align);
    form->addRow(QString(), m_wrap);
    form->addRow(QString(), m_frame);
    m_dataField->setObjectName(QStringLiteral("ObjectDataField"));
    m_dataField->setToolTip(QStringLiteral("Рисунок: поле с изображением; флажок: поле или выражение, отмечающее его; "
                                           "форматированный текст: поле с его HTML"));
    form->addRow(QStringLiteral("Поле данных"), m_dataField);
    form->addRow(QStringLiteral("Вид штрихкода"), m_symbology);
    // Gradient and chart.
    m_fill = new QLineEdit(properties);
    m_fill->setObjectName(QStringLiteral("ObjectFill"));
    m_fill->setToolTip(QStringLiteral("Цвет в виде #rrggbb; пусто: без заливки"));
    m_endColor = new QLineEdit(properties);
    m_endColor->setObjectName(QStringLiteral("GradientEndColor"));
    m_gradientDirection = new QComboBox(properties);
    m_gradientDirection->setObjectName(QStringLiteral("GradientDirection"));
    m_gradientDirection->addItems({QStringLiteral("Слева направо"), QStringLiteral("Сверху вниз")});
    form->addRow(QStringLiteral("Заливка (начало градиента)"), m_fill);
    form->addRow(QStringLiteral("Конец градиента"), m_endColor);
    form->addRow(QStringLiteral("Направление градиента"), m_gradientDirection);
    m_chartType = new QComboBox(properties);
    m_chartType->setObjectName(QStringLiteral("ChartType"));
    for (const char *caption : chartTypeCaptions)
        m_chartType->addItem(QString::fromUtf8(caption));
    m_chartDataSet = new QLineEdit(properties);
    m_chartDataSet->setObjectName(QStringLiteral("ChartDataSet"));
    m_chartBand = new QLineEdit(properties);
    m_chartBand->setObjectName(QStringLiteral("ChartBand"));
    m_chartBand->setToolTip(QStringLiteral("Без набора данных: имя полосы, значения которой собирает диаграмма"));
    m_chartCategory = new QLineEdit(properties);
    m_chartCategory->setObjectName(QStringLiteral("ChartCategory"));
    m_chartSeries = new QPlainTextEdit(properties);
    m_chartSeries->setObjectName(QStringLiteral("ChartSeries"));
    m_chartSeries->setToolTip(QStringLiteral("По строке на ряд: Название=выражение, например Проходы=S.CNT"));
    m_chartSeries->setMaximumHeight(60);
    m_chartTitle = new QLineEdit(properties);
    m_chartTitle->setObjectName(QStringLiteral("ChartTitle"));
    m_chartXTitle = new QLineEdit(properties);
    m_chartYTitle = new QLineEdit(properties);
    m_chartLegend = new QCheckBox(QStringLiteral("легенда"), properties);
    form->addRow(QStringLiteral("Вид диаграммы"), m_chartType);
    form->addRow(QStringLiteral("Набор диаграммы"), m_chartDataSet);
    form->addRow(QStringLiteral("Полоса диаграммы"), m_chartBand);
    form->addRow(QStringLiteral("Подписи (категории)"), m_chartCategory);
    form->addRow(QStringLiteral("Ряды"), m_chartSeries);
    form->addRow(QStringLiteral("Заголовок"), m_chartTitle);
    form->addRow(QStringLiteral("Подпись оси X"), m_chartXTitle);
    form->addRow(QStringLiteral("Подпись оси Y"), m_chartYTitle);
    form->addRow(QString(), m_chartLegend);
    for (QLineEdit *edit : {m_fill, m_endColor, m_chartDataSet, m_chartBand, m_chartCategory, m_chartTitle, m_chartXTitle,
                            m_chartYTitle})
        connect(edit, &QLineEdit::editingFinished, this, &ReportDesigner::applyProperties);
    for (QComboBox *box : {m_gradientDirection, m_chartType})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    connect(m_chartLegend, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    connect(m_chartSeries, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyProperties);
    // These signals also come when showProperties sets the values, which is why applyProperties
    // looks at m_updating first.
    for (QDoubleSpinBox *box : {m_bandHeight, m_left, m_top, m_width, m_height, m_fontSize})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    for (QLineEdit *edit : {m_bandDataSet, m_bandCondition, m_masterField, m_detailField, m_dataField})
        connect(edit, &QLineEdit::editingFinished, this, &ReportDesigner::applyProperties);
    for (QCheckBox *box : {m_bandStretch, m_bold, m_italic, m_wrap, m_frame})
        connect(box, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    connect(m_text, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyProperties);
    connect(m_font, &QFontComboBox::currentFontChanged, this, &ReportDesigner::applyProperties);
    connect(m_align, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    connect(m_symbology, &QSpinBox::valueChanged, this, &ReportDesigner::applyProperties);

    // The report's name, description and datasets.
    auto *reportPage = new QWidget(this);
    auto *reportForm = new QFormLayout(reportPage);
    m_name = new QLineEdit(reportPage);
    m_description = new QPlainTextEdit(reportPage);
    m_dataSets = new QTableWidget(0, 2, reportPage);
    m_dataSets->setHorizontalHeaderLabels({QStringLiteral("Набор данных"), QStringLiteral("Запрос SQL")});
    m_dataSets->horizontalHeader()->setStretchLastSection(true);
    auto *addDataSet = new QToolBar(reportPage);
    // writeReportPage reads the table into m_report when saving, and undo does not cover its rows.
    addDataSet->addAction(QStringLiteral("Добавить набор данных"), this, [this] { m_dataSets->insertRow(m_dataSets->rowCount()); });
    addDataSet->addAction(QStringLiteral("Удалить набор данных"), this, [this] { m_dataSets->removeRow(m_dataSets->currentRow()); });
    reportForm->addRow(QStringLiteral("Название"), m_name);
    reportForm->addRow(QStringLiteral("Описание"), m_description);
    m_paperWidth = lengthBox(reportPage);
    m_paperWidth->setObjectName(QStringLiteral("PaperWidth"));
    m_paperHeight = lengthBox(reportPage);
    reportForm->addRow(QStringLiteral("Ширина бумаги"), m_paperWidth);
    reportForm->addRow(QStringLiteral("Высота бумаги"), m_paperHeight);
    const char *const marginCaptions[] = {"Поле слева", "Поле сверху", "Поле справа", "Поле снизу"};
    for (int side = 0; side < 4; ++side) {
        m_margins[side] = lengthBox(reportPage);
        reportForm->addRow(QString::fromUtf8(marginCaptions[side]), m_margins[side]);
    }
    for (QDoubleSpinBox *box : {m_paperWidth, m_paperHeight, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            if (m_updating)
                return;
            // One name for the paper boxes joins a run of changes into one step, until another
            // edit or a change of page comes between.
            remember(QStringLiteral("paper"));
            writePaper();
            rebuildScene();
        });
    reportForm->addRow(addDataSet);
    reportForm->addRow(m_dataSets);

    m_tabs = new QTabWidget(this);
    // The panels scroll: their rows would otherwise make the window taller
    // than a small screen, out of reach below its edge.
    const auto scrolled = [this](QWidget *panel) {
        auto *area = new QScrollArea(this);
        area->setWidget(panel);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        return area;
    };
    m_tabs->addTab(scrolled(properties), QStringLiteral("Свойства"));
    m_tabs->addTab(scrolled(reportPage), QStringLiteral("Отчёт"));
    auto *split = new QSplitter(this);
    split->addWidget(m_view);
    split->addWidget(m_tabs);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(edits);
    layout->addWidget(split, 1);
    FitReportWindowIntoScreen(*this, QSize(1200, 900));

    // readReportPage fills the report's panel, and the calls after it bring the page list,
    // palette, scene and properties in line with the page shown. showPaletteOfPage goes before
    // showProperties, as it sets the units of the boxes that are then filled.
    readReportPage();
    refreshPageChoice();
    showPaletteOfPage();
    rebuildScene();
    showProperties();
}

ReportDesigner::~ReportDesigner()
{
    // The widgets are taken down after this designer's members: the scene
    // drops its selection as it is cleared, and a shown window's focused
    // property box finishes its edit as the window goes. Neither may reach
    // what is gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// The report page shown, or the one last shown while a dialog page is up. The reference has to be
// taken anew after remember: the undo step then shares the list's data, and the next access
// through page() moves m_report to a copy of its own.
ReportPage &ReportDesigner::page()
{
    return m_report.pages[m_page];
}

// Null while a report page is shown, when m_dialog is -1. Other methods use this as the test of
// which kind of page is up.
ReportDialogPage *ReportDesigner::dialogPage()
{
    return m_dialog >= 0 && m_dialog < m_report.dialogs.size() ? &m_report.dialogs[m_dialog] : nullptr;
}

// m_object counts controls on a dialog page and the band's objects on a report page. The pointer
// lasts until the controls change or remember runs.
ReportDialogControl *ReportDesigner::selectedControl()
{
    ReportDialogPage *dialog = dialogPage();
    return dialog && m_object >= 0 && m_object < dialog->controls.size() ? &dialog->controls[m_object] : nullptr;
}

// What a step of undo holds: the pages, the dialog pages, and what was shown and chosen. The lists
// share their data until one side changes, so a step costs little. Name, description and datasets
// are not in it.
ReportDesigner::DesignState ReportDesigner::state() const
{
    return DesignState{m_report.pages, m_report.dialogs, m_page, m_dialog, m_band, m_object};
}

// Puts a kept state back without touching the two stacks, which undo and redo look after.
// m_lastEdit is cleared, or typing on in the same field after an undo would not be kept as a new
// step. The indexes are set before the page list, paper and palette are refreshed, since those
// read them; select then draws the result.
void ReportDesigner::restore(const DesignState &state)
{
    m_report.pages = state.pages;
    m_report.dialogs = state.dialogs;
    m_page = state.page;
    m_dialog = state.dialog;
    m_lastEdit.clear();
    refreshPageChoice();
    readPaper();
    showPaletteOfPage();
    select(state.band, state.object);
}

// To be called before a change, with the state still as it was. An edit name equal to the last one
// keeps nothing, so typing abc into a field stores one state, the one before the a; an empty name
// makes a step each time. A new step drops what redo held, as that no longer follows from the
// present state.
void ReportDesigner::remember(const QString &edit)
{
    if (!edit.isEmpty() && edit == m_lastEdit)
        return;
    m_lastEdit = edit;
    m_undo.append(state());
    // The 201st step pushes out the oldest.
    if (m_undo.size() > undoDepth)
        m_undo.removeFirst();
    m_redo.clear();
}

// Swaps the present state for the last one kept: after edits A and B, undo puts the state with
// both on m_redo and returns to the one with A alone. False when there is nothing to undo.
bool ReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return false;
    m_redo.append(state());
    restore(m_undo.takeLast());
    return true;
}

bool ReportDesigner::redo()
{
    if (m_redo.isEmpty())
        return false;
    // Appended directly, as remember would clear the steps still left in m_redo.
    m_undo.append(state());
    restore(m_redo.takeLast());
    return true;
}

void ReportDesigner::refreshPageChoice()
{
    m_pageChoice->clear();
    for (int p = 0; p < m_report.pages.size(); ++p)
        m_pageChoice->addItem(QStringLiteral("Страница %1: %2").arg(p + 1).arg(m_report.pages.at(p).name));
    for (int d = 0; d < m_report.dialogs.size(); ++d)
        m_pageChoice->addItem(QStringLiteral("Диалог %1: %2").arg(d + 1).arg(m_report.dialogs.at(d).name));
    // Dialog pages follow the report pages in the list: with two pages the second dialog, m_dialog
    // 1, is entry 3.
    m_pageChoice->setCurrentIndex(m_dialog >= 0 ? int(m_report.pages.size()) + m_dialog : m_page);
}

// Leaves a dialog page by setting m_dialog to -1 before showPaletteOfPage and select, which go by
// it. An index out of range is passed over, and nothing is chosen on the new page.
void ReportDesigner::showPage(int index)
{
    if (index < 0 || index >= m_report.pages.size())
        return;
    m_page = index;
    m_dialog = -1;
    m_lastEdit.clear();
    m_pageChoice->setCurrentIndex(index);
    readPaper();
    showPaletteOfPage();
    select(-1, -1);
}

// m_page stays as it is, so that removing the dialog page leads back to the report page shown
// before.
void ReportDesigner::showDialogPage(int dialog)
{
    if (dialog < 0 || dialog >= m_report.dialogs.size())
        return;
    m_dialog = dialog;
    m_lastEdit.clear();
    m_pageChoice->setCurrentIndex(int(m_report.pages.size()) + dialog);
    showPaletteOfPage();
    select(-1, -1);
}

// Fits the toolbar and the panel to the kind of page m_dialog tells of. The boxes of place and
// size serve both kinds, so they change their unit, decimals and step here and have to be filled
// again afterwards.
void ReportDesigner::showPaletteOfPage()
{
    const bool dialog = m_dialog >= 0;
    for (QAction *action : std::as_const(m_reportPalette))
        action->setVisible(!dialog);
    for (QAction *action : std::as_const(m_dialogPalette))
        action->setVisible(dialog);
    // The panel shows the fields of the page's kind.
    for (QWidget *field : std::initializer_list<QWidget *>{m_bandHeight, m_bandDataSet, m_bandCondition, m_masterField,
                                                           m_detailField, m_bandStretch, m_font, m_fontSize, m_bold,
                                                           m_italic, m_align, m_wrap, m_frame, m_dataField, m_symbology,
                                                           m_fill, m_endColor, m_gradientDirection, m_chartType,
                                                           m_chartDataSet, m_chartBand, m_chartCategory, m_chartSeries,
                                                           m_chartTitle, m_chartXTitle, m_chartYTitle, m_chartLegend})
        m_propertyForm->setRowVisible(field, !dialog);
    for (QWidget *field : std::initializer_list<QWidget *>{m_objectName, m_items, m_checked, m_cancel})
        m_propertyForm->setRowVisible(field, dialog);
    // A control's text is a line or two; a report object's may be long.
    m_text->setMaximumHeight(dialog ? 60 : QWIDGETSIZE_MAX);
    // The paper is a report page's; a dialog page's size is in the panel.
    for (QDoubleSpinBox *box : {m_paperWidth, m_paperHeight, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        box->setEnabled(!dialog);
    // setDecimals(0) rounds what the boxes still hold, 12.5 mm for one, and signals the change;
    // without the guard applyProperties would take that for an edit.
    m_updating = true;
    for (QDoubleSpinBox *box : {m_left, m_top, m_width, m_height}) {
        box->setDecimals(dialog ? 0 : 1);
        box->setSingleStep(dialog ? 1 : snap);
        box->setSuffix(dialog ? QStringLiteral(" пикс.") : QStringLiteral(" мм"));
    }
    m_updating = false;
}

void ReportDesigner::addDialogPage()
{
    remember();
    ReportDialogPage added;
    // Starts after the number of pages and goes up past names in use: with Dialog2 alone left, 2
    // is taken and the new page is Dialog3.
    int number = int(m_report.dialogs.size()) + 1;
    const auto taken = [this](const QString &name) {
        return std::any_of(m_report.dialogs.begin(), m_report.dialogs.end(),
                           [&name](const ReportDialogPage &page) { return page.name == name; });
    };
    while (taken(QStringLiteral("Dialog%1").arg(number)))
        ++number;
    added.name = QStringLiteral("Dialog%1").arg(number);
    added.caption = QStringLiteral("Параметры отчёта");
    m_report.dialogs.append(added);
    m_dialog = int(m_report.dialogs.size()) - 1;
    refreshPageChoice();
    showDialogPage(m_dialog);
}

// Placed under the controls already there, the page growing to hold it.
void ReportDesigner::addControl(DialogControlKind kind)
{
    if (!dialogPage())
        return;
    remember(); // before any pointer into the pages: keeping them detaches the pages
    ReportDialogPage *dialog = dialogPage();
    ReportDialogControl control = newControl(kind, m_report);
    control.left = controlGap;
    control.top = controlGap;
    // The lowest bottom edge counts: a control at 10 with a height of 22 puts the new one at 42.
    // The page then grows to keep the same gap around it, and does not shrink.
    for (const ReportDialogControl &other : std::as_const(dialog->controls))
        control.top = std::max(control.top, other.top + other.height + controlGap);
    dialog->height = std::max(dialog->height, control.top + control.height + controlGap);
    dialog->width = std::max(dialog->width, control.left + control.width + controlGap);
    dialog->controls.append(control);
    select(-1, int(dialog->controls.size()) - 1);
}

void ReportDesigner::addPage()
{
    remember();
    // The copy brings the paper's size and margins along, and its bands are emptied. While a
    // dialog page is shown, page() is the report page shown before it.
    ReportPage added = page(); // the same paper
    added.bands.clear();
    added.name = QStringLiteral("Page%1").arg(m_report.pages.size() + 1);
    m_report.pages.append(added);
    refreshPageChoice();
    showPage(int(m_report.pages.size()) - 1);
}

// Removes the page shown, be it a dialog or a report page. The dialog pages may all go, the report
// pages not.
void ReportDesigner::removePage()
{
    if (dialogPage()) {
        remember();
        m_report.dialogs.removeAt(m_dialog);
        // Reset before refreshPageChoice, which picks the list's entry by m_dialog.
        m_dialog = -1;
        refreshPageChoice();
        showPage(m_page);
        return;
    }
    if (m_report.pages.size() < 2)
        return; // a template has at least one page
    remember();
    m_report.pages.removeAt(m_page);
    // Removing the last of three pages, index 2, leads to index 1; removing an earlier one shows
    // the page that took its place.
    m_page = std::min(m_page, int(m_report.pages.size()) - 1);
    refreshPageChoice();
    showPage(m_page);
}

// Null on a dialog page as well, where no band is chosen; that makes selectedObject null there
// too.
ReportBand *ReportDesigner::selectedBand()
{
    return m_dialog < 0 && m_band >= 0 && m_band < page().bands.size() ? &page().bands[m_band] : nullptr;
}

ReportObject *ReportDesigner::selectedObject()
{
    ReportBand *band = selectedBand();
    return band && m_object >= 0 && m_object < band->objects.size() ? &band->objects[m_object] : nullptr;
}

// Draws the scene and the panel anew even when the choice stays the same, since callers use it
// after changing the page. The scene's items are deleted in the course of it, so a caller running
// from an item must not use that item afterwards. A change of choice ends the run of typing that
// remember joins.
void ReportDesigner::select(int band, int object)
{
    if (band != m_band || object != m_object)
        m_lastEdit.clear();
    m_band = band;
    m_object = object;
    rebuildScene();
    showProperties();
}

// The band goes to the end of the page and is chosen. Its height of 8 mm is what addObject then
// measures a new object against.
void ReportDesigner::addBand(BandType type)
{
    if (m_dialog >= 0)
        return;
    remember();
    ReportBand band;
    band.type = type;
    band.height = 8;
    page().bands.append(band);
    select(int(page().bands.size()) - 1, -1);
}

void ReportDesigner::addObject(ObjectKind kind)
{
    if (!selectedBand())
        return;
    remember(); // before any pointer into the pages: keeping them detaches the pages
    ReportBand *band = selectedBand();
    ReportObject object;
    object.kind = kind;
    // A line starts as wide as the print area and 0 high. Text takes up to 6 mm and other kinds up
    // to 20, but no more than the band has: a barcode in a band of 8 mm gets 8.
    object.width = kind == ObjectKind::Line ? page().printableWidth() : 40;
    object.height = kind == ObjectKind::Line ? 0 : std::min(band->height, kind == ObjectKind::Text ? 6.0 : 20.0);
    object.text = kind == ObjectKind::Text ? QStringLiteral("Текст") : kind == ObjectKind::Barcode ? QStringLiteral("123456") : QString();
    setNewKindDefaults(object, band->height);
    // setNewKindDefaults may have set a height above the band's, 60 mm for a chart, and the band
    // grows to hold it.
    if (kind != ObjectKind::Text && kind != ObjectKind::Line)
        band->height = std::max(band->height, object.height);
    band->objects.append(object);
    select(m_band, int(band->objects.size()) - 1);
}

// Overrides the sizes addObject has given, for the kinds that need others; the kinds not named
// here keep them. Rich text is held to the band's height and a chart to the width of the print
// area.
void ReportDesigner::setNewKindDefaults(ReportObject &object, double bandHeight)
{
    switch (object.kind) {
    case ObjectKind::RichText:
        object.text = QStringLiteral("<b>Текст</b>");
        object.height = std::min(bandHeight, 10.0);
        break;
    case ObjectKind::CheckBox: object.width = object.height = 5; break;
    case ObjectKind::Gradient:
        object.fill = Qt::white;
        object.endColor = QColor(0x30, 0x50, 0xa0);
        object.height = 10;
        break;
    case ObjectKind::Chart:
        object.width = std::min(120.0, page().printableWidth());
        object.height = 60;
        object.chart.title = QStringLiteral("Диаграмма");
        object.chart.series = {{QStringLiteral("Ряд 1"), QString()}};
        break;
    default: break;
    }
}

// Takes away the most specific thing chosen: a control, else an object, else the whole band with
// its objects. The old indexes would then point at a neighbour or past the end, so the choice is
// cleared.
void ReportDesigner::removeSelected()
{
    if (selectedControl()) {
        remember();
        dialogPage()->controls.removeAt(m_object);
        select(-1, -1);
        return;
    }
    if (!selectedBand())
        return;
    remember();
    // Fetched after remember, which shares the pages with the undo step; a pointer from before
    // would lead into the kept state.
    ReportBand *band = selectedBand();
    if (selectedObject())
        band->objects.removeAt(m_object);
    else
        page().bands.removeAt(m_band);
    select(-1, -1);
}

// Called when an item is let go, with pixels on a dialog page and millimetres from the band's top
// on a report page. Places left of or above the start become 0. remember gets no name, so each
// drag is a step of its own.
void ReportDesigner::moveSelected(double left, double top)
{
    if (const ReportDialogControl *control = selectedControl()) {
        const int x = std::max(0, int(std::lround(left))), y = std::max(0, int(std::lround(top)));
        if (x != control->left || y != control->top) {
            remember();
            // selectedControl() is asked again: after remember the old pointer leads to the data
            // shared with the undo step, and writing needs the template's own copy.
            selectedControl()->left = x;
            selectedControl()->top = y;
            rebuildScene();
            showProperties();
        }
        return;
    }
    const ReportObject *object = selectedObject();
    const double x = std::max(0.0, snapped(left)), y = std::max(0.0, snapped(top));
    if (object && (x != object->left || y != object->top)) { // a click without a move changes nothing
        remember();
        selectedObject()->left = x;
        selectedObject()->top = y;
        rebuildScene();
        showProperties();
    }
}

// Draws the page from m_report from scratch. Each band takes a strip of 5 mm with its name, the
// band itself at its height, and 4 pixels of space: a band of 8 mm moves y on by 20 + 32 + 4 = 56.
// The strip stands for the band in the selection, the objects for themselves.
void ReportDesigner::rebuildScene()
{
    if (m_dialog >= 0) {
        rebuildDialogScene();
        return;
    }
    // setSelected below raises the same signal as a click; without the guard the selection handler
    // would refill the panel while the scene is half built.
    m_updating = true;
    m_scene->clear();
    const double width = page().printableWidth() * pixelsPerMm;
    double y = 0;
    for (int b = 0; b < page().bands.size(); ++b) {
        const ReportBand &band = page().bands.at(b);
        QString caption = QString::fromUtf8(bandCaptions[int(band.type)]);
        if (!band.dataSet.isEmpty())
            caption += QStringLiteral(": ") + band.dataSet;
        if (!band.condition.isEmpty())
            caption += QStringLiteral(": ") + band.condition;
        auto *strip = m_scene->addRect(0, y, width, captionHeight * pixelsPerMm, QPen(Qt::NoPen), QBrush(QColor(0xd0, 0xd8, 0xe8)));
        strip->setData(0, b);
        strip->setData(1, -1);
        strip->setFlag(QGraphicsItem::ItemIsSelectable);
        m_scene->addSimpleText(caption)->setPos(4, y + 2);
        y += captionHeight * pixelsPerMm;
        auto *area = m_scene->addRect(0, y, width, band.height * pixelsPerMm, QPen(Qt::gray), QBrush(Qt::white));
        area->setData(0, b);
        area->setData(1, -1);
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &object = band.objects.at(o);
            // Captured by value, as y has moved on to other bands by the time the item is dropped.
            const double bandTop = y;
            auto *item = new ObjectItem(object, [this, b, o, bandTop](QPointF at) {
                // Chosen first, as moveSelected works on the choice. The place is turned from the
                // scene's into the band's: dropped at y 100 in a band starting at 20, the object
                // gets 80 / 4 = 20 mm.
                select(b, o);
                moveSelected(at.x() / pixelsPerMm, (at.y() - bandTop) / pixelsPerMm);
            });
            item->setPos(object.left * pixelsPerMm, y + object.top * pixelsPerMm);
            item->setData(0, b);
            item->setData(1, o);
            m_scene->addItem(item);
            if (b == m_band && o == m_object)
                item->setSelected(true);
        }
        // With no object chosen the band's strip carries the selection, so the mark on the band
        // survives the redraw.
        if (b == m_band && m_object < 0)
            strip->setSelected(true);
        y += band.height * pixelsPerMm + 4;
    }
    m_scene->setSceneRect(-10, -10, width + 20, y + 20);
    m_updating = false;
}

// The page as it is asked: its caption over it, its controls as they look.
void ReportDesigner::rebuildDialogScene()
{
    m_updating = true;
    m_scene->clear();
    // rebuildScene comes here with m_dialog at 0 or above. It has to be a valid index into
    // m_report.dialogs, as dialogPage() gives null otherwise.
    const ReportDialogPage &dialog = *dialogPage();
    // The caption lies above 0, so that a control's left and top are its scene coordinates without
    // an offset.
    auto *title = m_scene->addRect(0, -titleHeight, dialog.width, titleHeight, QPen(Qt::NoPen), QBrush(QColor(0xd0, 0xd8, 0xe8)));
    m_scene->addSimpleText(dialog.caption.isEmpty() ? dialog.name : dialog.caption)->setPos(6, -titleHeight + 5);
    auto *area = m_scene->addRect(0, 0, dialog.width, dialog.height, QPen(Qt::gray), palette().window());
    // Caption and area both stand for the page itself: they hold -1 under both keys and are marked
    // together when no control is chosen.
    for (QGraphicsRectItem *item : {title, area}) {
        item->setData(0, -1);
        item->setData(1, -1);
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        item->setSelected(m_object < 0);
    }
    bool buttons = false;
    for (int c = 0; c < dialog.controls.size(); ++c) {
        const ReportDialogControl &control = dialog.controls.at(c);
        buttons |= control.kind == DialogControlKind::Button;
        auto *item = new ControlItem(control, [this, c](QPointF at) {
            // No scale here, as scene units are the dialog's pixels.
            select(-1, c);
            moveSelected(at.x(), at.y());
        });
        item->setPos(control.left, control.top);
        item->setData(0, -1);
        item->setData(1, c);
        m_scene->addItem(item);
        if (c == m_object)
            item->setSelected(true);
    }
    if (!buttons)
        m_scene->addSimpleText(QStringLiteral("Без своих кнопок страница получит «ОК» и «Отмена» внизу"))
            ->setPos(0, dialog.height + 6);
    m_scene->setSceneRect(-10, -titleHeight - 10, std::max(dialog.width, 400) + 20, dialog.height + titleHeight + 50);
    m_updating = false;
}

void ReportDesigner::showProperties()
{
    if (m_dialog >= 0) {
        showControlProperties();
        return;
    }
    // Held through the whole filling. The fields share applyProperties, which writes them
    // together: without the guard the first setValue would write the old object's remaining values
    // into the new one.
    m_updating = true;
    m_text->setToolTip(QStringLiteral("Поля в квадратных скобках: [Набор.ПОЛЕ], [Page#], [TotalPages#], [Date]"));
    const ReportBand *band = selectedBand();
    const ReportObject *object = selectedObject();
    for (QWidget *field : std::initializer_list<QWidget *>{m_bandHeight, m_bandDataSet, m_bandCondition, m_masterField,
                                                           m_detailField, m_bandStretch})
        field->setEnabled(band);
    for (QWidget *field : std::initializer_list<QWidget *>{m_left, m_top, m_width, m_height, m_text, m_font, m_fontSize,
                                                           m_bold, m_italic, m_align, m_wrap, m_frame, m_dataField, m_symbology})
        field->setEnabled(object);
    const bool gradient = object && object->kind == ObjectKind::Gradient;
    const bool chart = object && object->kind == ObjectKind::Chart;
    m_fill->setEnabled(object);
    for (QWidget *field : std::initializer_list<QWidget *>{m_endColor, m_gradientDirection})
        field->setEnabled(gradient);
    for (QWidget *field : std::initializer_list<QWidget *>{m_chartType, m_chartDataSet, m_chartBand, m_chartCategory,
                                                           m_chartSeries, m_chartTitle, m_chartXTitle, m_chartYTitle,
                                                           m_chartLegend})
        field->setEnabled(chart);
    // The band's fields are filled with an object chosen too, since m_band then names its band.
    // Without a choice the fields keep their old contents, disabled.
    if (band) {
        m_bandHeight->setValue(band->height);
        m_bandDataSet->setText(band->dataSet);
        m_bandCondition->setText(band->condition);
        m_masterField->setText(band->masterField);
        m_detailField->setText(band->detailField);
        m_bandStretch->setChecked(band->stretch);
    }
    if (object) {
        m_left->setValue(object->left);
        m_top->setValue(object->top);
        m_width->setValue(object->width);
        m_height->setValue(object->height);
        m_text->setPlainText(object->text);
        m_font->setCurrentFont(QFont(object->fontName));
        m_fontSize->setValue(object->fontSize);
        m_bold->setChecked(object->fontStyle & StyleBold);
        m_italic->setChecked(object->fontStyle & StyleItalic);
        // Back from flags to the index of alignments: the centre is 1, right is 2 and anything
        // else, left included, is 0.
        m_align->setCurrentIndex(object->align & Qt::AlignHCenter ? 1 : object->align & Qt::AlignRight ? 2 : 0);
        m_wrap->setChecked(object->wordWrap);
        m_frame->setChecked(object->frame != 0);
        m_dataField->setText(object->dataField);
        m_symbology->setValue(object->barcodeType);
        m_fill->setText(object->fill.isValid() ? object->fill.name() : QString());
        m_endColor->setText(object->endColor.isValid() ? object->endColor.name() : QString());
        m_gradientDirection->setCurrentIndex(object->gradientVertical ? 1 : 0);
        const ReportChart &chart = object->chart;
        m_chartType->setCurrentIndex(int(chart.type));
        m_chartDataSet->setText(chart.dataSet);
        m_chartBand->setText(chart.band);
        m_chartCategory->setText(chart.category);
        m_chartSeries->setPlainText(seriesLines(chart.series));
        m_chartTitle->setText(chart.title);
        m_chartXTitle->setText(chart.xTitle);
        m_chartYTitle->setText(chart.yTitle);
        m_chartLegend->setChecked(chart.legend);
    }
    m_updating = false;
}

// A dialog control's fields, those its kind has, or the page's own (name,
// caption and size) when no control is selected.
void ReportDesigner::showControlProperties()
{
    m_updating = true;
    const ReportDialogPage *dialog = dialogPage();
    const ReportDialogControl *control = selectedControl();
    // These serve the dialog page as well as its controls; the others need a control, some of them
    // one of a certain kind.
    for (QWidget *field : std::initializer_list<QWidget *>{m_width, m_height, m_objectName, m_text})
        field->setEnabled(true);
    m_left->setEnabled(control);
    m_top->setEnabled(control);
    m_items->setEnabled(control && control->kind == DialogControlKind::ComboBox);
    m_checked->setEnabled(control && control->kind == DialogControlKind::CheckBox);
    m_cancel->setEnabled(control && control->kind == DialogControlKind::Button);
    if (control) {
        m_left->setValue(control->left);
        m_top->setValue(control->top);
        m_width->setValue(control->width);
        m_height->setValue(control->height);
        m_objectName->setText(control->name);
        m_text->setPlainText(control->text);
        m_items->setPlainText(control->items.join(QLatin1Char('\n')));
        m_checked->setChecked(control->checked);
        m_cancel->setChecked(control->cancel);
        // m_text means a different thing by kind, a default date, a default value or a label, and
        // the tip says which.
        m_text->setToolTip(control->kind == DialogControlKind::DateEdit
                               ? QStringLiteral("Дата по умолчанию, ДД.ММ.ГГГГ; пусто: сегодня")
                           : TakesDialogValue(*control) && control->kind != DialogControlKind::CheckBox
                               ? QStringLiteral("Значение по умолчанию")
                               : QStringLiteral("Надпись"));
    } else if (dialog) {
        m_width->setValue(dialog->width);
        m_height->setValue(dialog->height);
        m_objectName->setText(dialog->name);
        m_text->setPlainText(dialog->caption);
        m_text->setToolTip(QStringLiteral("Заголовок окна диалога"));
    }
    m_updating = false;
}

// A name already taken or unusable in scripts and SQL is not taken over:
// the field shows the old one again and says why.
void ReportDesigner::applyControlProperties()
{
    ReportDialogPage *dialog = dialogPage();
    ReportDialogControl *control = selectedControl();
    const QString name = m_objectName->text().trimmed();
    if (control) {
        // A name left as it was is not checked, so a control read with an unusual name can still
        // be edited.
        if (name != control->name) {
            const bool taken = !name.isEmpty() && nameTaken(m_report, name, control);
            // Refused are a name such as 1st, one that is taken even in other letter case, and an
            // empty one where TakesDialogValue is true; other controls may go without a name.
            if ((!name.isEmpty() && !isControlName(name)) || taken || (name.isEmpty() && TakesDialogValue(*control))) {
                QToolTip::showText(m_objectName->mapToGlobal(QPoint(0, m_objectName->height())),
                                   taken ? QStringLiteral("Имя %1 уже есть у другого поля диалога").arg(name)
                                         : QStringLiteral("Имя — латинские буквы, цифры и _, с буквы"),
                                   m_objectName);
                // setText does not raise editingFinished, so this does not come back here.
                m_objectName->setText(control->name);
            } else {
                control->name = name;
            }
        }
        control->left = int(m_left->value());
        control->top = int(m_top->value());
        control->width = int(m_width->value());
        control->height = int(m_height->value());
        control->text = m_text->toPlainText();
        QStringList items;
        // Blank lines make no choices, while m_items itself keeps them as the user types.
        for (const QString &item : m_items->toPlainText().split(QLatin1Char('\n')))
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
        control->items = items;
        control->checked = m_checked->isChecked();
        control->cancel = m_cancel->isChecked();
    } else if (dialog) {
        // An emptied name is passed over and the page keeps its old one.
        if (!name.isEmpty())
            dialog->name = name;
        dialog->caption = m_text->toPlainText();
        dialog->width = int(m_width->value());
        dialog->height = int(m_height->value());
        refreshPageChoice();
    }
    rebuildScene();
}

// The slot of the property fields. Whichever of them changed, the whole panel is written into what
// is chosen, which works because showProperties has filled it from there. The sender's address in
// the step's name tells one field from another, so moving on to the next field starts a new step.
void ReportDesigner::applyProperties()
{
    // Set while the panel is being filled: the signals then come from the code, not from the user.
    if (m_updating)
        return;
    // Typing into one field of one object is one step of undo.
    remember(QStringLiteral("%1/%2/%3/%4/%5").arg(m_page).arg(m_dialog).arg(m_band).arg(m_object).arg(quintptr(sender())));
    if (m_dialog >= 0) {
        applyControlProperties();
        return;
    }
    // The pointers are fetched after remember, so that the pages have parted from the undo step
    // and the writes reach the template alone.
    if (ReportBand *band = selectedBand()) {
        band->height = m_bandHeight->value();
        band->dataSet = m_bandDataSet->text().trimmed();
        band->condition = m_bandCondition->text().trimmed();
        band->masterField = m_masterField->text().trimmed();
        band->detailField = m_detailField->text().trimmed();
        band->stretch = m_bandStretch->isChecked();
    }
    if (ReportObject *object = selectedObject()) {
        object->left = m_left->value();
        object->top = m_top->value();
        object->width = m_width->value();
        object->height = m_height->value();
        object->text = m_text->toPlainText();
        object->fontName = m_font->currentFont().family();
        object->fontSize = m_fontSize->value();
        // The bits other than bold and italic are kept, as the panel has no box for them.
        object->fontStyle = (object->fontStyle & ~(StyleBold | StyleItalic)) | (m_bold->isChecked() ? StyleBold : 0) |
                            (m_italic->isChecked() ? StyleItalic : 0);
        // The panel sets the horizontal part and the vertical flags stay. max turns the -1 of a
        // combo without a choice into 0, left.
        object->align = alignments[std::max(0, m_align->currentIndex())] | (object->align & Qt::AlignVertical_Mask);
        object->wordWrap = m_wrap->isChecked();
        object->frame = m_frame->isChecked() ? FrameAll : 0;
        object->dataField = m_dataField->text().trimmed();
        object->barcodeType = m_symbology->value();
        object->fill = QColor(m_fill->text().trimmed()); // empty or no colour: none
        object->endColor = QColor(m_endColor->text().trimmed());
        object->gradientVertical = m_gradientDirection->currentIndex() == 1;
        ReportChart &chart = object->chart;
        chart.type = ChartType(std::max(0, m_chartType->currentIndex()));
        chart.dataSet = m_chartDataSet->text().trimmed();
        chart.band = m_chartBand->text().trimmed();
        chart.category = m_chartCategory->text().trimmed();
        chart.series = seriesOf(m_chartSeries->toPlainText());
        chart.title = m_chartTitle->text();
        chart.xTitle = m_chartXTitle->text();
        chart.yTitle = m_chartYTitle->text();
        chart.legend = m_chartLegend->isChecked();
    }
    // Only the scene is drawn anew. Refilling the panel here would reset the text field's cursor
    // at each key.
    rebuildScene();
}

// Loads the paper boxes from page(). It must run whenever m_page changes, since writePaper writes
// the boxes into page() and would otherwise give one page the paper of another.
void ReportDesigner::readPaper()
{
    m_updating = true;
    m_paperWidth->setValue(page().width);
    m_paperHeight->setValue(page().height);
    m_margins[0]->setValue(page().leftMargin);
    m_margins[1]->setValue(page().topMargin);
    m_margins[2]->setValue(page().rightMargin);
    m_margins[3]->setValue(page().bottomMargin);
    m_updating = false;
}

// The paper of the page shown; a page wider than high is landscape.
void ReportDesigner::writePaper()
{
    page().width = m_paperWidth->value();
    page().height = m_paperHeight->value();
    // 297 by 210 is landscape; 210 by 297 and a square are not.
    page().landscape = page().width > page().height;
    page().leftMargin = m_margins[0]->value();
    page().topMargin = m_margins[1]->value();
    page().rightMargin = m_margins[2]->value();
    page().bottomMargin = m_margins[3]->value();
}

void ReportDesigner::readReportPage()
{
    readPaper();
    m_name->setText(m_report.name);
    m_description->setPlainText(m_report.description);
    m_dataSets->setRowCount(int(m_report.dataSets.size()));
    for (int row = 0; row < m_report.dataSets.size(); ++row) {
        m_dataSets->setItem(row, 0, new QTableWidgetItem(m_report.dataSets.at(row).name));
        m_dataSets->setItem(row, 1, new QTableWidgetItem(m_report.dataSets.at(row).sql));
    }
}

void ReportDesigner::writeReportPage()
{
    // The boxes hold the paper of page() even while a dialog page is shown, where they are
    // disabled.
    writePaper();
    m_report.name = m_name->text().trimmed();
    m_report.description = m_description->toPlainText();
    // The list is built anew from the table: a row without a name is left out, and a cell that was
    // not filled has no item, hence the null checks.
    m_report.dataSets.clear();
    for (int row = 0; row < m_dataSets->rowCount(); ++row) {
        const QTableWidgetItem *name = m_dataSets->item(row, 0), *sql = m_dataSets->item(row, 1);
        if (name && !name->text().trimmed().isEmpty())
            m_report.dataSets.append({name->text().trimmed(), sql ? sql->text() : QString()});
    }
}

// Adds a tab with the functions grouped by category, in the order in which the categories first
// appear. A second call would add a second tab.
void ReportDesigner::setFunctions(const QList<ReportFunctionInfo> &functions)
{
    auto *tree = new QTreeWidget(m_tabs);
    tree->setObjectName(QStringLiteral("Functions"));
    tree->setHeaderLabels({QStringLiteral("Функция"), QStringLiteral("Описание")});
    tree->setToolTip(QStringLiteral("Двойной щелчок вставляет вызов функции в текст выбранного объекта"));
    QHash<QString, QTreeWidgetItem *> categories;
    for (const ReportFunctionInfo &function : functions) {
        // A reference into the hash: a category met for the first time gives null, and the
        // assignment below stores the node made for it.
        QTreeWidgetItem *&category = categories[function.category];
        if (!category) {
            category = new QTreeWidgetItem(tree, {function.category});
            category->setExpanded(true);
        }
        auto *item = new QTreeWidgetItem(category, {function.declaration, function.description});
        // The panel is narrow: the whole line and what it does on hovering.
        item->setToolTip(0, function.declaration + QLatin1Char('\n') + function.description);
    }
    tree->resizeColumnToContents(0);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Category rows have no parent and insert nothing; without a chosen object there is no
        // text to add to.
        if (!item->parent() || !selectedObject())
            return;
        // "function Name(...)" or "procedure Name(...)": the call is "Name()".
        const QString declaration = item->text(0);
        const qsizetype start = declaration.indexOf(QLatin1Char(' ')) + 1;
        const qsizetype end = declaration.indexOf(QLatin1Char('('), start);
        // With "procedure Beep" there is no bracket, so end is -1 and mid takes the rest, giving
        // Beep(). The insertion raises textChanged, and applyProperties stores the new text.
        m_text->insertPlainText(declaration.mid(start, end < 0 ? -1 : end - start) + QStringLiteral("()"));
    });
    m_tabs->addTab(tree, QStringLiteral("Функции"));
}

// Brings the report's panel into m_report, then writes the file. A ReportError is shown and
// answered with false, and the file name and title stay as they were; they change on success.
bool ReportDesigner::save(const QString &fileName)
{
    writeReportPage();
    try {
        SaveReportTemplate(m_report, fileName);
    } catch (const ReportError &error) {
        QMessageBox::warning(this, windowTitle(), error.text());
        return false;
    }
    m_fileName = fileName;
    setWindowTitle(QStringLiteral("Дизайнер отчёта: %1").arg(fileName));
    return true;
}

void ReportDesigner::saveAsked()
{
    // A name without the .fr3 ending, in any letter case, leads to saveAs, so that the user gives
    // a new one.
    if (m_fileName.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive))
        save(m_fileName);
    else
        saveAs();
}

void ReportDesigner::saveAs()
{
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить шаблон"), m_fileName,
                                                    QStringLiteral("Шаблоны отчётов (*.fr3)"));
    if (fileName.isEmpty())
        return;
    // pass becomes pass.fr3, while pass.FR3 stays as it is.
    if (!fileName.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive))
        fileName += QLatin1String(".fr3");
    save(fileName);
}

void ReportDesigner::preview()
{
    try {
        // A previewer that was set gets the template and takes the place of the window below,
        // which renders with an empty list of tables. A ReportError from either is shown as a
        // message.
        if (m_previewer) {
            m_previewer(m_report, this);
            return;
        }
        const QList<ReportTable> noData;
        ReportRenderer renderer(m_report, noData);
        ReportPreview window(renderer.render(), PrinterChoice{}, this);
        window.exec();
    } catch (const ReportError &error) {
        QMessageBox::warning(this, QStringLiteral("Просмотр"), error.text());
    }
}
