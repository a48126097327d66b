/*
 * Edits one reaction step in a dialog that works on the current row of TableActionSteps. load()
 * copies the row into the controls and then keeps a snapshot of them in m_loadedKind and
 * m_loadedValues; isModified() and ButtonOkClick() compare against it, so a step that was only
 * looked at is not written. SetKind() has to run before the values are put in, because it rebuilds
 * the object list and the command buttons in which they are looked up. OK writes and posts through
 * ButtonOkClick(), while the navigator and the closing of the window first ask mayLeaveRow().
 */
#include "FormEdActionStep.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "FieldCache.h"
#include "SoundActions.h"
#include "TDBNavigator.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The table a picker kind chooses from.
TFTable *objectTable(const TDMTables &t, int pickerKind)
{
    // Three picker kinds share the device table. A kind without a table gives nullptr, from which
    // fillRows() makes a list holding "Нет" alone.
    switch (pickerKind) {
    case 23: return t.TableFActions;
    case 3: return t.TableAccessZones;
    case 4: return t.TableAccessGroups;
    case 6: return t.TableGuardZones;
    case 7: return t.TableGuardGroups;
    case -10: case -11: case 8: return t.TablePanelDevices;
    default: return nullptr;
    }
}

// The rows of a shared table; one that this page has not opened is read
// from the database, so that a step's object is never offered as "Нет".
void fillRows(QComboBox *box, TFTable *table)
{
    box->clear();
    // "Нет" carries 0 and has to stay the first entry: select() falls back to index 0, and a
    // stored 0 means that no object is chosen.
    box->addItem(QStringLiteral("Нет"), 0);
    // An open table is walked in memory and a closed one is queried through its database. With
    // neither, the list keeps "Нет" alone.
    if (table && table->isActive())
        ForEachRecord(table, [box](DataSet &row) {
            box->addItem(row.fieldByName(QStringLiteral("NAME"))->asString(), row.fieldByName(QStringLiteral("ID"))->asInteger());
        });
    else if (table && table->database())
        RunOneOff(table->database(), QStringLiteral("SELECT ID, NAME FROM %1 WHERE ID>0 ORDER BY NAME, ID").arg(table->tableName()),
                  {}, [box](FBStatement &row) { box->addItem(row.asString(1), row.asInt(0)); });
}

// Looks the value up by the entry's data, not its caption or position. A value not found selects
// the first entry.
void select(QComboBox *box, const QVariant &data)
{
    const int index = box->findData(data);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// A stored object the list does not hold (deleted since) stays chosen under
// its number, so that OK does not replace it with "Нет".
void selectObject(QComboBox *box, int id)
{
    // With id 57 missing from the list, an entry "№ 57" carrying 57 is added and then found by
    // select(). 0 is left out because "Нет" already stands for it.
    if (id != 0 && box->findData(id) < 0)
        box->addItem(QStringLiteral("№ %1").arg(id), id);
    select(box, id);
}

} // namespace

TFormEdActionStep::TFormEdActionStep(TDMTables &tables, bool mayEdit, QWidget *parent)
    : QDialog(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("FormEdActionStep"));
    // Without the edit permission the step can still be changed while the reaction's own row in
    // TableActions is being edited.
    const bool editable = mayEdit || IsEditing(tables.TableActions);
    setWindowTitle(QStringLiteral("Шаг реакции"));
    ComboBoxKind = new QComboBox;
    ComboBoxKind->setObjectName(QStringLiteral("ComboBoxKind"));
    // Each entry carries its kind number as data; Kind() and SetKind() go by that number, so the
    // order of the list is free.
    for (int kind : OfferedStepKinds(tables.TableGuardLevels->isActive()))
        ComboBoxKind->addItem(GetActionTypeName(CommonAppMain, kind), kind);
    PageControlKinds = new QStackedWidget;
    m_emptyPage = new QLabel(QStringLiteral("Шаг этого вида не имеет параметров"));
    // The pages are created inside this list, and load() needs all of their controls to exist. The
    // picture page is not kept in a member of its own because ImageStep is that page. SetKind()
    // shows pages by pointer, so their order in the stack does not matter.
    for (QWidget *page : {m_emptyPage, m_objectPage = objectPage(), m_delayPage = delayPage(),
                          m_eventPage = eventPage(), m_scriptPage = scriptPage(), picturePage(),
                          m_soundPage = soundPage(editable)})
        PageControlKinds->addWidget(page);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QFormLayout;
    kindRow->addRow(QStringLiteral("Вид шага:"), ComboBoxKind);
    layout->addLayout(kindRow);
    layout->addWidget(PageControlKinds, 1);
    DBNavigator = new TDBNavigator(tables.TableActionSteps);
    // The row is settled before the navigator acts, and the controls are loaded again afterwards
    // because the current row may be another one.
    DBNavigator->beforeAction = [this](TDBNavigator::Button) { return mayLeaveRow(); };
    DBNavigator->afterAction = [this] { load(); };
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // activated comes only from the operator's choice, so the selection that SetKind() makes
    // itself does not call it again.
    connect(ComboBoxKind, &QComboBox::activated, this, [this] { SetKind(Kind()); });
    // The dialog closes only when the post succeeded; otherwise it stays open with the entered
    // values.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ButtonOkClick())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        ButtonCancelClick();
        reject();
    });
    // Only the kind and the pages are disabled. The navigator and the buttons keep working, so
    // steps can be looked through without the right to change them.
    for (QWidget *control : {static_cast<QWidget *>(ComboBoxKind), static_cast<QWidget *>(PageControlKinds)})
        control->setEnabled(editable);
    load();
}

QWidget *TFormEdActionStep::objectPage()
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    ComboBoxObject = new QComboBox;
    ComboBoxObject->setObjectName(QStringLiteral("ComboBoxObject"));
    layout->addRow(QStringLiteral("Объект:"), ComboBoxObject);
    // The group starts empty; fillCommands() puts in the radio buttons of the current kind and
    // sets the title.
    m_commands = new QGroupBox;
    m_commands->setLayout(new QVBoxLayout);
    RadioGroupCommand = new QButtonGroup(m_commands);
    layout->addRow(m_commands);
    EditProgramNumber = new QSpinBox;
    EditProgramNumber->setObjectName(QStringLiteral("EditProgramNumber"));
    EditProgramNumber->setRange(0, 255);
    layout->addRow(QStringLiteral("Программа управления №:"), EditProgramNumber);
    return page;
}

QWidget *TFormEdActionStep::delayPage()
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    EditDelay = new QSpinBox;
    EditDelay->setObjectName(QStringLiteral("EditDelay"));
    // The upper limit is one day in milliseconds: 24 * 60 * 60 * 1000 = 86400000.
    EditDelay->setRange(0, 86400000);
    EditDelay->setSuffix(QStringLiteral(" мс"));
    layout->addRow(QStringLiteral("Длительность:"), EditDelay);
    return page;
}

QWidget *TFormEdActionStep::eventPage()
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    ComboBoxEvent = new QComboBox;
    ComboBoxComment = new QComboBox;
    ComboBoxEventObject = new QComboBox;
    ComboBoxEvent->setObjectName(QStringLiteral("ComboBoxEvent"));
    ComboBoxEvent->addItem(QStringLiteral("Нет"), 0);
    // Number 0 is taken by "Нет", so the events start at 1. Events without a name are skipped,
    // which makes positions and numbers differ; the number is therefore kept as the entry's data.
    for (int event = 1; event < GetNEventsW(); ++event)
        if (!GetEventNameW(event).isEmpty())
            ComboBoxEvent->addItem(GetEventNameW(event), event);
    ComboBoxComment->addItem(QStringLiteral("Нет"), 0);
    for (int comment = 1; comment < GetNCommentsW(); ++comment)
        ComboBoxComment->addItem(GetCommentNameW(comment), comment);
    // Filled once for the life of the dialog, unlike ComboBoxObject, whose table depends on the
    // kind.
    fillRows(ComboBoxEventObject, m_tables.TablePanelDevices);
    layout->addRow(QStringLiteral("Событие:"), ComboBoxEvent);
    layout->addRow(QStringLiteral("Комментарий:"), ComboBoxComment);
    layout->addRow(QStringLiteral("Объект:"), ComboBoxEventObject);
    return page;
}

// The script is chosen among those installed in the scripts folder: the
// step keeps its name, never a script text.
QWidget *TFormEdActionStep::scriptPage()
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    ComboBoxScript = new QComboBox;
    ComboBoxScript->setObjectName(QStringLiteral("ComboBoxScript"));
    ComboBoxScript->addItems(InstalledReactionScripts());
    EditScriptParams = new QLineEdit;
    EditScriptParams->setObjectName(QStringLiteral("EditScriptParams"));
    EditScriptParams->setToolTip(QStringLiteral("%D% %T% %EVENT% %OBJECT% %KEY% %USER% ... - значения события"));
    layout->addRow(QStringLiteral("Скрипт:"), ComboBoxScript);
    layout->addRow(QStringLiteral("Параметры скрипта:"), EditScriptParams);
    return page;
}

QWidget *TFormEdActionStep::picturePage()
{
    ImageStep = new QLabel;
    ImageStep->setObjectName(QStringLiteral("ImageStep"));
    ImageStep->setAlignment(Qt::AlignCenter);
    ImageStep->setMinimumSize(160, 120);
    return ImageStep;
}

// The sound actions act on the step's PARAM; loading needs the edit
// permission, saving and clearing it and a sound, playing only a sound.
QWidget *TFormEdActionStep::soundPage(bool mayEdit)
{
    SoundActions = new TSoundActions(this);
    TSoundChoice choice;
    choice.target.table = m_tables.TableActionSteps;
    choice.target.soundField = QStringLiteral("PARAM");
    choice.target.stampField = QStringLiteral("DPARAM");
    choice.rights = {mayEdit, mayEdit, mayEdit};
    // The choice is captured by value because the local one ends with this method. It names the
    // table and not a row, so the actions work on whichever step is current.
    SoundActions->currentTarget = [choice] { return choice; };
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    for (QAction *action : {SoundActions->ActionLoadSound, SoundActions->ActionSaveSound,
                            SoundActions->ActionDeleteSound, SoundActions->ActionPlaySound}) {
        auto *button = new QToolButton;
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return page;
}

// Relies on the kind being selected already: PARAM is read as a picture only for a picture step.
// For other kinds, and for a null PARAM, the image stays null and the label shows the text
// instead.
void TFormEdActionStep::loadParam()
{
    DataSet *steps = m_tables.TableActionSteps;
    Field *param = steps->fieldByName(QStringLiteral("PARAM"));
    const QDateTime stamp = steps->fieldByName(QStringLiteral("DPARAM"))->asDateTime();
    TPicture picture;
    if (Kind() == stepPicture && !param->isNull())
        GetPhotoCacheFile(param, steps->fieldByName(QStringLiteral("ID"))->asInteger(), &picture, stamp, false);
    // A large picture is shown smaller; a small one as it is.
    const QSize bound(320, 240);
    QImage shown = picture.image;
    // The proportions are kept within 320x240: 800x200 becomes 320x80, while 100x80 is left alone.
    // A null image has zero size and passes by.
    if (shown.width() > bound.width() || shown.height() > bound.height())
        shown = shown.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (shown.isNull())
        ImageStep->setText(QStringLiteral("Нет изображения"));
    else
        ImageStep->setPixmap(QPixmap::fromImage(shown));
    SoundActions->DataSourceSoundChange();
}

// With nothing selected the data is an invalid variant, which reads as 0.
int TFormEdActionStep::Kind() const { return ComboBoxKind->currentData().toInt(); }

// A kind that StepKindColumns() does not describe, or whose objectColumn is empty, leaves the list
// disabled. Refilling also puts the choice back to "Нет", so load() selects the stored object only
// after this.
void TFormEdActionStep::fillObjects(int kind)
{
    const TStepKindColumns *columns = StepKindColumns(kind);
    fillRows(ComboBoxObject, columns ? objectTable(m_tables, columns->pickerKind) : nullptr);
    ComboBoxObject->setEnabled(columns && *columns->objectColumn);
}

void TFormEdActionStep::fillCommands(int kind)
{
    const TStepKindColumns *columns = StepKindColumns(kind);
    // buttons() returns a copy of the list, so deleting is possible while walking it. A deleted
    // button leaves both the group and the layout, which frees its id for the buttons of the new
    // kind.
    for (QAbstractButton *button : RadioGroupCommand->buttons())
        delete button;
    m_commands->setTitle(columns ? QString::fromUtf8(columns->commandCaption) : QString());
    m_commands->setVisible(columns && !columns->commands.isEmpty());
    // Returning before EditProgramNumber is updated does no harm to the view: a kind without a
    // description never gets the object page in SetKind().
    if (!columns)
        return;
    for (const TStepCommand &command : columns->commands) {
        auto *button = new QRadioButton(QString::fromUtf8(command.caption));
        // The command's code becomes the button's id. load() finds the button by it and Values()
        // reads it back through checkedId().
        RadioGroupCommand->addButton(button, command.code);
        m_commands->layout()->addWidget(button);
    }
    EditProgramNumber->setVisible(kind == stepDevice);
}

void TFormEdActionStep::SetKind(int kind)
{
    // Without the added entry select() would fall back to the first offered kind, and the step
    // would show, and could be saved, as another kind.
    if (ComboBoxKind->findData(kind) < 0) // a stored kind the list does not offer
        ComboBoxKind->addItem(GetActionTypeName(CommonAppMain, kind), kind);
    select(ComboBoxKind, kind);
    fillObjects(kind);
    fillCommands(kind);
    // Kinds with a page of their own are tested first. Of the rest, a kind whose description names
    // a command column gets the object page, and the others keep the empty one.
    QWidget *page = m_emptyPage;
    if (kind == stepDelay)
        page = m_delayPage;
    else if (kind == stepEvent)
        page = m_eventPage;
    else if (kind == stepScript)
        page = m_scriptPage;
    else if (kind == stepPicture)
        page = ImageStep;
    else if (kind == stepSound)
        page = m_soundPage;
    else if (const TStepKindColumns *columns = StepKindColumns(kind); columns && *columns->commandColumn)
        page = m_objectPage;
    PageControlKinds->setCurrentWidget(page);
}

void TFormEdActionStep::load()
{
    DataSet *steps = m_tables.TableActionSteps;
    // A new row with no ACT yet starts as the first offered kind; reading the null field would
    // give no usable kind.
    const int kind = IsInserting(steps) && steps->fieldByName(QStringLiteral("ACT"))->isNull()
                         ? ComboBoxKind->itemData(0).toInt()
                         : steps->fieldByName(QStringLiteral("ACT"))->asInteger();
    SetKind(kind);
    const TStepValues values = ReadStepValues(*steps);
    selectObject(ComboBoxObject, values.object);
    // A command code without a button leaves none checked, and Values() then reports 0.
    if (QAbstractButton *button = RadioGroupCommand->button(values.command))
        button->setChecked(true);
    EditProgramNumber->setValue(values.programNumber);
    EditDelay->setValue(values.delay);
    select(ComboBoxEvent, values.event);
    select(ComboBoxComment, values.comment);
    selectObject(ComboBoxEventObject, values.eventObject);
    if (!values.script.isEmpty() && ComboBoxScript->findText(values.script) < 0)
        ComboBoxScript->addItem(values.script); // no longer installed: shown, but the runner refuses it
    ComboBoxScript->setCurrentText(values.script);
    EditScriptParams->setText(values.parameters);
    loadParam();
    // Taken from the controls and not from the row, so that a stored value which a control shows
    // differently does not count as a change by the operator. This has to stay the last step of
    // loading.
    m_loadedKind = Kind();
    m_loadedValues = Values();
}

bool TFormEdActionStep::isModified() const
{
    // The row's edit state counts as well as the controls, since a change made directly in the
    // row, such as to PARAM, does not show in Values().
    return IsEditing(m_tables.TableActionSteps) || Kind() != m_loadedKind || !(Values() == m_loadedValues);
}

bool TFormEdActionStep::mayLeaveRow()
{
    // On No the row is cancelled first and loaded after that, so the controls and the snapshot
    // take the stored values and the step no longer counts as modified.
    return !isModified() || MayLeaveEditedRow([this] { return ButtonOkClick(); }, [this] {
               ButtonCancelClick();
               load();
               return true;
           });
}

void TFormEdActionStep::closeEvent(QCloseEvent *event)
{
    // After OK the row is already posted and no question is asked. Otherwise a refusal, or a post
    // that failed, keeps the window open.
    if (result() == QDialog::Accepted || mayLeaveRow())
        event->accept();
    else
        event->ignore();
}

TStepValues TFormEdActionStep::Values() const
{
    TStepValues values;
    values.object = ComboBoxObject->currentData().toInt();
    // checkedId() is -1 when no button is checked; it is turned into 0, the value for no command.
    values.command = RadioGroupCommand->checkedId() > 0 ? RadioGroupCommand->checkedId() : 0;
    values.programNumber = EditProgramNumber->value();
    values.delay = EditDelay->value();
    values.event = ComboBoxEvent->currentData().toInt();
    values.comment = ComboBoxComment->currentData().toInt();
    values.eventObject = ComboBoxEventObject->currentData().toInt();
    values.script = ComboBoxScript->currentText();
    values.parameters = EditScriptParams->text();
    return values;
}

bool TFormEdActionStep::ButtonOkClick()
{
    DataSet *steps = m_tables.TableActionSteps;
    // Three cases follow. Unchanged controls over a row not in edit need no post and count as
    // success; unchanged controls over a row in edit are only posted; changed controls are written
    // first. The snapshot is not renewed here, that is left to load().
    const bool changed = Kind() != m_loadedKind || !(Values() == m_loadedValues);
    if (!changed && !IsEditing(steps))
        return true;
    // The row has to be in edit before WriteStepValues() sets its fields. A new row is in that
    // state already and must not be switched again.
    if (!IsEditing(steps))
        steps->edit();
    if (changed)
        WriteStepValues(*steps, Kind(), Values());
    return PostTable(steps);
}

void TFormEdActionStep::ButtonCancelClick() { CancelTable(m_tables.TableActionSteps); }

void PostActionStep(DataSet &steps)
{
    NumberNewRow(steps);
}
