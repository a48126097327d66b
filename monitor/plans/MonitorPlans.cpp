#include "MonitorPlans.h"

#include "CardLayoutPanel.h"
#include "DMTables.h"
#include "FDataSet.h"
#include "ObjectIcons.h"
#include "PhotoStrip.h"
#include "PlanZoom.h"
#include "QueryObject.h"
#include "RecordCache.h"
#include "ReferenceLists.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TableNumbers.h"
#include "TFormImages.h"
#include "TMImage.h"
#include "TPlanView.h"

#include "Clock.h"
#include "FBStatement.h"
#include "FBTransaction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

using namespace PlanKindSets;

namespace {

// Right types: viewing an object of kind k is right type -(100 + k), having
// its events shown -(200 + k); object groups have a view right of their own.
constexpr int ViewRights = -100, MonitorRights = -200, GroupViewRight = -97;
constexpr int PlanKind = 2; // plans are right kind 2 (-102, -202)
constexpr int QueryKind = 29;
constexpr int FirstCommandKind = 9, LastCommandKind = 23;
constexpr int UnavailablePicture = 2, StaticPicture = 1;
constexpr int MaxLinks = 16;

// The kind whose rights an object of this plan kind follows; none for kinds
// shown as static pictures.
std::optional<int> rightKindOf(int kind)
{
    switch (kind) {
    case 0: case 3: case 6:
        return kind;
    case 1: case 5: case 8: case 24: case 26:
        return 1;
    default:
        return std::nullopt;
    }
}

} // namespace

// The shared plan view, whose objects carry their companion control (a
// query grid, a photo strip, a card layout) along when the zoom places them
// anew: a strip is one portrait photo wide, a card layout is made again at
// the new size.
class TMonitorPlans::TMonitorPlanView : public TPlanView
{
public:
    using TPlanView::TPlanView;

protected:
    void objectPlaced(TMImage *object) override
    {
        if (StripOf(object))
            object->resize(qRound(object->height() * PortraitAspect), object->height());
        if (object->Shape)
            object->Shape->setGeometry(object->geometry());
        if (TCardLayoutPanel *layout = LayoutOf(object))
            layout->Rebuild(Zoom());
    }

private:
    static constexpr double PortraitAspect = 0.75;
};

TMonitorPlans::TMonitorPlans(TDMTables &tables, TFormImages &images, FBDatabase &database, TRightTest isRight,
                             QWidget *parent)
    : QWidget(parent), m_tables(tables), m_images(images), m_database(database), m_isRight(std::move(isRight)),
      m_queryTransaction(new FBTransaction(&database, FBTransaction::readParams(), this))
{
    setObjectName(QStringLiteral("PanelPlans"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBarPlans = new QToolBar(this);
    ToolBarPlans->setObjectName(QStringLiteral("ToolBarPlans"));
    ToolBarPlans->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBarPlans->setIconSize(QSize(24, 24));
    ToolBarPlans->addWidget(new QLabel(QStringLiteral("Масштаб"), ToolBarPlans));
    ComboBoxScale = new QComboBox(ToolBarPlans);
    ComboBoxScale->setObjectName(QStringLiteral("ComboBoxScale"));
    for (int step : PlanZoom::Steps)
        ComboBoxScale->addItem(PlanZoom::ZoomText(step), step);
    // The operator picks a step or types a zoom of his own ("150" is 150 %).
    ComboBoxScale->setEditable(true);
    ComboBoxScale->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxScale->setCurrentText(PlanZoom::ZoomText(PlanZoom::Normal));
    connect(ComboBoxScale, &QComboBox::activated, this, [this] { ComboBoxScaleClick(); });
    connect(ComboBoxScale->lineEdit(), &QLineEdit::returnPressed, this, &TMonitorPlans::ComboBoxScaleClick);
    ToolBarPlans->addWidget(ComboBoxScale);
    m_zoomEnd = ToolBarPlans->addSeparator();
    layout->addWidget(ToolBarPlans);
    PageControlPlans = new QStackedWidget(this);
    PageControlPlans->setObjectName(QStringLiteral("PageControlPlans"));
    layout->addWidget(PageControlPlans, 1);
    m_windowHolder = new QWidget(this);
    m_windowHolder->setObjectName(QStringLiteral("WindowObjects"));
    m_windowHolder->hide();
}

TMonitorPlans::~TMonitorPlans()
{
    // A zoom typed into the box is applied when the box loses the focus,
    // which it does in the widgets' teardown, after these plans are gone.
    ComboBoxScale->disconnect(this);
    ComboBoxScale->lineEdit()->disconnect(this);
    // The grids' datasets go before the transaction they read in.
    qDeleteAll(m_queries);
    m_queries.clear();
}

void TMonitorPlans::BuildPlans(int shownPage)
{
    QList<TPlanRow> plans;
    TFTable *table = m_tables.TablePlans;
    for (table->first(); !table->eof(); table->next()) {
        const int id = table->fieldByName(QStringLiteral("ID"))->asInteger();
        if (m_isRight(id, ViewRights - PlanKind) || m_isRight(id, MonitorRights - PlanKind))
            plans << TPlanRow{id, table->fieldByName(QStringLiteral("NAME"))->asString(),
                              table->fieldByName(QStringLiteral("ICON"))->value().toByteArray()};
    }
    for (const TPlanRow &plan : plans)
        addPlanPage(plan);
    if (!ScrollBoxList.isEmpty()) {
        ToolBarPlans->addSeparator();
        for (TPlanView *view : ScrollBoxList)
            for (TMImage *object : view->PlanObjects())
                prepareObject(view, object);
    }
    readGroupMembers();
    readLinks();
    readSounds();
    ShowPlanPage(shownPage >= 0 && shownPage < ScrollBoxList.size() ? shownPage : 0);
}

void TMonitorPlans::addPlanPage(const TPlanRow &plan)
{
    auto *view = new TMonitorPlanView(m_tables, m_images, PageControlPlans);
    view->setObjectName(QStringLiteral("ScrollBoxPlan%1").arg(plan.id));
    view->ScaleIcons = true;
    view->ShowPlan(plan.id);
    view->ScrollBoxPlan->installEventFilter(this);
    const int index = int(ScrollBoxList.size());
    ScrollBoxList << view;
    PageControlPlans->addWidget(view);
    auto *button = new QToolButton(ToolBarPlans);
    button->setObjectName(QStringLiteral("ButtonPlan%1").arg(plan.id));
    button->setText(plan.name);
    button->setToolTip(plan.name);
    button->setCheckable(true);
    button->setProperty("planPage", index);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QImage icon = QImage::fromData(plan.icon);
    if (!icon.isNull())
        button->setIcon(QPixmap::fromImage(icon));
    connect(button, &QToolButton::clicked, this, [this, index] { ShowPlanPage(index); });
    ToolBarPlans->addWidget(button);
}

// What the operator's rights make of one object: a picture with or without
// state, a hidden frame waiting for its person, a query grid, or a button.
void TMonitorPlans::prepareObject(TPlanView *view, TMImage *object)
{
    const int kind = object->ObjectType;
    const int id = object->ObjectID;
    object->installEventFilter(this);
    if (kind >= FirstCommandKind && kind <= LastCommandKind) {
        if (m_isRight(id, ViewRights - kind))
            addCommandButton(object);
        delete object;
        return;
    }
    if (kind == QueryKind) {
        // A query object stands for its look: the look holds the query.
        object->ObjectID = object->ImageType;
        object->setEnabled(m_isRight(object->ImageType, ViewRights - QueryKind));
        if (m_isRight(object->ImageType, MonitorRights - QueryKind))
            makeQueryGrid(object);
        else
            object->hide();
        return;
    }
    bool enabled, monitored;
    if (Contains(GroupFrames, kind)) {
        enabled = monitored = m_isRight(id, GroupViewRight);
    } else if (const auto rightKind = rightKindOf(kind)) {
        enabled = m_isRight(id, ViewRights - *rightKind);
        monitored = m_isRight(id, MonitorRights - *rightKind);
    } else {
        object->Color = object->DefColor = StaticPicture;
        view->PlaceObject(object, true);
        return;
    }
    object->setEnabled(enabled);
    if (monitored)
        m_monitored.insert(object);
    if (Contains(PhotoFrames, kind) || Contains(CardLayouts, kind)) {
        // Frames show only while they hold a person; one the operator may
        // neither see nor monitor is not kept at all.
        if (!enabled && !monitored) {
            m_monitored.remove(object);
            delete object;
            return;
        }
        object->hide();
        if (Contains(PhotoFrames, kind))
            CardObjects << object;
        makePersonFrame(view, object);
        return;
    }
    if (!enabled && !monitored) {
        object->Color = object->DefColor = UnavailablePicture;
        view->PlaceObject(object, true);
    }
}

void TMonitorPlans::addCommandButton(TMImage *object)
{
    auto *button = new QToolButton(ToolBarPlans);
    button->setObjectName(QStringLiteral("ButtonCommand%1_%2").arg(object->ObjectType).arg(object->ObjectID));
    button->setText(object->toolTip());
    button->setToolTip(commandHint ? commandHint(object->ObjectType) + QLatin1Char(' ') + object->toolTip()
                                   : object->toolTip());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (!object->picture().isNull())
        button->setIcon(QPixmap::fromImage(object->picture()));
    const int kind = object->ObjectType, id = object->ObjectID;
    connect(button, &QToolButton::clicked, this, [this, kind, id, button] {
        if (commandClicked)
            commandClicked(kind, id, button);
    });
    ToolBarPlans->addWidget(button);
}

// The look's first picture row tells how many older photos a frame keeps
// beside the newest, or which card layout a layout object shows (0: each
// person's own).
void TMonitorPlans::makePersonFrame(TPlanView *view, TMImage *object)
{
    int imageType = 0;
    ReadRows(m_database, QStringLiteral("SELECT FIRST 1 ITYPE FROM OIMAGES WHERE POBJECT=? ORDER BY ITYPE, ID"),
             {object->ImageType}, [&](FBStatement &row) { imageType = row.asInt(0); });
    QWidget *canvas = object->parentWidget();
    if (Contains(PhotoFrames, object->ObjectType)) {
        object->Params[11] = qMax(0, imageType - 1);
        if (imageType > 1) {
            object->Shape = new TPhotoStrip(imageType - 1, canvas);
            watchMouse(object->Shape);
            watchMouse(static_cast<TPhotoStrip *>(object->Shape)->viewport());
        }
    } else if (EventTable) {
        object->Params[10] = imageType;
        object->Shape = new TCardLayoutPanel(m_database, *EventTable, imageType, canvas);
        watchMouse(object->Shape);
    }
    if (object->Shape)
        view->PlaceObject(object, false);
}

void TMonitorPlans::watchMouse(QWidget *widget)
{
    widget->installEventFilter(this);
}

// A query object's grid reads its stored select in a read-only transaction,
// as the configurator does: the text is checked to be one SELECT first, and
// a text that fails leaves the grid empty.
void TMonitorPlans::makeQueryGrid(TMImage *object)
{
    // The look's first picture row: the refresh period in seconds and the query.
    QString image;
    ReadRows(m_database, QStringLiteral("SELECT FIRST 1 ITYPE, IMAGE FROM OIMAGES WHERE POBJECT=? ORDER BY ITYPE, ID"),
             {object->ImageType}, [&](FBStatement &row) {
                 object->TimeoutCheck = quint32(qMax(0, row.asInt(0)) * 1000);
                 image = QString::fromUtf8(row.asBlob(1));
             });
    const TQueryObject query = ReadQueryObject(image);
    object->Params[0] = query.sql;
    object->Params[2] = query.layout;
    auto *dataSet = new TFDataSet;
    dataSet->setObjectName(QStringLiteral("QueryPlanObject%1").arg(object->ImageType));
    dataSet->setDatabase(&m_database);
    dataSet->setTransaction(m_queryTransaction);
    dataSet->setReadOnly(true);
    m_queries.insert(object, dataSet);
    auto *grid = new TDBGridEh(object->parentWidget());
    grid->setObjectName(QStringLiteral("DBGridQuery%1").arg(m_queries.size()));
    grid->setEnabled(object->isEnabled());
    grid->setDataSource(dataSet);
    object->Shape = grid;
    if (CheckQueryText(query.sql).isEmpty()) {
        try {
            dataSet->setSelectSQL(QueryDataSetSelect(query.sql));
            dataSet->open();
            if (TColumnEh *row = grid->columnByField(QString::fromLatin1(QueryRowField)))
                grid->removeColumn(row);
            ApplyGridLayout(grid, query.layout);
        } catch (const std::exception &) {
            dataSet->close();
        }
    }
    object->TimeActive = quint32(AppClock().ticks()); // the period counts from the first reading
    grid->setGeometry(object->geometry());
    grid->show();
    object->hide();
}

// Group frames stand for every device of their object group.
void TMonitorPlans::readGroupMembers()
{
    for (TMImage *object : AllObjects()) {
        if (!Contains(GroupFrames, object->ObjectType))
            continue;
        ReadRows(m_database, QStringLiteral("SELECT POBJECT FROM OGOBJS WHERE POGROUP=? AND OBJECTTYPE=1 ORDER BY N"),
                 {object->ObjectID}, [object](FBStatement &row) { object->Objects << row.asInt(0); });
    }
}

// The zones a reader leads into and out of, and the devices each device
// switches (four kinds of links, at most 16 of each kept).
void TMonitorPlans::readLinks()
{
    const auto zones = [this](const QString &table, int param) {
        ReadRows(m_database, QStringLiteral("SELECT PDEVICE, PAZONE FROM %1").arg(table), {}, [&](FBStatement &row) {
            for (TMImage *object : FindObjects(row.asInt(0), DeviceLinks))
                object->Params[param] = row.asInt(1);
        });
    };
    zones(QStringLiteral("AZIDEVS"), 3);
    zones(QStringLiteral("AZODEVS"), 4);
    ReadRows(m_database, QStringLiteral("SELECT PDEVICE, PCDEVICE, CTYPE, MODE FROM PCDEVS WHERE CTYPE BETWEEN 0 AND 3"),
             {}, [this](FBStatement &row) {
                 for (TMImage *object : FindObjects(row.asInt(0), DeviceLinks)) {
                     TMImage::TConnectDevices *links[] = {&object->ConnectDevices, &object->ConnectDevicesGuard,
                                                          &object->ConnectDevicesUnGuard, &object->ConnectDevicesAlarm};
                     TMImage::TConnectDevices &list = *links[row.asInt(2)];
                     for (int i = 0; i < MaxLinks; ++i)
                         if (list[i].first == 0) {
                             list[i] = {row.asInt(1), row.asInt(3)};
                             break;
                         }
                 }
             });
}

// The sound of a panel or device goes to every object standing for it,
// read from the table itself: the monitor keeps no copy of PANELS or
// PDEVICES open.
void TMonitorPlans::readSounds()
{
    // SOUND is the sixth column of both tables, as their datasets number it.
    constexpr int SoundField = 5;
    const auto sounds = [this](const QString &table, int tableNumber, TKinds kinds) {
        QList<std::pair<int, QDateTime>> owners;
        ReadRows(m_database, QStringLiteral("SELECT ID, DSOUND FROM %1 WHERE SOUND IS NOT NULL").arg(table), {},
                 [&](FBStatement &row) { owners << std::pair{row.asInt(0), row.asDateTime(1)}; });
        for (const auto &[id, stamp] : owners) {
            const BlobReader read = [this, &table, id = id]() -> std::optional<QByteArray> {
                std::optional<QByteArray> bytes;
                ReadRows(m_database, QStringLiteral("SELECT SOUND FROM %1 WHERE ID = ?").arg(table), {id},
                         [&](FBStatement &row) { bytes = row.asBlob(0); });
                return bytes;
            };
            const QString file = MakeSoundCacheFile({tableNumber, id, SoundField}, stamp, read);
            for (TMImage *object : FindObjects(id, kinds))
                object->WAVFile = file;
        }
    };
    sounds(QStringLiteral("PANELS"), TableNumber::Panels, Panels);
    sounds(QStringLiteral("PDEVICES"), TableNumber::PanelDevices, SoundDevices);
}

void TMonitorPlans::BuildWithoutPlans()
{
    struct TSource
    {
        int kind;
        const char *sql;
    };
    const TSource sources[] = {
        {0, "SELECT ID, NAME, 0 FROM PANELS WHERE ID > 0 ORDER BY ID"},
        {1, "SELECT ID, NAME, DTYPE FROM PDEVICES WHERE ID > 0 ORDER BY ID"},
        {3, "SELECT ID, NAME, 0 FROM AZONES WHERE ID > 0 ORDER BY ID"},
        {6, "SELECT ID, NAME, 0 FROM GZONES WHERE ID > 0 ORDER BY ID"},
    };
    for (const TSource &source : sources) {
        ReadRows(m_database, QString::fromLatin1(source.sql), {}, [&](FBStatement &row) {
            const int id = row.asInt(0);
            const bool enabled = m_isRight(id, ViewRights - source.kind);
            const bool monitored = m_isRight(id, MonitorRights - source.kind);
            if (!enabled && !monitored)
                return;
            auto *object = new TMImage(m_windowHolder);
            object->ObjectType = source.kind;
            object->ObjectID = id;
            // Devices keep their type, by which they offer their commands.
            object->DevType = row.asInt(2);
            object->setToolTip(row.asString(1));
            object->setEnabled(enabled);
            if (monitored)
                m_monitored.insert(object);
            m_windowObjects << object;
        });
    }
    readLinks();
    readSounds();
}

QList<TMImage *> TMonitorPlans::AllObjects() const
{
    QList<TMImage *> objects;
    for (TPlanView *view : ScrollBoxList)
        objects << view->PlanObjects();
    return objects << m_windowObjects;
}

TMImage *TMonitorPlans::FindMenuObject(int objectId, int kind) const
{
    const bool ownKind = kind == 0 || kind == 3 || kind == 4 || kind == 6 || kind == 7;
    return FindObjects(objectId, ownKind ? Of({kind}) : DevicePictures).value(0);
}

TCardLayoutPanel *TMonitorPlans::LayoutOf(const TMImage *object)
{
    return qobject_cast<TCardLayoutPanel *>(object->Shape);
}

TPhotoStrip *TMonitorPlans::StripOf(const TMImage *object)
{
    return qobject_cast<TPhotoStrip *>(object->Shape);
}

QList<TMImage *> TMonitorPlans::FindObjects(int objectId, TKinds kinds) const
{
    QList<TMImage *> found;
    for (TMImage *object : AllObjects()) {
        if (!Contains(kinds, object->ObjectType))
            continue;
        const bool belongs = Contains(GroupFrames, object->ObjectType) ? object->Objects.contains(objectId)
                                                                       : object->ObjectID == objectId;
        if (belongs)
            found << object;
    }
    return found;
}

QList<TMImage *> TMonitorPlans::ObjectsAt(TPlanView *view, const QPoint &canvasPoint) const
{
    QList<TMImage *> found;
    QSet<std::pair<int, int>> seen;
    for (TMImage *object : view->PlanObjects()) {
        // Frames and layouts show through their companion control.
        const bool shown = !object->isHidden() || (object->Shape && !object->Shape->isHidden());
        if (object->ObjectID <= 0 || !shown || !object->geometry().contains(canvasPoint)
            || GetDeviceImageIndex(object->ObjectType, object->DevType) < 0)
            continue;
        if (!seen.contains({object->ObjectID, object->ObjectType})) {
            seen.insert({object->ObjectID, object->ObjectType});
            found << object;
        }
    }
    return found;
}

TPlanView *TMonitorPlans::viewHolding(QWidget *widget) const
{
    for (TPlanView *view : ScrollBoxList)
        if (widget == view->ScrollBoxPlan || view->ScrollBoxPlan->isAncestorOf(widget))
            return view;
    return nullptr;
}

bool TMonitorPlans::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent
        || event->type() == QEvent::ZOrderChange) {
        // A strip shows and hides with its frame, and stays over it.
        if (auto *frame = qobject_cast<TMImage *>(widget))
            if (TPhotoStrip *strip = StripOf(frame)) {
                strip->setVisible(!frame->isHidden());
                strip->raise();
            }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Wheel)
        return PlanMouseWheel(static_cast<QWheelEvent *>(event));
    if (panWithMiddleButton(widget, event))
        return true;
    if (event->type() != QEvent::MouseButtonRelease || !objectsClicked)
        return QWidget::eventFilter(watched, event);
    if (TPlanView *view = viewHolding(widget)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint point = widget->mapTo(view->ScrollBoxPlan, mouse->position().toPoint());
        const QList<TMImage *> objects = ObjectsAt(view, point);
        if (!objects.isEmpty())
            objectsClicked(objects, mouse->button(), mouse->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMonitorPlans::ShowObjectPlan(TMImage *object)
{
    for (int i = 0; i < ScrollBoxList.size(); ++i)
        if (object->parentWidget() == ScrollBoxList[i]->ScrollBoxPlan) {
            ShowPlanPage(i);
            ScrollBoxList[i]->ensureWidgetVisible(object);
            return;
        }
}

void TMonitorPlans::ShowPlanPage(int index)
{
    if (index < 0 || index >= ScrollBoxList.size())
        return;
    PageControlPlans->setCurrentIndex(index);
    for (QToolButton *button : ToolBarPlans->findChildren<QToolButton *>())
        if (button->property("planPage").isValid())
            button->setChecked(button->property("planPage").toInt() == index);
}

int TMonitorPlans::CurrentPage() const
{
    return PageControlPlans->currentIndex();
}

void TMonitorPlans::SetZoom(int zoom)
{
    m_zoom = zoom;
    ComboBoxScale->setCurrentText(PlanZoom::ZoomText(zoom));
    for (TPlanView *view : ScrollBoxList) {
        view->SetZoom(zoom);
        for (TMImage *object : view->PlanObjects())
            if (auto *grid = qobject_cast<TDBGridEh *>(object->Shape)) {
                QFont font = grid->font();
                font.setPointSizeF(QFont().pointSizeF() * zoom / PlanZoom::Normal);
                grid->setFont(font);
                // The columns' widths as the layout gave them at 100 %, kept
                // on the grid the first time the plan is zoomed.
                const QList<TColumnEh *> columns = grid->columns();
                if (!grid->property("normalWidths").isValid()) {
                    QVariantList widths;
                    for (const TColumnEh *column : columns)
                        widths << column->width();
                    grid->setProperty("normalWidths", widths);
                }
                const QVariantList widths = grid->property("normalWidths").toList();
                for (int i = 0; i < columns.size() && i < widths.size(); ++i)
                    columns[i]->setWidth(widths[i].toInt() * zoom / PlanZoom::Normal);
            }
    }
}

void TMonitorPlans::AddPlanSwitch(QAction *action)
{
    ToolBarPlans->insertAction(m_zoomEnd, action);
}

// A typed zoom between the first and the last step applies; anything else
// puts the current zoom back.
void TMonitorPlans::ComboBoxScaleClick()
{
    QString text = ComboBoxScale->currentText();
    const std::optional<int> zoom = PlanZoom::ParseZoomText(text);
    if (zoom && *zoom != m_zoom)
        SetZoom(*zoom);
    else
        ComboBoxScale->setCurrentText(PlanZoom::ZoomText(m_zoom));
}

// Ctrl and the wheel: 10 % more or less per notch; a turn smaller than a
// notch (a touchpad, a fine wheel) counts as one.
bool TMonitorPlans::PlanMouseWheel(QWheelEvent *event)
{
    if (event->modifiers() != Qt::ControlModifier)
        return false;
    const int delta = event->angleDelta().y();
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0) - (delta < 0);
    if (notches != 0) {
        const int zoom = std::clamp(m_zoom + 10 * notches, PlanZoom::Min, PlanZoom::Max);
        if (zoom != m_zoom)
            SetZoom(zoom);
    }
    return true;
}

// The middle button held down drags the plan under the cursor.
bool TMonitorPlans::panWithMiddleButton(QWidget *widget, QEvent *event)
{
    TPlanView *view = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton || !(view = viewHolding(widget)))
            return false;
        m_panFrom = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_panning = view;
        return true;
    case QEvent::MouseMove: {
        if (!m_panning)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint(), moved = at - m_panFrom;
        m_panFrom = at;
        m_panning->horizontalScrollBar()->setValue(m_panning->horizontalScrollBar()->value() - moved.x());
        m_panning->verticalScrollBar()->setValue(m_panning->verticalScrollBar()->value() - moved.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton || !m_panning)
            return false;
        m_panning = nullptr;
        return true;
    default:
        return false;
    }
}
