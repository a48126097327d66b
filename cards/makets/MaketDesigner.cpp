/*
 * Draws and edits card layouts on a zoomable canvas backed by two datasets, one of layouts and one
 * of the objects on them. RebuildCanvas turns the current layout's rows into pairs of widgets, a
 * label that shows the object and a frame above it that takes the mouse, both tagged with the
 * row's ID. A press on a frame selects it, which first posts the previous object's row. An edit
 * makes the object's row current through LocateObject, puts it in edit state, then changes the
 * label and the fields together; the post mostly waits until the selection drops. Rows hold
 * millimetres at 100%, widgets hold pixels scaled by m_zoom.
 */
#include "MaketDesigner.h"

#include "Clock.h"
#include "CommonConvert.h"
#include "DataRec.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ExceptionHandler.h"
#include "Field.h"
#include "FormSelectObject.h"
#include "Pictures.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The object kind a layout's node carries in the tree, and the kind of the
// object picker that offers layouts.
constexpr int maketNodeKind = -16;
constexpr int maketPickerKind = -15;

// Dynamic properties keep on the widgets what QLabel has no member for. RebuildCanvas deletes the
// canvas children that carry objectId, so the background, the outline and the in-place editors
// must not get it.
const char *const idProperty = "objectId";
const char *const kindProperty = "maketKind";
// Column name behind a card field or barcode, whose label shows the column's caption instead.
const char *const fieldProperty = "fieldName";
// Horizontal codes are 0 left, 1 right, 2 centre; vertical ones run 0 top, 1 centre, 2 bottom.
const char *const hAlignProperty = "hAlign";
const char *const vAlignProperty = "vAlign";
const char *const stretchProperty = "stretch";
const char *const transparentProperty = "transparent";

// The hints of the add actions name the kinds in the tree and on new objects.
const QString kindHints[] = {QStringLiteral("Текст"), QStringLiteral("Поле карты"), QStringLiteral("Картинка"),
                             QStringLiteral("Фото"), QStringLiteral("Штрих-код")};

// Splits the kinds by what their ALIGN column means: these store a TMaketTextAlign, the picture
// kinds a TMaketPictureAlign. The kind must therefore be known before ALIGN is read or written.
bool isTextKind(TMaketKind kind)
{
    return kind == TMaketKind::Text || kind == TMaketKind::CardField || kind == TMaketKind::Barcode;
}

// A press on a frame turns into a move only beyond this distance on either axis, so a click with a
// slight shake leaves the object where it is.
QSize dragThreshold()
{
    const int d = QApplication::startDragDistance();
    return {d, d};
}

QVariant value(DataSet *dataSet, const char *field)
{
    return dataSet->fieldValue(QLatin1String(field));
}

void setValue(DataSet *dataSet, const char *field, const QVariant &v)
{
    dataSet->fieldByName(QLatin1String(field))->setValue(v);
}

// Opens the row only from Browse. A row already in Edit or Insert stays as it is, so several
// changes, or the first ones after an append, gather in one post.
void editRow(DataSet *dataSet)
{
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
}

QImage pictureOf(const QByteArray &bytes)
{
    // QBuffer works on the array it is pointed at and needs a non-const one. The copy is declared
    // first so that it outlives the buffer.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return LoadPicture(buffer, false).image;
}

} // namespace

// The card's outline: dash-dot in the button-shadow colour, filled while
// the layout has no background.
class TCardOutline : public QWidget
{
public:
    using QWidget::QWidget;
    bool filled = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (filled)
            painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DashDotLine));
        // A one-pixel pen draws the right and bottom edges one pixel past the rectangle. A widget
        // 100 wide has columns 0 to 99, so the rectangle is narrowed to 99 to keep the edge
        // inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The frame over an object: it, not the object, takes the mouse.
class TMaketFrame : public QWidget
{
public:
    TMaketFrame(TMaketDesigner &designer, QWidget *parent) : QWidget(parent), m_designer(designer)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // The label this frame covers; null while the frame is still being drawn, until CanvasRelease
    // creates the label.
    QLabel *control = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The middle button pans and leaves the selection alone. Any other button selects, the right
    // one too, so that the context menu's actions apply to the object under the pointer.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::MiddleButton) {
            m_designer.PanStart(event->globalPosition().toPoint());
            return;
        }
        m_designer.SelectFrame(this);
        m_press = event->pos();
        m_pressed = event->button() == Qt::LeftButton && m_designer.isEditable();
        m_moving = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed)
            return;
        const QPoint offset = event->pos() - m_press; // the frame moves along: offsets are steps
        // Once past the threshold the move goes on until release, even if the pointer comes back.
        // With a threshold of 10, an offset of 10 does nothing and 11 starts the move, whose first
        // step is the whole offset, so the object catches up with the pointer.
        if (!m_moving && (qAbs(offset.x()) > dragThreshold().width() || qAbs(offset.y()) > dragThreshold().height()))
            m_moving = true;
        if (m_moving)
            m_designer.FrameDragged(this, offset);
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = m_moving = false; }
    // The first press of the double click has already selected this frame, so the action's enabled
    // state speaks for this object.
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (m_designer.ActionChange->isEnabled())
            m_designer.ActionChangeExecute();
    }

private:
    TMaketDesigner &m_designer;
    QPoint m_press;
    bool m_pressed = false, m_moving = false;
};

// One of the eight grab handles of the selected frame.
class TMaketHandle : public QWidget
{
public:
    // Handles 1 to 4 are the corners, 5 to 8 the sides, vertical and horizontal in turn. The
    // cursor table follows that order, and HandleCentre and HandleDrag take the same number, so
    // the three must agree; a number outside 1 to 8 would read past the table.
    TMaketHandle(TMaketDesigner &designer, int number, QWidget *parent)
        : QWidget(parent), number(number), m_designer(designer)
    {
        static const Qt::CursorShape cursors[] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeHorCursor,
                                                  Qt::SizeVerCursor,   Qt::SizeHorCursor};
        setCursor(cursors[number - 1]);
        setFixedSize(4, 4);
        // The black palette colour shows only with automatic filling, as the class paints nothing
        // itself.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
    }
    const int number;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_press = event->pos();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // No threshold here: any offset resizes. placeHandles moves the handle along with the
        // frame, so each offset from the press point is a new step and not the whole way.
        if (m_pressed && event->pos() != m_press)
            m_designer.HandleDragged(this, event->pos() - m_press);
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = false; }

private:
    TMaketDesigner &m_designer;
    QPoint m_press;
    bool m_pressed = false;
};

TMaketDesigner::TMaketDesigner(TMaketDesignerTables tables, QWidget *parent) : QWidget(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("TabSheetMakets"));
    // The order matters: createLayout puts the actions into menus and toolbars, and fillFieldList
    // fills a combo box that createLayout creates.
    createActions();
    createLayout();
    fillFieldList();
    // The current layout changes: its objects are read once the detail follows.
    DataSet::Event scrolled = m_tables.makets->afterScroll;
    // The handler installed earlier is kept and runs first, so its owner still hears of every
    // scroll.
    m_tables.makets->afterScroll = [this, scrolled](DataSet &d) {
        if (scrolled)
            scrolled(d);
        // Passing the designer as context drops the pending call if the designer is destroyed
        // before it runs.
        QTimer::singleShot(0, this, [this] {
            if (!m_rebuilding)
                RebuildCanvas();
        });
    };
}

TMaketDesigner::~TMaketDesigner() = default;

// The askPictureFile callback, when set, replaces both dialogs. A cancelled dialog gives an empty
// name, which the callers check.
QString TMaketDesigner::choosePictureFile(bool save)
{
    if (askPictureFile)
        return askPictureFile(save);
    return save ? QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("PNG (*.png);;JPEG (*.jpg)"))
                : QFileDialog::getOpenFileName(this, QString(), QString(),
                                               QStringLiteral("Изображения (*.jpg *.jpeg *.png *.bmp)"));
}

void TMaketDesigner::createActions()
{
    auto make = [this](const QString &text, const QString &hint = QString()) {
        auto *action = new QAction(text, this);
        action->setToolTip(hint.isEmpty() ? QString(text).remove(u'&') : hint);
        return action;
    };
    m_addGroup = new QActionGroup(this);
    // Optional exclusion lets a second click on the checked action switch drawing off again; a
    // plain exclusive group would keep one kind armed for good.
    m_addGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QStringList addCaptions{QStringLiteral("&Текст"), QStringLiteral("&Поле карты"), QStringLiteral("&Картинка"),
                                  QStringLiteral("&Фото"), QStringLiteral("&Штрих-код")};
    for (int i = 0; i < addCaptions.size(); ++i) {
        QAction *action = make(addCaptions[i], kindHints[i]);
        action->setCheckable(true);
        // The data is the kind's number, cast back to TMaketKind in CanvasRelease, so the order of
        // the captions, of kindHints and of the enum must match. The fourth caption stores 4 and
        // takes its hint from kindHints[3].
        action->setData(i + 1);
        m_addGroup->addAction(action);
        // Runs for the operator's click only: setChecked does not emit triggered, so
        // ActionDuplicateExecute can arm a kind without coming through here.
        connect(action, &QAction::triggered, this, [this] {
            postObjects();
            Canvas->setCursor(checkedAddAction() ? Qt::CrossCursor : Qt::ArrowCursor);
        });
        m_addActions << action;
    }
    ActionLabel = m_addActions[0];
    ActionDBText = m_addActions[1];
    ActionImage = m_addActions[2];
    ActionPhoto = m_addActions[3];
    ActionBarcode = m_addActions[4];
    ActionChange = make(QStringLiteral("Изменить"));
    ActionFont = make(QStringLiteral("Шрифт..."));
    ActionFontColor = make(QStringLiteral("Цвет..."));
    ActionColor = make(QStringLiteral("Цвет заливки..."));
    ActionTransparent = make(QStringLiteral("Прозрачный"));
    ActionUpperCase = make(QStringLiteral("ВСЕ ПРОПИСНЫЕ"));
    ActionLowerCase = make(QStringLiteral("все строчные"));
    ActionStretch = make(QStringLiteral("Растянуть"));
    ActionDuplicate = make(QStringLiteral("Дубликат"));
    ActionDelete = make(QStringLiteral("Удалить"));
    for (QAction *a : {ActionTransparent, ActionUpperCase, ActionLowerCase, ActionStretch})
        a->setCheckable(true);
    const QStringList aligns{QStringLiteral("По левому краю"), QStringLiteral("лево-центр"), QStringLiteral("лево-низ"),
                             QStringLiteral("По центру"),      QStringLiteral("центр-центр"), QStringLiteral("центр-низ"),
                             QStringLiteral("По правому краю"), QStringLiteral("право-центр"), QStringLiteral("право-низ")};
    // A tag combines both directions as horizontal group times three plus vertical position. The
    // caption for centre and bottom is number 5: 5 / 3 is group 1, centre, and 5 % 3 is 2, bottom.
    for (int tag = 0; tag < aligns.size(); ++tag) {
        QAction *action = make(aligns[tag]);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tag] { ActionAlignExecute(tag); });
        AlignActions << action;
    }
    const QStringList moves{QStringLiteral("Влево"), QStringLiteral("Вправо"), QStringLiteral("Вверх"),
                            QStringLiteral("Вниз"), QStringLiteral("Уменьшить ширину"), QStringLiteral("Увеличить ширину"),
                            QStringLiteral("Уменьшить высоту"), QStringLiteral("Увеличить высоту")};
    // Captions, steps and keys are parallel lists. The first four entries move and the last four
    // resize, and createLayout cuts the list in two at that point for its submenus. A step is one
    // pixel on the canvas as zoomed.
    const TMoveResize steps[] = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0},
                                 {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}, {0, 0, 0, 1}};
    const QKeySequence keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                 Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Up,
                                 Qt::CTRL | Qt::Key_Down};
    for (int i = 0; i < moves.size(); ++i) {
        QAction *action = make(moves[i]);
        action->setShortcut(keys[i]);
        action->setShortcutContext(Qt::WidgetShortcut); // only while the canvas has focus
        connect(action, &QAction::triggered, this, [this, step = steps[i]] { MoveResize(step); });
        MoveActions << action;
    }
    ActionMaketLoad = make(QStringLiteral("Загрузить фон..."));
    ActionMaketSave = make(QStringLiteral("Сохранить фон..."));
    ActionMaketStretch = make(QStringLiteral("Растянуть фон"));
    ActionMaketStretch->setCheckable(true);
    ActionMaketClear = make(QStringLiteral("Очистить фон"));
    ActionPreview = make(QStringLiteral("П&росмотр..."), QStringLiteral("Просмотр макета"));
    ActionPrint = make(QStringLiteral("&Печать"), QStringLiteral("Печать макета"));

    connect(ActionChange, &QAction::triggered, this, &TMaketDesigner::ActionChangeExecute);
    connect(ActionDuplicate, &QAction::triggered, this, &TMaketDesigner::ActionDuplicateExecute);
    connect(ActionDelete, &QAction::triggered, this, &TMaketDesigner::ActionDeleteExecute);
    connect(ActionTransparent, &QAction::triggered, this, &TMaketDesigner::ActionTransparentExecute);
    // The two case actions share one setting: 1 upper, 2 lower, and 0 when the checked one is
    // switched off.
    connect(ActionUpperCase, &QAction::triggered, this, [this](bool on) { ActionCaseExecute(on ? 1 : 0); });
    connect(ActionLowerCase, &QAction::triggered, this, [this](bool on) { ActionCaseExecute(on ? 2 : 0); });
    connect(ActionStretch, &QAction::triggered, this, [this](bool on) {
        if (!LocateObject())
            return;
        editRow(m_tables.objects);
        m_curObject->setProperty(stretchProperty, on);
        m_curObject->setScaledContents(on);
        // ALIGN packs both flags into one value, so the transparency has to be written again
        // together with the new stretch or it would be lost.
        const TMaketPictureAlign align{on, m_curObject->property(transparentProperty).toBool()};
        setValue(m_tables.objects, "ALIGN", align.stored());
    });
    connect(ActionFont, &QAction::triggered, this, [this] {
        if (!LocateObject())
            return;
        QFont font = m_curObject->font();
        // The dialog works with the size at 100%. At 200% a label font of 26 px is offered as 13,
        // and a chosen 20 goes back to the label as 40. The lower bound of 1 is there because
        // QFont does not accept a pixel size of zero.
        font.setPixelSize(qMax(1, font.pixelSize() * 100 / m_zoom));
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, this);
        if (!ok)
            return;
        editRow(m_tables.objects);
        // A font set in points reports a pixelSize of -1, so the real size is asked of QFontInfo.
        font.setPixelSize(qMax(1, QFontInfo(font).pixelSize() * m_zoom / 100));
        m_curObject->setFont(font);
        StoreLook();
    });
    for (QAction *action : {ActionFontColor, ActionColor})
        connect(action, &QAction::triggered, this, [this, action] {
            if (!LocateObject())
                return;
            const QPalette::ColorRole role = action == ActionColor ? QPalette::Window : QPalette::WindowText;
            const QColor color = QColorDialog::getColor(m_curObject->palette().color(role), this);
            if (!color.isValid())
                return;
            editRow(m_tables.objects);
            QPalette p = m_curObject->palette();
            p.setColor(role, color);
            m_curObject->setPalette(p);
            if (action == ActionColor) {
                // A fill colour shows only on a label that fills its background, so choosing one
                // ends transparency. setChecked does not fire the action's handler; it only brings
                // the check mark into line.
                m_curObject->setAutoFillBackground(true);
                ActionTransparent->setChecked(false);
            }
            StoreLook();
        });
    connect(ActionMaketLoad, &QAction::triggered, this, [this] {
        QFile f(choosePictureFile(false));
        // A cancelled choice or an unreadable file leaves before editRow, so the layout's row is
        // not opened for nothing.
        if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        editRow(m_tables.makets);
        Field *image = m_tables.makets->fieldByName(QStringLiteral("IMAGE"));
        MarkBlobModified(image);
        image->setValue(f.readAll());
        // DIMAGE records when the picture changed; clearing the background sets it as well. The
        // row stays in edit state here, and LoadBackground draws from its unposted values.
        setValue(m_tables.makets, "DIMAGE", AppClock().now());
        LoadBackground();
    });
    connect(ActionMaketSave, &QAction::triggered, this, [this] {
        const QString file = choosePictureFile(true);
        // Saves the decoded picture at its own size, not as stretched on screen, and encodes it
        // anew in the format the file's extension names. The stored bytes are not copied.
        if (!file.isEmpty() && !ImageMaket->pixmap().isNull())
            ImageMaket->pixmap().save(file);
    });
    connect(ActionMaketStretch, &QAction::triggered, this, [this](bool on) {
        editRow(m_tables.makets);
        setValue(m_tables.makets, "ALIGN", on ? 1 : 0);
        LoadBackground();
    });
    connect(ActionMaketClear, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(QStringLiteral("Очистить фон макета ?"), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
            return;
        editRow(m_tables.makets);
        m_tables.makets->fieldByName(QStringLiteral("IMAGE"))->clear();
        setValue(m_tables.makets, "DIMAGE", AppClock().now());
        LoadBackground();
    });
    for (QAction *action : {ActionPreview, ActionPrint})
        connect(action, &QAction::triggered, this, [this, action] {
            // Taking the focus makes a size box that was being typed in finish and store its value
            // before the layout is shown or printed.
            Canvas->setFocus();
            if (currentMaketId() == 0) {
                ShowMessageDlg(QStringLiteral("Не выбран макет."), QMessageBox::Critical, QMessageBox::Ok);
                return;
            }
            // Posts the pending changes of the selected object before the callback runs. The
            // callback gets true for printing and false for a preview.
            DropSelection();
            if (previewMaket)
                previewMaket(action == ActionPrint);
        });
}

void TMaketDesigner::createLayout()
{
    TreeViewMakets = new QTreeWidget;
    TreeViewMakets->setObjectName(QStringLiteral("TreeViewMakets"));
    TreeViewMakets->setHeaderHidden(true);
    TreeViewMakets->setIndentation(23);
    connect(TreeViewMakets, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // Clicks are ignored while the tree is being refilled.
        if (m_rebuilding)
            return;
        // A layout's node names the layout; an object's node the object, and its layout as its kind.
        const TTreeData data = GetTreeData(item);
        const bool object = data.DataSource == m_tables.objects;
        const int maketId = object ? data.ObjectType : data.PObject;
        const int objectId = object ? data.PObject : 0;
        if (maketId != currentMaketId())
            m_tables.makets->locate(QStringLiteral("ID"), maketId);
        if (objectId != 0)
            if (TMaketFrame *frame = frameOf(objectId))
                SelectFrame(frame);
    });

    Canvas = new QWidget;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->setFocusPolicy(Qt::StrongFocus);
    // The canvas is a plain QWidget, so its mouse and wheel events are handled in eventFilter.
    Canvas->installEventFilter(this);
    // The move actions have widget shortcuts, which fire only for a widget that owns them and has
    // the focus, so they are added to the canvas itself.
    Canvas->addActions(MoveActions);
    ImageMaket = new QLabel(Canvas);
    // Background and outline let the mouse through; otherwise they would take the presses that
    // start a drawing or drop the selection.
    ImageMaket->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShapeMaket = new TCardOutline(Canvas);
    ShapeMaket->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShapeMaket->setObjectName(QStringLiteral("ShapeMaket"));
    EditMObject = new QPlainTextEdit(Canvas);
    EditMObject->hide();
    EditMObject->installEventFilter(this);
    ComboBoxMObject = new QComboBox(Canvas);
    ComboBoxMObject->setMaxVisibleItems(32);
    ComboBoxMObject->hide();
    ComboBoxMObject->installEventFilter(this);
    // The context menu: every action on objects, grouped as in the menus.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenuMaket"));
    popup->addMenu(QStringLiteral("&Добавить"))->addActions(m_addActions);
    popup->addActions({ActionChange, ActionFont, ActionFontColor, ActionColor, ActionTransparent});
    popup->addMenu(QStringLiteral("Выравнивание"))->addActions(AlignActions);
    popup->addActions({ActionUpperCase, ActionLowerCase, ActionStretch});
    popup->addMenu(QStringLiteral("Перемещение"))->addActions(MoveActions.mid(0, 4));
    popup->addMenu(QStringLiteral("Размер"))->addActions(MoveActions.mid(4, 4));
    popup->addSeparator();
    popup->addActions({ActionDuplicate, ActionDelete});
    popup->addSeparator();
    popup->addActions({ActionMaketLoad, ActionMaketSave, ActionMaketStretch, ActionMaketClear});
    Canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Canvas, &QWidget::customContextMenuRequested, this,
            [this, popup](QPoint at) { popup->popup(Canvas->mapToGlobal(at)); });
    ScrollBoxMaket = new QScrollArea;
    ScrollBoxMaket->setObjectName(QStringLiteral("ScrollBoxMaket"));
    // The scroll area does not resize its widget by default, so the scroll range follows the size
    // LoadBackground gives the canvas.
    ScrollBoxMaket->setWidget(Canvas);
    ScrollBoxMaket->setBackgroundRole(QPalette::Base);

    DBEditW = new QSpinBox;
    DBEditH = new QSpinBox;
    for (QSpinBox *edit : {DBEditW, DBEditH}) {
        // Typed freely: the column's bounds judge what is left in the box,
        // and a size outside them is refused naming the field, not cut.
        edit->setRange(0, 999999);
        edit->setSuffix(QStringLiteral(" мм"));
        connect(edit, &QSpinBox::editingFinished, this, [this, edit] {
            if (currentMaketId() == 0 || !isEditable())
                return;
            DataSet *makets = m_tables.makets;
            Field *size = makets->fieldByName(edit == DBEditW ? QStringLiteral("W") : QStringLiteral("H"));
            // editingFinished also comes when the box merely loses focus; an unchanged value must
            // not open the layout's row.
            if (size->asInteger() == edit->value())
                return;
            editRow(makets);
            // A value the column refuses leaves the operator in the same box with the text
            // selected, ready to be typed over. An accepted one is posted at once and the
            // background is redrawn at the new size.
            if (!RunGuarded([&] { size->setText(QString::number(edit->value())); }, this)) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                return;
            }
            PostTable(makets);
            LoadBackground();
        });
    }
    ComboBoxScale = new QComboBox;
    ComboBoxScale->setEditable(true);
    ComboBoxScale->addItems({"10%", "25%", "50%", "75%", "100%", "150%", "200%", "300%", "400%", "500%"});
    ComboBoxScale->setCurrentText(QStringLiteral("100%"));
    // textActivated comes from the operator's choice or Enter, not from setCurrentText, so
    // ApplyZoomText can correct the text without calling itself.
    connect(ComboBoxScale, &QComboBox::textActivated, this, &TMaketDesigner::ApplyZoomText);
    DBTextXYWH = new QLabel;
    DBTextXYWH->setObjectName(QStringLiteral("PanelXYWH"));

    ActionToolBarMaket = new QToolBar(QStringLiteral("Панель инструментов макета"));
    ActionToolBarMaket->addActions(m_addActions);
    ActionToolBarMaket->addSeparator();
    ActionToolBarMaket->addActions({ActionChange, ActionFont, ActionFontColor, ActionColor, ActionTransparent,
                                    ActionUpperCase, ActionLowerCase, ActionStretch, ActionDuplicate, ActionDelete});
    ActionToolBarMaket->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionToolBarMaketBack = new QToolBar(QStringLiteral("Панель фона макета"));
    ActionToolBarMaketBack->addActions({ActionMaketLoad, ActionMaketSave, ActionMaketStretch, ActionMaketClear});
    ActionToolBarMaketBack->addSeparator();
    ActionToolBarMaketBack->addActions({ActionPreview, ActionPrint});
    ActionToolBarMaketBack->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto *props = new QHBoxLayout;
    props->addWidget(new QLabel(QStringLiteral("Ширина")));
    props->addWidget(DBEditW);
    props->addWidget(new QLabel(QStringLiteral("Высота")));
    props->addWidget(DBEditH);
    props->addWidget(new QLabel(QStringLiteral("Масштаб")));
    props->addWidget(ComboBoxScale);
    props->addWidget(ActionToolBarMaketBack);
    props->addStretch();
    props->addWidget(DBTextXYWH);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(ActionToolBarMaket);
    rightLayout->addLayout(props);
    rightLayout->addWidget(ScrollBoxMaket, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(TreeViewMakets);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    (new QHBoxLayout(this))->addWidget(splitter);
    layout()->setContentsMargins(0, 0, 0, 0);
    // Nothing is selected yet, so the actions on objects start disabled. DropSelection walks the
    // same list and ShowSelection enables the actions again; a new action on objects has to be
    // added in all three places.
    for (QAction *a : QList<QAction *>{ActionChange, ActionFont, ActionFontColor, ActionColor, ActionTransparent,
                                       ActionUpperCase, ActionLowerCase, ActionStretch, ActionDuplicate, ActionDelete}
                          + AlignActions + MoveActions)
        a->setEnabled(false);
}

// One item per visible owner field with a label, then the journal's fields.
void TMaketDesigner::fillFieldList()
{
    // Runs again on every show, so captions and visibility changed in the meantime are picked up.
    // The owner table is optional; without it the list holds just the journal's fields.
    m_fieldList.clear();
    if (m_tables.cards)
        for (const Field *field : m_tables.cards->fields())
            if (field->isVisible() && !field->displayLabel().trimmed().isEmpty())
                m_fieldList.append({field->displayLabel(), field->fieldName()});
    const QList<QPair<QString, QString>> journal{
        {QStringLiteral("Дата"), QStringLiteral("CDate")},       {QStringLiteral("Время"), QStringLiteral("CTime")},
        {QStringLiteral("Дата и время"), QStringLiteral("CDateTime")}, {QStringLiteral("Событие"), QStringLiteral("CEvent")},
        {QStringLiteral("Комментарий"), QStringLiteral("CComment")}, {QStringLiteral("Объект"), QStringLiteral("LOBJECT")},
        {QStringLiteral("Вход в"), QStringLiteral("LAZONEIN")},   {QStringLiteral("Выход из"), QStringLiteral("LAZONEOUT")}};
    m_fieldList += journal;
    ComboBoxMObject->clear();
    // Each item carries its column name as data, which CommitInPlace stores with the object.
    for (const auto &item : m_fieldList)
        ComboBoxMObject->addItem(item.first, item.second);
}

// Compares without regard to case, since a label's text may have been turned to capitals or small
// letters. If a caption occurs twice the first entry wins, so an owner field goes before a journal
// field. An unknown caption gives an empty name.
QString TMaketDesigner::fieldNameOfText(const QString &text) const
{
    for (const auto &item : m_fieldList)
        if (item.first.compare(text, Qt::CaseInsensitive) == 0)
            return item.second;
    return QString();
}

// Returns 0 when there is no current layout, and the callers test for that value.
int TMaketDesigner::currentMaketId() const
{
    DataSet *makets = m_tables.makets;
    return makets->isActive() && !makets->isEmpty() ? value(makets, "ID").toInt() : 0;
}

// A row already being edited or inserted counts as editable without asking mayEdit again, so a
// started edit can be finished. If no mayEdit callback is set, editing is allowed.
bool TMaketDesigner::isEditable() const
{
    const DataSet *makets = m_tables.makets;
    if (!makets->isActive() || makets->isEmpty())
        return false;
    return makets->state() == DataSetState::Edit || makets->state() == DataSetState::Insert || !mayEdit || mayEdit();
}

// Brings the controls into line with the layout's state. It judges the background by the pixmap in
// ImageMaket, so it has to run after the picture was set, as it does at the end of LoadBackground.
void TMaketDesigner::DataSourceMaketsStateChange()
{
    const bool editable = isEditable();
    for (QAction *a : m_addActions)
        a->setEnabled(editable);
    DBEditW->setReadOnly(!editable);
    DBEditH->setReadOnly(!editable);
    ActionMaketLoad->setEnabled(editable);
    const bool background = !ImageMaket->pixmap().isNull();
    ActionMaketSave->setEnabled(background);
    ActionMaketClear->setEnabled(editable && background);
    ActionMaketStretch->setEnabled(editable && background);
    // With the frames hidden and the labels letting the mouse through, a press on an object
    // reaches the canvas and selects nothing.
    for (TMaketFrame *frame : frames())
        frame->setVisible(editable);
    if (!editable)
        DropSelection();
    static_cast<TCardOutline *>(ShapeMaket)->filled = !background;
    ShapeMaket->update();
}

void TMaketDesigner::LoadBackground()
{
    const int maketId = currentMaketId();
    // Millimetres become pixels first and are zoomed after that: at 200% the width is twice
    // mmToPixel of the stored one. Without a layout both sizes are 0, so background and outline
    // vanish.
    const int w = maketId ? mmToPixel(value(m_tables.makets, "W").toDouble()) * m_zoom / 100 : 0;
    const int h = maketId ? mmToPixel(value(m_tables.makets, "H").toDouble()) * m_zoom / 100 : 0;
    const QImage image = maketId ? pictureOf(value(m_tables.makets, "IMAGE").toByteArray()) : QImage();
    // Bit 0 of the layout's ALIGN is the stretch flag that ActionMaketStretch writes.
    const bool stretch = maketId && (value(m_tables.makets, "ALIGN").toInt() & 1);
    ImageMaket->setScaledContents(stretch);
    ImageMaket->setPixmap(QPixmap::fromImage(image));
    ImageMaket->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageMaket->setGeometry(0, 0, w, h);
    ShapeMaket->setGeometry(0, 0, w, h);
    // The outline under the background, both under every object.
    ImageMaket->lower();
    ShapeMaket->lower();
    ActionMaketStretch->setChecked(stretch);
    const QSignalBlocker b1(DBEditW), b2(DBEditH);
    DBEditW->setValue(maketId ? value(m_tables.makets, "W").toInt() : 0);
    DBEditH->setValue(maketId ? value(m_tables.makets, "H").toInt() : 0);
    // Leaves a margin of 40 pixels past the card and keeps at least 200 each way. A card of 500 by
    // 100 pixels gives a canvas of 540 by 200.
    Canvas->resize(qMax(w + 40, 200), qMax(h + 40, 200));
    DataSourceMaketsStateChange();
}

TMaketKind TMaketDesigner::kindOf(const QLabel *control) const
{
    return TMaketKind(control->property(kindProperty).toInt());
}

// The control of the current MOBJECTS row, as the layout's readers show it.
QLabel *TMaketDesigner::CreateObjectControl(TMaketKind kind)
{
    DataSet *objects = m_tables.objects;
    auto *control = new QLabel(Canvas);
    control->setProperty(kindProperty, int(kind));
    // The label stays out of the mouse's way; the frame above it takes the presses.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    control->setToolTip(kindHints[int(kind) - 1]);
    // A row just appended has no alignment yet, so a null value goes to fromStored in its place.
    const QVariant align = objects->state() == DataSetState::Insert ? QVariant() : value(objects, "ALIGN");
    const QByteArray image = value(objects, "IMAGE").toByteArray();
    if (isTextKind(kind)) {
        control->setWordWrap(true);
        const TMaketTextAlign a = TMaketTextAlign::fromStored(align);
        control->setProperty(hAlignProperty, a.horizontal);
        control->setProperty(vAlignProperty, a.vertical);
        control->setAlignment(a.alignment());
        QFont font = control->font();
        // The starting font is 13 px at 100%, so 26 px at 200%, and never below 1. It and the hint
        // as text stand until a stored look replaces them.
        font.setPixelSize(qMax(1, 13 * m_zoom / 100));
        control->setFont(font);
        control->setText(kindHints[int(kind) - 1]);
        SetLabelCharCase(*control, 0);
        // Bytes that do not parse as a record leave the label with the defaults set above.
        if (const auto rec = TDataRec::fromBytes(image))
            DataRecToControl(*rec, *control, m_zoom);
        // For a card field or barcode the record's text is the column name. It moves to the
        // property, from where StoreLook can take it back, and the label shows the caption.
        // Without stored bytes the text is still the hint and must not be taken for a column.
        if (kind != TMaketKind::Text && !image.isEmpty()) {
            control->setProperty(fieldProperty, control->text());
            control->setText(MaketFieldLabel(control->text(), m_tables.cards, m_tables.events));
        }
    } else {
        const TMaketPictureAlign a = TMaketPictureAlign::fromStored(align, kind);
        control->setProperty(stretchProperty, a.stretch);
        control->setProperty(transparentProperty, a.transparent);
        control->setScaledContents(a.stretch);
        if (kind == TMaketKind::Picture)
            control->setPixmap(QPixmap::fromImage(pictureOf(image)));
        else
            control->setFrameShape(QFrame::Box);
        // Applies to both picture kinds and lasts only until PlaceObject or MoveResize sets the
        // real bounds.
        control->resize(75, 100);
    }
    return control;
}

TMaketFrame *TMaketDesigner::CreateFrame(int objectId)
{
    auto *frame = new TMaketFrame(*this, Canvas);
    frame->setProperty(idProperty, objectId);
    frame->setVisible(isEditable());
    return frame;
}

// Uses dynamic_cast because TMaketFrame has no Q_OBJECT, so Qt's own casts and searches cannot
// tell it from another widget. A frame that is still being drawn is in the result too, though it
// has no ID yet.
QList<TMaketFrame *> TMaketDesigner::frames() const
{
    QList<TMaketFrame *> result;
    for (QObject *child : Canvas->children())
        if (auto *frame = dynamic_cast<TMaketFrame *>(child))
            result << frame;
    return result;
}

// Returns null for an ID that is not on the canvas. A frame without the property reads as 0, which
// is no object's number, as nextObjectId starts at 1.
TMaketFrame *TMaketDesigner::frameOf(int objectId) const
{
    for (TMaketFrame *frame : frames())
        if (frame->property(idProperty).toInt() == objectId)
            return frame;
    return nullptr;
}

QRect TMaketDesigner::objectBounds(int objectId) const
{
    const TMaketFrame *frame = frameOf(objectId);
    return frame ? frame->geometry() : QRect();
}

// Gives label and frame the same rectangle, and every later move keeps them equal. A row with a
// null X was never placed, so both keep the geometry they have.
void TMaketDesigner::PlaceObject(QLabel *control, TMaketFrame *frame)
{
    DataSet *objects = m_tables.objects;
    if (value(objects, "X").isNull())
        return;
    auto px = [this, objects](const char *field) { return mmToPixel(value(objects, field).toDouble()) * m_zoom / 100; };
    const QRect bounds(px("X"), px("Y"), px("W"), px("H"));
    control->setGeometry(bounds);
    frame->setGeometry(bounds);
}

void TMaketDesigner::RebuildCanvas()
{
    // Before the designer is first shown there is nothing worth drawing; showEvent builds the
    // canvas then.
    if (!isVisible() && !testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    // An open editor writes through m_curObject, so it has to finish before DropSelection clears
    // that pointer and the labels are deleted.
    CommitInPlace();
    BeginWait();
    auto end = qScopeGuard([] { EndWait(); });
    DropSelection();
    // Looks at direct children only, so the inner parts of the editors are left alone. The search
    // returns a list of its own, which makes deleting inside the loop possible.
    for (QWidget *child : Canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property(idProperty).isValid() || dynamic_cast<TMaketHandle *>(child))
            delete child;
    // The label it pointed to has just been deleted.
    m_lastSelected = nullptr;
    LoadBackground();
    DataSet *objects = m_tables.objects;
    const int maketId = currentMaketId();
    if (maketId == 0 || !objects->isActive())
        return;
    // The walk moves the table's current row, so the place is kept and restored, and bound
    // controls are held still meanwhile.
    const Bookmark position = objects->bookmark();
    objects->disableControls();
    for (objects->first(); !objects->eof(); objects->next()) {
        if (value(objects, "PMAKET").toInt() != maketId)
            continue;
        const int kind = value(objects, "OBJECTTYPE").toInt();
        // Checked before the cast, because the kind also indexes kindHints, which has five
        // entries.
        if (kind < 1 || kind > 5)
            continue;
        QLabel *control = CreateObjectControl(TMaketKind(kind));
        const int id = value(objects, "ID").toInt();
        control->setProperty(idProperty, id);
        TMaketFrame *frame = CreateFrame(id);
        frame->control = control;
        PlaceObject(control, frame);
        // Done after the text is final: a card field got its caption in place of the column name,
        // and the caption has to take the stored case too.
        if (isTextKind(TMaketKind(kind)))
            control->setText(ApplyCharCase(control->text(), LabelCharCase(*control)));
        control->show();
        // Each frame goes above its own label, and later rows go above earlier ones, so where
        // objects overlap the later one takes the press.
        frame->raise();
    }
    objects->gotoBookmark(position);
    objects->enableControls();
}

void TMaketDesigner::RebuildMaketTree()
{
    // Marks the refill for the handlers that must not react to it; the guard clears the mark on
    // the early return as well.
    m_rebuilding = true;
    auto end = qScopeGuard([this] { m_rebuilding = false; });
    TreeViewMakets->clear();
    DataSet *makets = m_tables.makets;
    if (!makets->isActive())
        return;
    const int current = currentMaketId();
    QTreeWidgetItem *currentNode = nullptr;
    makets->disableControls();
    const Bookmark position = makets->bookmark();
    for (makets->first(); !makets->eof(); makets->next()) {
        auto *node = new QTreeWidgetItem(TreeViewMakets, {value(makets, "NAME").toString()});
        // The data the layout pickers copy their nodes by.
        SetTreeData(node, {value(makets, "ID").toInt(), maketNodeKind, makets, {}});
        if (value(makets, "ID").toInt() == current)
            currentNode = node;
    }
    // Back on the operator's layout before the objects are read, since they belong to the current
    // one.
    makets->gotoBookmark(position);
    makets->enableControls();
    DataSet *objects = m_tables.objects;
    // Only the current layout's node lists its objects. A row of an unknown kind still gets a node
    // here, with an empty caption, while the canvas leaves it out.
    if (currentNode && objects->isActive()) {
        const Bookmark at = objects->bookmark();
        objects->disableControls();
        for (objects->first(); !objects->eof(); objects->next()) {
            const int kind = value(objects, "OBJECTTYPE").toInt();
            if (value(objects, "PMAKET").toInt() != current)
                continue;
            auto *child = new QTreeWidgetItem(currentNode, {kind >= 1 && kind <= 5 ? kindHints[kind - 1] : QString()});
            SetTreeData(child, {value(objects, "ID").toInt(), current, objects, {}});
        }
        objects->gotoBookmark(at);
        objects->enableControls();
        currentNode->setExpanded(true);
    }
}

void TMaketDesigner::TableAfterRefresh(const DataSet *table)
{
    // The walk would post a layout or object the operator is still editing.
    if (IsEditing(m_tables.makets) || IsEditing(m_tables.objects))
        return;
    RebuildMaketTree();
    // Open layout pickers are filled from this tree, so they follow a refresh of the layouts but
    // not one of the objects.
    if (table == m_tables.makets)
        TFormSelectObject::RefillOpen(maketPickerKind, TreeViewMakets);
}

// Makes the selected object's row current; the editing methods call it before they touch a field.
// If the row is current already, an edit in progress is left open, otherwise pending changes are
// posted before the table moves. Returns false without a selection or when the row is gone. The
// search uses layout and ID together, because object numbers start at 1 in each layout and repeat
// between them.
bool TMaketDesigner::LocateObject()
{
    if (!m_curObject)
        return false;
    DataSet *objects = m_tables.objects;
    const int maketId = currentMaketId();
    const int id = m_curObject->property(idProperty).toInt();
    if (objects->isActive() && !objects->isEmpty() && value(objects, "PMAKET").toInt() == maketId
        && value(objects, "ID").toInt() == id)
        return true;
    postObjects();
    return objects->locate(QStringLiteral("PMAKET;ID"), QVariantList{maketId, id});
}

void TMaketDesigner::postObjects()
{
    PostTable(m_tables.objects);
}

void TMaketDesigner::SelectFrame(TMaketFrame *frame)
{
    // A press on the object already selected changes nothing, so it does not post a row in the
    // middle of an edit. Without handles the selection is shown afresh.
    if (frame != m_curFrame || m_handles.isEmpty()) {
        DropSelection();
        m_curFrame = frame;
        m_curObject = frame->control;
        // A frame still being drawn has no label, hence nothing to show.
        if (!m_curObject)
            return;
        ShowSelection();
    }
}

void TMaketDesigner::ShowSelection()
{
    if (!LocateObject())
        return;
    const bool editable = isEditable();
    // Handles are made only if there are none, which lets CanvasRelease call this method twice for
    // one selection.
    if (editable && m_curFrame && m_handles.isEmpty()) {
        for (int number = 1; number <= 8; ++number) {
            auto *handle = new TMaketHandle(*this, number, Canvas);
            handle->show();
            m_handles << handle;
        }
        placeHandles();
    }
    const TMaketKind kind = kindOf(m_curObject);
    const bool text = isTextKind(kind);
    // A photo holds no content of its own to choose, so it can be moved, copied, deleted or made
    // transparent but not changed or stretched.
    const bool change = editable && kind != TMaketKind::Photo;
    for (QAction *a : QList<QAction *>{ActionDelete, ActionTransparent, ActionDuplicate} + MoveActions)
        a->setEnabled(editable);
    ActionChange->setEnabled(change);
    ActionStretch->setEnabled(change && !text);
    for (QAction *a : QList<QAction *>{ActionFont, ActionFontColor, ActionColor, ActionUpperCase, ActionLowerCase}
                          + AlignActions)
        a->setEnabled(change && text);
    // Return and Delete belong to these actions only while an object is selected; DropSelection
    // takes them away again.
    ActionChange->setShortcut(Qt::Key_Return);
    ActionDelete->setShortcut(Qt::Key_Delete);
    if (text) {
        // Turns the stored codes back into the number of an alignment action: left 0 gives 0,
        // centre 2 gives 3, right 1 gives 6, plus the vertical code. Centre and bottom make 3 + 2,
        // the action with tag 5.
        const int tag = m_curObject->property(hAlignProperty).toInt() == 0   ? 0
                        : m_curObject->property(hAlignProperty).toInt() == 2 ? 3
                                                                              : 6;
        for (int i = 0; i < AlignActions.size(); ++i)
            AlignActions[i]->setChecked(i == tag + m_curObject->property(vAlignProperty).toInt());
        ActionUpperCase->setChecked(LabelCharCase(*m_curObject) == 1);
        ActionLowerCase->setChecked(LabelCharCase(*m_curObject) == 2);
        ActionTransparent->setChecked(!m_curObject->autoFillBackground());
    } else {
        ActionStretch->setChecked(m_curObject->property(stretchProperty).toBool());
        ActionTransparent->setChecked(m_curObject->property(transparentProperty).toBool());
    }
    updateXYWH();
    const int id = m_curObject->property(idProperty).toInt();
    // A click in the tree has already set its current item, so the tree is brought to the object
    // only when the selection came from elsewhere.
    if (!TreeViewMakets->hasFocus()) {
        m_rebuilding = true;
        for (QTreeWidgetItemIterator it(TreeViewMakets); *it; ++it)
            if (const TTreeData data = GetTreeData(*it); data.DataSource == m_tables.objects && data.PObject == id)
                TreeViewMakets->setCurrentItem(*it);
        m_rebuilding = false;
    }
}

void TMaketDesigner::DropSelection()
{
    // Posts while an object is still selected. ActionDeleteExecute clears m_curObject beforehand,
    // so a deleted object is neither posted nor remembered.
    if (m_curObject) {
        postObjects();
        m_lastSelected = m_curObject;
    }
    for (QAction *a : QList<QAction *>{ActionChange, ActionFont, ActionFontColor, ActionColor, ActionTransparent,
                                       ActionUpperCase, ActionLowerCase, ActionStretch, ActionDuplicate, ActionDelete}
                          + AlignActions + MoveActions) {
        a->setEnabled(false);
        // Clearing a check mark this way does not emit triggered, so no handler changes the object
        // that is being left.
        a->setChecked(false);
    }
    ActionChange->setShortcut(QKeySequence());
    ActionDelete->setShortcut(QKeySequence());
    qDeleteAll(m_handles);
    m_handles.clear();
    m_curObject = nullptr;
    m_curFrame = nullptr;
    DBTextXYWH->clear();
}

void TMaketDesigner::placeHandles()
{
    if (!m_curFrame)
        return;
    for (TMaketHandle *handle : m_handles) {
        // HandleCentre counts from the frame's corner, hence the frame's position is added. The
        // handle is 4 by 4, so it starts 2 pixels before its centre: a centre at 50, 20 puts it at
        // 48, 18.
        const QPoint centre = m_curFrame->pos() + HandleCentre(handle->number, m_curFrame->size());
        handle->move(centre - QPoint(2, 2));
        // Raised above the frames of other objects, which could otherwise cover it.
        handle->raise();
    }
}

void TMaketDesigner::updateXYWH()
{
    // Shows the row's millimetres, not the widgets' pixels, so MoveResize calls it after writing
    // the fields.
    DataSet *objects = m_tables.objects;
    DBTextXYWH->setText(QStringLiteral("X %1  Y %2  W %3  H %4 мм")
                            .arg(value(objects, "X").toDouble(), 0, 'f', 1)
                            .arg(value(objects, "Y").toDouble(), 0, 'f', 1)
                            .arg(value(objects, "W").toDouble(), 0, 'f', 1)
                            .arg(value(objects, "H").toDouble(), 0, 'f', 1));
}

// Takes a step in canvas pixels from a key, a dragged frame or a dragged handle, applies it to the
// widgets and writes the result to the row. The row is not posted here, so a long drag makes many
// changes but one post. An empty step is useful too: CanvasRelease uses it to store the bounds
// just drawn.
void TMaketDesigner::MoveResize(const TMoveResize &step)
{
    if (!LocateObject())
        return;
    editRow(m_tables.objects);
    QWidget *bounds = m_curFrame ? static_cast<QWidget *>(m_curFrame) : m_curObject;
    const QRect rect = ApplyMoveResize(bounds->geometry(), step, dragThreshold());
    if (m_curFrame)
        m_curFrame->setGeometry(rect);
    m_curObject->setGeometry(rect);
    placeHandles();
    DataSet *objects = m_tables.objects;
    // The zoom is taken out before the change to millimetres: a left edge at 300 px under 150% is
    // stored as the millimetres of 200 px. The same object thus gets the same place in the row at
    // different zooms.
    setValue(objects, "X", PixelTomm(rect.left() * 100 / m_zoom));
    setValue(objects, "Y", PixelTomm(rect.top() * 100 / m_zoom));
    setValue(objects, "W", PixelTomm(rect.width() * 100 / m_zoom));
    setValue(objects, "H", PixelTomm(rect.height() * 100 / m_zoom));
    updateXYWH();
}

void TMaketDesigner::FrameDragged(TMaketFrame *frame, QPoint offset)
{
    // MoveResize works on the selected object, so a drag from another frame must not reach it.
    if (frame == m_curFrame)
        MoveResize({offset.x(), offset.y(), 0, 0});
}

void TMaketDesigner::HandleDragged(TMaketHandle *handle, QPoint offset)
{
    // HandleDrag turns the handle's number and offset into a combined step of move and resize,
    // given the present size.
    if (m_curFrame)
        MoveResize(HandleDrag(handle->number, offset.x(), offset.y(), m_curFrame->size()));
}

QAction *TMaketDesigner::checkedAddAction() const
{
    return m_addGroup->checkedAction();
}

// Takes one more than the largest ID on the canvas, so objects 1, 2 and 5 are followed by 6 and
// gaps stay unused. Children without the property count as 0, which makes 1 the first number. It
// must run while the canvas shows the layout that gets the object.
int TMaketDesigner::nextObjectId() const
{
    int largest = 0;
    for (QWidget *child : Canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        largest = qMax(largest, child->property(idProperty).toInt());
    return largest + 1;
}

void TMaketDesigner::PanStart(QPoint globalAt)
{
    Canvas->setFocus();
    // Global coordinates, because the canvas itself moves under the pointer while it scrolls.
    m_panPoint = globalAt;
    m_panning = true;
    // The press may have come from a frame; with the mouse grabbed, the moves and the release
    // still reach the canvas's event filter.
    Canvas->grabMouse(Qt::ClosedHandCursor);
}

// The picture follows the pointer: the scroll bars move against it.
void TMaketDesigner::PanMove(QPoint globalAt)
{
    const QPoint moved = globalAt - m_panPoint;
    QScrollBar *h = ScrollBoxMaket->horizontalScrollBar(), *v = ScrollBoxMaket->verticalScrollBar();
    h->setValue(h->value() - moved.x());
    v->setValue(v->value() - moved.y());
    // Each move is measured from the last point, not from where the pan began.
    m_panPoint = globalAt;
}

void TMaketDesigner::PanEnd()
{
    m_panning = false;
    Canvas->releaseMouse();
}

void TMaketDesigner::CanvasPress(QPoint at)
{
    Canvas->setFocus();
    // Without an armed kind a press on the empty canvas only drops the selection. With one, the
    // selection stays, because CanvasRelease takes the new object's look from it.
    if (!checkedAddAction()) {
        DropSelection();
        return;
    }
    m_pressPoint = at;
    m_drawing = true;
    auto *frame = new TMaketFrame(*this, Canvas);
    frame->setGeometry(QRect(at, QSize(0, 0)));
    frame->show();
    // The frame has neither ID nor label until CanvasRelease, which either finishes it or returns
    // early if it is gone.
    m_newFrame = frame;
}

void TMaketDesigner::CanvasDrag(QPoint at)
{
    if (!m_drawing)
        return;
    // Normalizing allows drawing up or to the left of the press point as well.
    if (TMaketFrame *frame = m_newFrame)
        frame->setGeometry(QRect(m_pressPoint, at).normalized());
}

void TMaketDesigner::CanvasRelease(QPoint at)
{
    if (!m_drawing)
        return;
    m_drawing = false;
    Canvas->setCursor(Qt::ArrowCursor);
    TMaketFrame *frame = m_newFrame;
    // Cleared at once, so a later drag event cannot resize an object that is already finished.
    m_newFrame = nullptr;
    if (!frame)
        return;
    // Both directions must change. A drag along one axis alone would give an object without area,
    // so it counts as a click and gets a ready size.
    const bool moved = at.x() != m_pressPoint.x() && at.y() != m_pressPoint.y();
    // Kept before DropSelection clears m_curObject; the label itself stays alive and lends its
    // look to the new object.
    QLabel *prev = m_curObject ? m_curObject : nullptr;
    DropSelection();
    QAction *add = checkedAddAction();
    const auto kind = TMaketKind(add->data().toInt());
    // One press of an add action draws one object.
    add->setChecked(false);
    DataSet *objects = m_tables.objects;
    objects->append();
    const int id = nextObjectId();
    // Layout and ID are written straight after the append because LocateObject compares them. With
    // both set it accepts the new row as it is; otherwise it would post it half filled and search.
    setValue(objects, "PMAKET", currentMaketId());
    setValue(objects, "ID", id);
    setValue(objects, "OBJECTTYPE", int(kind));
    QLabel *control = CreateObjectControl(kind);
    control->setProperty(idProperty, id);
    frame->setProperty(idProperty, id);
    frame->control = control;
    // The look passes on only within a class: text to text, picture to picture. A barcode can
    // follow the font of a card field, but a photo takes nothing from a text.
    const bool sameClass = prev && isTextKind(kindOf(prev)) == isTextKind(kind);
    if (sameClass && isTextKind(kind)) {
        control->setFont(prev->font());
        control->setPalette(prev->palette());
        control->setAutoFillBackground(prev->autoFillBackground());
        control->setAlignment(prev->alignment());
        control->setProperty(hAlignProperty, prev->property(hAlignProperty));
        control->setProperty(vAlignProperty, prev->property(vAlignProperty));
        // A negative case from LabelCharCase is taken as 0, no change of letters.
        SetLabelCharCase(*control, qMax(0, LabelCharCase(*prev)));
        setValue(objects, "ALIGN", TMaketTextAlign{prev->property(hAlignProperty).toInt(),
                                                   prev->property(vAlignProperty).toInt()}.stored());
    } else if (sameClass) {
        // A new photo is stretched whatever the previous object had.
        const bool stretch = kind == TMaketKind::Photo || prev->property(stretchProperty).toBool();
        control->setProperty(stretchProperty, stretch);
        control->setProperty(transparentProperty, prev->property(transparentProperty));
        control->setScaledContents(stretch);
        setValue(objects, "ALIGN", TMaketPictureAlign{stretch, prev->property(transparentProperty).toBool()}.stored());
    }
    // A click takes the previous object's size, which is in zoomed pixels already, if the class
    // matches. Otherwise a default is scaled: at 200% a text gets 240 by 48.
    if (!moved) {
        const QSize defaultSize = kind == TMaketKind::Photo ? QSize(75, 100)
                                  : isTextKind(kind)        ? QSize(120, 24)
                                                            : QSize(100, 100);
        frame->setGeometry(QRect(m_pressPoint, sameClass ? prev->size() : defaultSize * m_zoom / 100));
    }
    if (isTextKind(kind))
        control->setText(ApplyCharCase(control->text(), qMax(0, LabelCharCase(*control))));
    control->show();
    frame->raise();
    m_curObject = control;
    m_curFrame = frame;
    // The selection is set by hand just above, so this empty step can give the label the frame's
    // bounds and write them to the row.
    MoveResize({});
    ShowSelection();
    StoreLook();
    postObjects();
    RebuildMaketTree();
    // Shown again because the object's tree node exists only after the rebuild and can be made
    // current only now.
    ShowSelection();
}

// Writes the label's look to the row without posting it. The column name comes from the caller if
// given, then from the caption on the label, and last from the name kept in the property, so a
// caption missing from the field list does not lose its column. A plain text has no column and
// skips the search.
void TMaketDesigner::StoreLook(const QString &fieldName)
{
    if (!m_curObject)
        return;
    editRow(m_tables.objects);
    const TMaketKind kind = kindOf(m_curObject);
    QString name = fieldName;
    if (name.isEmpty() && kind != TMaketKind::Text) {
        name = fieldNameOfText(m_curObject->text());
        if (name.isEmpty())
            name = m_curObject->property(fieldProperty).toString();
    }
    StoreMaketLook(*m_tables.objects, *m_curObject, kind, m_zoom, name);
    if (!name.isEmpty())
        m_curObject->setProperty(fieldProperty, name);
}

void TMaketDesigner::ActionDuplicateExecute()
{
    if (!LocateObject())
        return;
    // The original's changes are posted before the table goes to a new row.
    postObjects();
    // The shift of 10 pixels keeps the copy from hiding the original. Pressing and releasing at
    // the same point counts as a click, which is what makes CanvasRelease take over the size.
    const QPoint at = m_curObject->pos() + QPoint(10, 10);
    // A click with the kind's add action: the copy takes the selected object's look and size.
    m_addActions[int(kindOf(m_curObject)) - 1]->setChecked(true);
    CanvasPress(at);
    CanvasRelease(at);
}

void TMaketDesigner::ActionDeleteExecute()
{
    if (ShowMessageDlg(QStringLiteral("Удалить текущий объект ?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return;
    Canvas->setFocus();
    if (!LocateObject())
        return;
    m_tables.objects->remove();
    // Both pointers are kept aside since DropSelection clears the members, and m_curObject is
    // emptied first so that the removed row is not posted.
    QLabel *control = m_curObject;
    TMaketFrame *frame = m_curFrame;
    m_curObject = nullptr;
    DropSelection();
    delete control;
    delete frame;
    // It may point to the label just deleted.
    m_lastSelected = nullptr;
    RebuildMaketTree();
}

void TMaketDesigner::ActionAlignExecute(int tag)
{
    if (!LocateObject())
        return;
    editRow(m_tables.objects);
    // Tags run left, centre, right in threes; stored codes are 0 left, 1 right, 2 centre.
    static const int horizontal[] = {0, 2, 1};
    // Tag 7, right and centre: 7 / 3 is 2, which the table turns into code 1 for right, and 7 % 3
    // is 1 for the vertical centre.
    const TMaketTextAlign align{horizontal[tag / 3], tag % 3};
    m_curObject->setProperty(hAlignProperty, align.horizontal);
    m_curObject->setProperty(vAlignProperty, align.vertical);
    m_curObject->setAlignment(align.alignment());
    // The alignment actions are in no group, so the other check marks are cleared by hand.
    for (int i = 0; i < AlignActions.size(); ++i)
        AlignActions[i]->setChecked(i == tag);
    setValue(m_tables.objects, "ALIGN", align.stored());
}

void TMaketDesigner::ActionCaseExecute(int charCase)
{
    if (!LocateObject())
        return;
    editRow(m_tables.objects);
    // Both marks are set from the one value, so switching to capitals unchecks small letters.
    ActionUpperCase->setChecked(charCase == 1);
    ActionLowerCase->setChecked(charCase == 2);
    // The label carries the case before StoreLook runs, as the look is stored from the label.
    SetLabelCharCase(*m_curObject, charCase);
    QString text = m_curObject->text();
    // A card field regains the field list's own spelling.
    if (charCase == 0 && kindOf(m_curObject) != TMaketKind::Text)
        for (const auto &item : m_fieldList)
            if (item.first.compare(text, Qt::CaseInsensitive) == 0)
                text = item.first;
    m_curObject->setText(ApplyCharCase(text, charCase));
    StoreLook();
}

void TMaketDesigner::ActionTransparentExecute()
{
    if (!LocateObject())
        return;
    editRow(m_tables.objects);
    const bool transparent = ActionTransparent->isChecked();
    // A text keeps transparency as the label's missing background fill, stored with its look. A
    // picture keeps it as a flag in ALIGN, written together with the unchanged stretch flag.
    if (isTextKind(kindOf(m_curObject))) {
        m_curObject->setAutoFillBackground(!transparent);
        StoreLook();
    } else {
        m_curObject->setProperty(transparentProperty, transparent);
        setValue(m_tables.objects, "ALIGN",
                 TMaketPictureAlign{m_curObject->property(stretchProperty).toBool(), transparent}.stored());
    }
}

void TMaketDesigner::ActionChangeExecute()
{
    // A second call while an editor is open finishes that edit instead of starting another.
    if (EditMObject->isVisible() || ComboBoxMObject->isVisible()) {
        CommitInPlace();
        return;
    }
    if (!LocateObject())
        return;
    const TMaketKind kind = kindOf(m_curObject);
    if (kind == TMaketKind::Picture) {
        QFile f(choosePictureFile(false));
        if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        editRow(m_tables.objects);
        // The file's bytes go into the row as they are and are decoded only for display.
        const QByteArray bytes = f.readAll();
        Field *image = m_tables.objects->fieldByName(QStringLiteral("IMAGE"));
        MarkBlobModified(image);
        image->setValue(bytes);
        setValue(m_tables.objects, "DIMAGE", AppClock().now());
        m_curObject->setPixmap(QPixmap::fromImage(pictureOf(bytes)));
    } else if (kind == TMaketKind::Text) {
        EditMObject->setGeometry(m_curObject->geometry());
        EditMObject->setPlainText(m_curObject->text());
        EditMObject->setToolTip(m_curObject->text()); // kept for Esc
        EditMObject->show();
        EditMObject->raise();
        EditMObject->setFocus();
    } else if (kind != TMaketKind::Photo) {
        ComboBoxMObject->setGeometry(m_curObject->x(), m_curObject->y(), m_curObject->width(),
                                     ComboBoxMObject->sizeHint().height());
        // This match ignores case, which a caption turned to capitals needs. A caption not in the
        // list gives -1, and CommitInPlace then leaves the object as it was.
        const int index = ComboBoxMObject->findText(m_curObject->text(), Qt::MatchFixedString);
        ComboBoxMObject->setCurrentIndex(index);
        // Kept so that Esc can go back to it.
        ComboBoxMObject->setProperty("kept", index);
        ComboBoxMObject->show();
        ComboBoxMObject->raise();
        ComboBoxMObject->setFocus();
    }
}

void TMaketDesigner::CommitInPlace()
{
    if (EditMObject->isVisible()) {
        // Hidden before anything is stored, so a nested call finds no open editor and does not
        // store twice.
        EditMObject->hide();
        if (LocateObject()) {
            editRow(m_tables.objects);
            // What was typed takes the object's case setting, a negative one counting as no
            // change.
            m_curObject->setText(ApplyCharCase(EditMObject->toPlainText(), qMax(0, LabelCharCase(*m_curObject))));
            StoreLook();
        }
    }
    if (ComboBoxMObject->isVisible()) {
        ComboBoxMObject->hide();
        if (LocateObject() && ComboBoxMObject->currentIndex() >= 0) {
            editRow(m_tables.objects);
            m_curObject->setText(ApplyCharCase(ComboBoxMObject->currentText(), qMax(0, LabelCharCase(*m_curObject))));
            // The chosen item's column is passed on directly, so two fields with the same caption
            // cannot be mixed up.
            StoreLook(ComboBoxMObject->currentData().toString());
        }
    }
    // Gives the arrow keys back to the move actions, which work only with the focus on the canvas.
    Canvas->setFocus();
}

void TMaketDesigner::ApplyZoomText(const QString &text)
{
    QString entry = text;
    // Accepts a bare number as well; the wheel handler sends one.
    if (!entry.endsWith(u'%'))
        entry += u'%';
    const int zoom = StrToIntEx(entry);
    if (zoom < 10 || zoom > 500) {
        // An entry outside 10 to 500 is replaced by the zoom in force and nothing is redrawn.
        ComboBoxScale->setCurrentText(QStringLiteral("%1%").arg(m_zoom));
        return;
    }
    ComboBoxScale->setCurrentText(QStringLiteral("%1%").arg(zoom));
    if (zoom == m_zoom)
        return;
    DropSelection();
    m_zoom = zoom;
    // The widgets are made anew from the rows' millimetres, not scaled from their present pixels,
    // so rounding does not add up over several zooms.
    RebuildCanvas();
}

// Returning true ends the event here; false lets Qt go on with it.
bool TMaketDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Canvas) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The right button opens the context menu and keeps the selection.
            if (mouse->button() == Qt::RightButton)
                return false;
            if (mouse->button() == Qt::MiddleButton)
                PanStart(mouse->globalPosition().toPoint());
            else
                CanvasPress(mouse->pos());
            return true;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // While panning, moves scroll the view; otherwise they stretch the frame being drawn,
            // and CanvasDrag ignores them if there is none.
            if (m_panning)
                PanMove(mouse->globalPosition().toPoint());
            else
                CanvasDrag(mouse->pos());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (m_panning)
                PanEnd();
            else
                CanvasRelease(static_cast<QMouseEvent *>(event)->pos());
            return true;
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers() == Qt::ControlModifier) {
                // One wheel event changes the zoom by 10 points, so 100 becomes 110 or 90. At 500
                // the next step asks for 510, which ApplyZoomText refuses.
                ApplyZoomText(QString::number(m_zoom + (wheel->angleDelta().y() > 0 ? 10 : -10)));
                return true;
            }
            // A plain turn of the wheel passes on to the scroll area; with another modifier or a
            // button held it is swallowed.
            return wheel->modifiers() != Qt::NoModifier || wheel->buttons() != Qt::NoButton;
        }
        default: break;
        }
    } else if ((watched == EditMObject || watched == ComboBoxMObject) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Esc puts back the value kept when the editor opened and then commits as usual, so
            // the object gets its old content again.
            if (watched == EditMObject)
                EditMObject->setPlainText(EditMObject->toolTip());
            else
                ComboBoxMObject->setCurrentIndex(ComboBoxMObject->property("kept").toInt());
            CommitInPlace();
            return true;
        }
        // Enter finishes the edit. With Shift it goes through to the editor, which lets a text
        // have several lines.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            CommitInPlace();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMaketDesigner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show refreshes all three, since the tables may have changed while the designer was
    // hidden. The field list goes first so that captions can be looked up by the time an object is
    // edited.
    fillFieldList();
    RebuildMaketTree();
    RebuildCanvas();
}
