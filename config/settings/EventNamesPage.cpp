/*
 * Shows the event names table in a grid and keeps the colour square and the actions in step with
 * its current row. The page hooks into the table's events, so scrolling, opening, editing,
 * posting, cancelling and refreshing all end in the same two update methods. A chosen colour
 * travels the other way: from the dialog through ColorToValue into the COLOR field, from where
 * ValueToColor brings it back for the square and the grid rows. Choosing a colour puts the row
 * into edit mode but does not post it.
 */
#include "EventNamesPage.h"

#include "AppState.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "SoundActions.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// Packs red into the low byte: QColor(255, 128, 0) gives (0 << 16) | (128 << 8) | 255 = 33023.
// Black comes out as 0, just like an invalid colour, so it counts as no colour.
int ColorToValue(const QColor &color)
{
    return color.isValid() ? (color.blue() << 16) | (color.green() << 8) | color.red() : 0;
}

// Unpacks the low byte first: 33023 gives red 255, green 128, blue 0. A value of 0 gives valid
// black, so callers for whom 0 means none test the value before converting it.
QColor ValueToColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TEventNamesPage::TEventNamesPage(TDMTables &tables, IsRight isRight, TSoundActions &sound, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_isRight(std::move(isRight)), m_sound(sound)
{
    setObjectName(QStringLiteral("TabSheetEventNames"));
    ActionEventColor = new QAction(QStringLiteral("Цвет события..."), this);
    ActionEventColor->setObjectName(QStringLiteral("ActionEventColor"));
    ActionEventColor->setToolTip(QStringLiteral("Цвет события"));
    // Stays off until a table event runs DataSourceEventNamesStateChange, which knows the row and
    // the right.
    ActionEventColor->setEnabled(false);
    SetActionImages({ActionEventColor});

    ActionToolBarEventNames = new QToolBar(QStringLiteral("Панель инструментов параметров событий"));
    ActionToolBarEventNames->setObjectName(QStringLiteral("ActionToolBarEventNames"));
    ActionToolBarEventNames->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBarEventNames->addWidget(new QLabel(QStringLiteral(" Звук ")));
    // These actions belong to the sound object and are only shown here; the page never sets their
    // state itself but asks for it through DataSourceSoundChange.
    ActionToolBarEventNames->addActions(
        {sound.ActionLoadSound, sound.ActionSaveSound, sound.ActionDeleteSound, sound.ActionPlaySound});
    ActionToolBarEventNames->addSeparator();
    ActionToolBarEventNames->addAction(ActionEventColor);
    // The current event's colour, a square beside the tool bar's last button.
    PanelEventColor = new QFrame;
    PanelEventColor->setObjectName(QStringLiteral("PanelEventColor"));
    PanelEventColor->setFrameShape(QFrame::Box);
    // The square gets its colour from the palette's Window role, which a child widget paints only
    // with this flag set.
    PanelEventColor->setAutoFillBackground(true);
    PanelEventColor->setToolTip(QStringLiteral("Цвет события (двойной щелчок - выбор цвета)"));
    // QFrame has no double-click signal, so the event is caught in eventFilter.
    PanelEventColor->installEventFilter(this);
    PanelEventColor->setFixedSize(18, 18);
    ActionToolBarEventNames->addWidget(PanelEventColor);

    DBGridEventNames = new TDBGridEh;
    DBGridEventNames->setObjectName(QStringLiteral("DBGridEventNames"));
    DBGridEventNames->setDataSource(tables.TableEventNames);
    addColumns();
    // The order of the three does not matter: the first two set the icon of different columns, and
    // the third sets only the background.
    DBGridEventNames->onGetCellParams = [this](TDBGridEh &, TCellParams &params) {
        DBGridEventNamesSoundGetCellParams(params);
        DBGridEventNamesNameGetCellParams(params);
        DBGridEventNamesGetCellParams(params);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ActionToolBarEventNames);
    layout->addWidget(DBGridEventNames, 1);

    // Kept in a replaceable member, so the choice can be made without a modal dialog.
    chooseColor = [this](const QColor &initial) { return QColorDialog::getColor(initial, this); };
    connect(ActionEventColor, &QAction::triggered, this, &TEventNamesPage::ActionEventColorExecute);

    TFTable *names = tables.TableEventNames;
    // afterEdit, afterPost and afterCancel are in the list because the colour action depends on
    // whether the row is being edited, not only on which row is current.
    for (DataSet::Event *event : {&names->afterScroll, &names->afterOpen, &names->afterPost, &names->afterCancel,
                                  &names->afterEdit, &names->afterRefresh}) {
        // Copied by value before the member is overwritten. Capturing the pointer instead would
        // make the new handler call itself.
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            DBEditEventColorChange();
            DataSourceEventNamesStateChange();
        };
    }
}

// A row already being edited keeps the colour action enabled even without the edit right;
// otherwise the right decides. Without a current row the action is off in any case.
void TEventNamesPage::DataSourceEventNamesStateChange()
{
    TFTable *names = m_tables.TableEventNames;
    const bool hasRow = names->isActive() && !names->isEmpty();
    const bool mayEdit = IsEditing(names) || m_isRight("RIGHT_EVNAMES_EDIT");
    ActionEventColor->setEnabled(hasRow && mayEdit);
    m_sound.DataSourceSoundChange();
}

void TEventNamesPage::DBEditEventColorChange()
{
    TFTable *names = m_tables.TableEventNames;
    // The field is read only with an open, non-empty table; in other cases 0 stands for no colour.
    const int value = names->isActive() && !names->isEmpty() ? names->fieldByName(QStringLiteral("COLOR"))->asInteger() : 0;
    QPalette look = PanelEventColor->palette();
    // With no colour the square takes the page's own background and only its frame remains
    // visible.
    look.setColor(QPalette::Window, value ? ValueToColor(value) : palette().color(QPalette::Window));
    PanelEventColor->setPalette(look);
}

void TEventNamesPage::ActionEventColorExecute()
{
    // A double click on the square arrives here without passing through the action, so the
    // disabled state has to be checked again.
    if (!ActionEventColor->isEnabled())
        return;
    TFTable *names = m_tables.TableEventNames;
    const QColor chosen = chooseColor(ValueToColor(names->fieldByName(QStringLiteral("COLOR"))->asInteger()));
    // A cancelled dialog returns an invalid colour. Leaving here keeps the row out of edit mode
    // and its colour unchanged.
    if (!chosen.isValid())
        return;
    // An edit already under way is continued, so the user's other unposted changes stay with the
    // new colour.
    if (!IsEditing(names))
        names->edit();
    names->fieldByName(QStringLiteral("COLOR"))->setValue(ColorToValue(chosen));
    // Setting a field is not among the events hooked in the constructor, so the square is updated
    // directly.
    DBEditEventColorChange();
}

bool TEventNamesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelEventColor && event->type() == QEvent::MouseButtonDblClick) {
        ActionEventColorExecute();
        // Consumes the double click; all other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The code, the sound (hidden until the column dialog shows it), the name
// and the category, then the priority and the times.
void TEventNamesPage::addColumns()
{
    const std::pair<const char *, int> columns[] = {
        {"ID", 50}, {"SOUND", 70}, {"NAME", 240}, {"CEVENTTYPE", 160}, {"PRIORITY", 80}, {"TVIEW", 160}, {"TCHECK", 170}};
    for (const auto &[name, width] : columns)
        DBGridEventNames->addColumn(QString::fromLatin1(name), width);
    // Needs the columns added above, since the column is looked up by its field name.
    TColumnEh *sound = DBGridEventNames->columnByField(QStringLiteral("SOUND"));
    sound->setTitleImage(QIcon(ImageListApp().image(ObjectActionImage(QStringLiteral("ActionSound")))));
    sound->setVisible(false);
    DBGridEventNames->columnByField(QStringLiteral("ID"))->setReadOnly(true);
}

// False when the cell has no column, so the handlers can call it without a check of their own.
bool TEventNamesPage::inColumn(const TCellParams &params, const char *field)
{
    return params.column && params.column->fieldName() == QLatin1String(field);
}

void TEventNamesPage::DBGridEventNamesSoundGetCellParams(TCellParams &params) const
{
    if (inColumn(params, "SOUND") && !params.value(QStringLiteral("SOUND")).isNull())
        params.icon = ImageListApp().image(ObjectActionImage(QStringLiteral("ActionSound")));
}

void TEventNamesPage::DBGridEventNamesNameGetCellParams(TCellParams &params) const
{
    if (inColumn(params, "NAME"))
        params.icon = ImageListApp().image(GetDeviceImageIndexByEvent(params.value(QStringLiteral("ID")).toInt(), 0));
}

// A row with a colour of its own (other than the text's) is painted in it.
void TEventNamesPage::DBGridEventNamesGetCellParams(TCellParams &params) const
{
    const int value = params.value(QStringLiteral("COLOR")).toInt();
    // A selected row keeps its selection colours, and a null COLOR reads as 0 and leaves the
    // background alone.
    if (value == 0 || params.selected)
        return;
    const QColor color = ValueToColor(value);
    if (color != params.fontColor)
        params.background = color;
}
