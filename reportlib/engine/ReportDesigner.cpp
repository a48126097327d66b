#include "ReportDesigner.h"

#include "ReportError.h"
#include "ReportPainter.h"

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
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double pixelsPerMm = 4;
constexpr double captionHeight = 5; // mm: the strip naming a band
constexpr double snap = 0.5;         // mm
// Steps of undo kept: older ones are forgotten.
constexpr int undoDepth = 200;

// In the order of BandType and ObjectKind.
const char *const bandCaptions[] = {"Заголовок отчёта", "Верхний колонтитул", "Заголовок группы", "Данные",
                                    "Подчинённые данные", "Подвал группы", "Итог отчёта", "Нижний колонтитул"};
const char *const objectCaptions[] = {"Текст",   "Рисунок", "Линия",    "Штрихкод", "Перекрёстная таблица",
                                      "Формат. текст", "Флажок", "Градиент", "Диаграмма"};
// The kinds placed by hand: a cross-tab is made by the program (the grid report).
const ObjectKind paletteKinds[] = {ObjectKind::Text,     ObjectKind::Picture,  ObjectKind::Line,
                                   ObjectKind::Barcode,  ObjectKind::RichText, ObjectKind::CheckBox,
                                   ObjectKind::Gradient, ObjectKind::Chart};
const char *const chartTypeCaptions[] = {"Столбцы", "Линии", "Круговая"};
const char *const alignCaptions[] = {"Слева", "По центру", "Справа"};
const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

double snapped(double mm)
{
    return std::round(mm / snap) * snap;
}

// The newer kinds are drawn by the report's own painter, a chart over
// three made-up values and a check box checked, so that the designer
// shows them as they print.
bool paintedAsPrinted(ObjectKind kind)
{
    return kind == ObjectKind::RichText || kind == ObjectKind::CheckBox || kind == ObjectKind::Gradient ||
           kind == ObjectKind::Chart;
}

RenderedItem designSample(const ReportObject &object)
{
    RenderedItem item;
    item.look = object;
    item.rect = QRectF(0, 0, object.width, object.height);
    item.text = object.text;
    item.checked = true;
    if (object.kind == ObjectKind::Chart) {
        auto chart = std::make_shared<RenderedChart>();
        chart->categories = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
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

// An object of a band: dragged with the mouse, drawn with its text.
class ObjectItem : public QGraphicsRectItem
{
public:
    ObjectItem(const ReportObject &object, std::function<void(QPointF)> moved)
        : QGraphicsRectItem(0, 0, object.width * pixelsPerMm, std::max(object.height, 0.5) * pixelsPerMm),
          m_object(object), m_moved(std::move(moved))
    {
        setFlags(ItemIsMovable | ItemIsSelectable);
        setPen(QPen(object.kind == ObjectKind::Line ? Qt::black : Qt::gray, 0, Qt::DashLine));
        setBrush(object.fill.isValid() ? QBrush(object.fill) : QBrush(Qt::NoBrush));
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        QGraphicsRectItem::paint(painter, option, widget);
        const QRectF box = rect().adjusted(2, 1, -2, -1);
        if (paintedAsPrinted(m_object.kind)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            PaintReportItem(*painter, designSample(m_object), rect(), pixelsPerMm);
            painter->restore();
            return;
        }
        switch (m_object.kind) {
        case ObjectKind::Text: {
            QFont font = m_object.font();
            font.setPixelSize(std::max(4, int(m_object.fontSize * 0.3528 * pixelsPerMm)));
            painter->setFont(font);
            painter->setPen(m_object.color);
            painter->drawText(box, int(m_object.align) | (m_object.wordWrap ? Qt::TextWordWrap : 0), m_object.text);
            break;
        }
        case ObjectKind::Line: painter->drawLine(rect().topLeft(), rect().bottomRight()); break;
        default:
            painter->setPen(Qt::darkGray);
            painter->drawText(box, Qt::AlignCenter,
                              QString::fromUtf8(objectCaptions[int(m_object.kind)]) + QLatin1Char('\n') +
                                  (m_object.kind == ObjectKind::CrossTab ? m_object.cross.dataSet
                                   : m_object.dataField.isEmpty()        ? m_object.text
                                                                         : m_object.dataField));
        }
        if (m_object.frame) {
            painter->setPen(QPen(m_object.frameColor, 1));
            painter->drawRect(rect());
        }
    }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        m_moved(pos());
    }

private:
    ReportObject m_object;
    std::function<void(QPointF)> m_moved;
};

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

ReportDesigner::ReportDesigner(const ReportTemplate &report, const QString &fileName, QWidget *parent)
    : QDialog(parent), m_report(report), m_fileName(fileName)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Дизайнер отчёта: %1").arg(fileName));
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
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    redoAction->setShortcuts(redoKeys);
    tools->addSeparator();
    m_pageChoice = new QComboBox(tools);
    m_pageChoice->setObjectName(QStringLiteral("PageChoice"));
    tools->addWidget(m_pageChoice);
    connect(m_pageChoice, &QComboBox::activated, this, &ReportDesigner::showPage);
    tools->addAction(QStringLiteral("Добавить страницу"), this, &ReportDesigner::addPage);
    tools->addAction(QStringLiteral("Удалить страницу"), this, &ReportDesigner::removePage);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
    // Bands and objects of the page on a bar of their own.
    auto *edits = new QToolBar(this);
    m_bandType = new QComboBox(edits);
    for (const char *caption : bandCaptions)
        m_bandType->addItem(QString::fromUtf8(caption));
    edits->addWidget(m_bandType);
    edits->addAction(QStringLiteral("Добавить полосу"), this, [this] { addBand(BandType(m_bandType->currentIndex())); });
    edits->addSeparator();
    for (const ObjectKind kind : paletteKinds)
        edits->addAction(QString::fromUtf8(objectCaptions[int(kind)]), this, [this, kind] { addObject(kind); })
            ->setObjectName(QStringLiteral("Add") + ObjectKindName(kind));
    edits->addAction(QStringLiteral("Удалить"), this, &ReportDesigner::removeSelected);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setBackgroundBrush(Qt::lightGray);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_updating)
            return;
        const QList<QGraphicsItem *> chosen = m_scene->selectedItems();
        if (!chosen.isEmpty()) {
            m_band = chosen.first()->data(0).toInt();
            m_object = chosen.first()->data(1).toInt();
            showProperties();
        }
    });

    // Properties of the selection.
    auto *properties = new QWidget(this);
    auto *form = new QFormLayout(properties);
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
    form->addRow(QStringLiteral("Слева"), m_left);
    form->addRow(QStringLiteral("Сверху"), m_top);
    form->addRow(QStringLiteral("Ширина"), m_width);
    form->addRow(QStringLiteral("Высота"), m_height);
    m_text = new QPlainTextEdit(properties);
    m_text->setObjectName(QStringLiteral("ObjectText"));
    m_text->setToolTip(QStringLiteral("Поля в квадратных скобках: [Набор.ПОЛЕ], [Page#], [TotalPages#], [Date]"));
    form->addRow(QStringLiteral("Текст"), m_text);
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
            remember(QStringLiteral("paper"));
            writePaper();
            rebuildScene();
        });
    reportForm->addRow(addDataSet);
    reportForm->addRow(m_dataSets);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(properties, QStringLiteral("Свойства"));
    m_tabs->addTab(reportPage, QStringLiteral("Отчёт"));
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
    resize(1200, 900);

    readReportPage();
    refreshPageChoice();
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

ReportPage &ReportDesigner::page()
{
    return m_report.pages[m_page];
}

ReportDesigner::DesignState ReportDesigner::state() const
{
    return DesignState{m_report.pages, m_page, m_band, m_object};
}

void ReportDesigner::restore(const DesignState &state)
{
    m_report.pages = state.pages;
    m_page = state.page;
    m_lastEdit.clear();
    refreshPageChoice();
    readPaper();
    select(state.band, state.object);
}

void ReportDesigner::remember(const QString &edit)
{
    if (!edit.isEmpty() && edit == m_lastEdit)
        return;
    m_lastEdit = edit;
    m_undo.append(state());
    if (m_undo.size() > undoDepth)
        m_undo.removeFirst();
    m_redo.clear();
}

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
    m_undo.append(state());
    restore(m_redo.takeLast());
    return true;
}

void ReportDesigner::refreshPageChoice()
{
    m_pageChoice->clear();
    for (int p = 0; p < m_report.pages.size(); ++p)
        m_pageChoice->addItem(QStringLiteral("Страница %1: %2").arg(p + 1).arg(m_report.pages.at(p).name));
    m_pageChoice->setCurrentIndex(m_page);
}

void ReportDesigner::showPage(int index)
{
    if (index < 0 || index >= m_report.pages.size())
        return;
    m_page = index;
    m_lastEdit.clear();
    m_pageChoice->setCurrentIndex(index);
    readPaper();
    select(-1, -1);
}

void ReportDesigner::addPage()
{
    remember();
    ReportPage added = page(); // the same paper
    added.bands.clear();
    added.name = QStringLiteral("Page%1").arg(m_report.pages.size() + 1);
    m_report.pages.append(added);
    refreshPageChoice();
    showPage(int(m_report.pages.size()) - 1);
}

void ReportDesigner::removePage()
{
    if (m_report.pages.size() < 2)
        return; // a template has at least one page
    remember();
    m_report.pages.removeAt(m_page);
    m_page = std::min(m_page, int(m_report.pages.size()) - 1);
    refreshPageChoice();
    showPage(m_page);
}

ReportBand *ReportDesigner::selectedBand()
{
    return m_band >= 0 && m_band < page().bands.size() ? &page().bands[m_band] : nullptr;
}

ReportObject *ReportDesigner::selectedObject()
{
    ReportBand *band = selectedBand();
    return band && m_object >= 0 && m_object < band->objects.size() ? &band->objects[m_object] : nullptr;
}

void ReportDesigner::select(int band, int object)
{
    if (band != m_band || object != m_object)
        m_lastEdit.clear();
    m_band = band;
    m_object = object;
    rebuildScene();
    showProperties();
}

void ReportDesigner::addBand(BandType type)
{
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
    object.width = kind == ObjectKind::Line ? page().printableWidth() : 40;
    object.height = kind == ObjectKind::Line ? 0 : std::min(band->height, kind == ObjectKind::Text ? 6.0 : 20.0);
    object.text = kind == ObjectKind::Text ? QStringLiteral("Текст") : kind == ObjectKind::Barcode ? QStringLiteral("123456") : QString();
    setNewKindDefaults(object, band->height);
    if (kind != ObjectKind::Text && kind != ObjectKind::Line)
        band->height = std::max(band->height, object.height);
    band->objects.append(object);
    select(m_band, int(band->objects.size()) - 1);
}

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

void ReportDesigner::removeSelected()
{
    if (!selectedBand())
        return;
    remember();
    ReportBand *band = selectedBand();
    if (selectedObject())
        band->objects.removeAt(m_object);
    else
        page().bands.removeAt(m_band);
    select(-1, -1);
}

void ReportDesigner::moveSelected(double left, double top)
{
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

void ReportDesigner::rebuildScene()
{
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
            const double bandTop = y;
            auto *item = new ObjectItem(object, [this, b, o, bandTop](QPointF at) {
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
        if (b == m_band && m_object < 0)
            strip->setSelected(true);
        y += band.height * pixelsPerMm + 4;
    }
    m_scene->setSceneRect(-10, -10, width + 20, y + 20);
    m_updating = false;
}

void ReportDesigner::showProperties()
{
    m_updating = true;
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

void ReportDesigner::applyProperties()
{
    if (m_updating)
        return;
    // Typing into one field of one object is one step of undo.
    remember(QStringLiteral("%1/%2/%3/%4").arg(m_page).arg(m_band).arg(m_object).arg(quintptr(sender())));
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
        object->fontStyle = (object->fontStyle & ~(StyleBold | StyleItalic)) | (m_bold->isChecked() ? StyleBold : 0) |
                            (m_italic->isChecked() ? StyleItalic : 0);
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
    rebuildScene();
}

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
    writePaper();
    m_report.name = m_name->text().trimmed();
    m_report.description = m_description->toPlainText();
    m_report.dataSets.clear();
    for (int row = 0; row < m_dataSets->rowCount(); ++row) {
        const QTableWidgetItem *name = m_dataSets->item(row, 0), *sql = m_dataSets->item(row, 1);
        if (name && !name->text().trimmed().isEmpty())
            m_report.dataSets.append({name->text().trimmed(), sql ? sql->text() : QString()});
    }
}

void ReportDesigner::setFunctions(const QList<ReportFunctionInfo> &functions)
{
    auto *tree = new QTreeWidget(m_tabs);
    tree->setObjectName(QStringLiteral("Functions"));
    tree->setHeaderLabels({QStringLiteral("Функция"), QStringLiteral("Описание")});
    tree->setToolTip(QStringLiteral("Двойной щелчок вставляет вызов функции в текст выбранного объекта"));
    QHash<QString, QTreeWidgetItem *> categories;
    for (const ReportFunctionInfo &function : functions) {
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
        if (!item->parent() || !selectedObject())
            return;
        // "function Name(...)" or "procedure Name(...)": the call is "Name()".
        const QString declaration = item->text(0);
        const qsizetype start = declaration.indexOf(QLatin1Char(' ')) + 1;
        const qsizetype end = declaration.indexOf(QLatin1Char('('), start);
        m_text->insertPlainText(declaration.mid(start, end < 0 ? -1 : end - start) + QStringLiteral("()"));
    });
    m_tabs->addTab(tree, QStringLiteral("Функции"));
}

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
    if (!fileName.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive))
        fileName += QLatin1String(".fr3");
    save(fileName);
}
