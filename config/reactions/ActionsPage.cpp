/*
 * Builds the page that edits a reaction's condition and lists its steps, working directly on the
 * current rows of TableActions and TableActionSteps. The constructor adds look-up columns and
 * chains handlers onto the tables' events; CreateControls later binds controls to the fields, so
 * it must come second. Moving to another reaction, refreshing or cancelling leads to
 * DBEditActionEventChange, which rebuilds the comment types and then the object and key names. The
 * pickers write through store, which puts the row into edit and refreshes the same names.
 */
#include "ActionsPage.h"

#include "CommonBridge.h"
#include "CommonShortcuts.h"
#include "ActionStepTexts.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "FormEdActionStep.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TDBLookupComboBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Collects names until the first empty one, so a gap in the codes ends the list. The name function
// must return an empty string at some code, or the loop does not finish. With first 0, an item's
// position equals its code.
QStringList namesFrom(int first, const std::function<QString(int)> &name)
{
    QStringList names;
    for (int code = first; !name(code).isEmpty(); ++code)
        names << name(code);
    return names;
}

} // namespace

TActionsPage::TActionsPage(FBDatabase &db, TDMTables &tables, IsRight isRight, QWidget *parent)
    : QWidget(parent), m_db(db), m_tables(tables), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetActions"));
    addLookups();
    TFTable *steps = tables.TableActionSteps;
    // The handler already installed is copied and called from the new one, so it is kept rather
    // than replaced. PostActionStep runs before it, and the earlier handler therefore sees the row
    // as PostActionStep left it.
    const DataSet::Event before = steps->beforePost;
    steps->beforePost = [before](DataSet &table) {
        PostActionStep(table);
        if (before)
            before(table);
    };
    // A new step row opens the editor once the insert is done.
    const DataSet::Event inserted = steps->afterInsert;
    steps->afterInsert = [this, inserted](DataSet &table) {
        if (inserted)
            inserted(table);
        // Visibility is tested at the moment of the insert, so rows added while the page is hidden
        // open no editor. The queued call lets the insert finish before the modal dialog starts,
        // and Qt drops it if the page is destroyed first.
        if (isVisible())
            QMetaObject::invokeMethod(this, [this] { EditStep(); }, Qt::QueuedConnection);
    };
    TFTable *actions = tables.TableActions;
    // All three events can change which EVENT value is current: a cancel, for instance, brings
    // back the old event and with it another set of comment types. Each handler keeps its own copy
    // of the one it replaces.
    for (DataSet::Event *event : {&actions->afterScroll, &actions->afterRefresh, &actions->afterCancel}) {
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            DBEditActionEventChange();
        };
    }
}

// Binds controls to Field objects, so the look-up fields from addLookups must already exist. It
// also installs the page's layout, so it is meant to run once.
void TActionsPage::CreateControls()
{
    TFTable *actions = m_tables.TableActions;
    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);
    int row = 0;
    // A control with its caption and, unless clearText is empty, a button that clears the column.
    const auto addRow = [&](const QString &caption, QWidget *control, const char *column, const QString &clearText) {
        auto *label = new QLabel(caption);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        if (!clearText.isEmpty()) {
            auto *clear = new QPushButton(clearText);
            clear->setObjectName(QStringLiteral("ButtonClearAction") + QString::fromLatin1(column));
            // The slot runs long after addRow has returned, so it captures the table and column
            // pointers by value. The column names passed in are string literals, which stay valid.
            connect(clear, &QPushButton::clicked, this, [this, actions, column] {
                Field *field = actions->fieldByName(QString::fromLatin1(column));
                if (field->isReadOnly() || !HasRecords(actions))
                    return;
                // A row already in edit or insert is left in that state, so clearing joins the
                // changes already pending.
                if (!IsEditing(actions))
                    actions->edit();
                field->clear();
                // Clearing EVENT, POBJECT or PKEY changes what the comment list and the name lines
                // must show, and those lines are not bound to fields.
                DBEditActionEventChange();
            });
            grid->addWidget(clear, row, 2);
        }
        ++row;
        // The label is returned so that the caller can enable and disable it together with its
        // control.
        return label;
    };
    const auto combo = [actions](const char *column, const QStringList &items) {
        auto *box = new TDBComboBox;
        box->setObjectName(QStringLiteral("DBComboBoxAction") + QString::fromLatin1(column));
        box->addItems(items);
        box->setField(actions->fieldByName(QString::fromLatin1(column)));
        return box;
    };
    const auto edit = [actions](const char *column) {
        auto *box = new TDBEdit;
        box->setObjectName(QStringLiteral("DBEditAction") + QString::fromLatin1(column));
        box->setField(actions->fieldByName(QString::fromLatin1(column)));
        return box;
    };
    const auto lookup = [actions](const char *column) {
        auto *box = new TDBLookupComboBox;
        box->setObjectName(QStringLiteral("DBLookupComboBoxAction") + QString::fromLatin1(column));
        box->setField(actions->fieldByName(QString::fromLatin1(column)));
        return box;
    };
    const QString all = QStringLiteral("Все");
    QStringList events;
    // Unlike namesFrom, this skips unnamed codes and goes on, so an item's position can differ
    // from its event code: if code 1 has no name, code 2 takes position 1.
    for (int event = 0; event < GetNEventsW(); ++event)
        if (!GetEventNameW(event).isEmpty())
            events << GetEventNameW(event);
    DBComboBoxActionEvent = combo("EVENT", events);
    addRow(QStringLiteral("Событие:"), DBComboBoxActionEvent, "EVENT", all);
    // Starts without items; DBEditActionEventChange fills it for the event of the current row.
    DBComboBoxActionCommentType = combo("COMMENTTYPE", {});
    LabelActionCommentType = addRow(QStringLiteral("Комментарий:"), DBComboBoxActionCommentType, "COMMENTTYPE", all);
    // The object and the key are chosen in their pickers; the line shows the name.
    const auto picked = [this](QLineEdit *&line, QPushButton *&button, const char *name, void (TActionsPage::*pick)()) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        line = new QLineEdit;
        line->setObjectName(QStringLiteral("DBLookupComboBoxAction") + QString::fromLatin1(name));
        line->setReadOnly(true);
        button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("ButtonAction") + QString::fromLatin1(name));
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
        connect(button, &QPushButton::clicked, this, pick);
        row->addWidget(line, 1);
        row->addWidget(button);
        return box;
    };
    addRow(QStringLiteral("Объект:"),
           picked(EditActionObject, ButtonActionObject, "Object", &TActionsPage::DBLookupComboBoxActionObjectDropDown),
           "POBJECT", all);
    addRow(QStringLiteral("Ключ:"),
           picked(EditActionKey, ButtonActionKey, "Key", &TActionsPage::DBLookupComboBoxActionKeyDropDown), "PKEY", all);
    addRow(QStringLiteral("Событие не старше (сек.):"), edit("PAR1"), "PAR1", QString());
    addRow(QStringLiteral("Тип карты:"), combo("PAR2", namesFrom(0, [](int code) { return GetCardTypeName(code); })),
           "PAR2", all);
    // The control shows the look-up column, while its clear button empties the stored column PAR4.
    // The user and computer rows below are split the same way.
    addRow(QStringLiteral("Расписание:"), lookup("LTIMEZONE"), "PAR4", QStringLiteral("Нет"));
    QStringList hotKeys;
    // The first shortcut equal to 0 ends the list. PortableText keeps the key names the same
    // whatever the platform or interface language.
    for (int index = 0; GetShortCut(index) != 0; ++index)
        hotKeys << QKeySequence(ShortcutKey(quint16(GetShortCut(index)))).toString(QKeySequence::PortableText);
    addRow(QStringLiteral("\"Горячая\" клавиша для ручного запуска:"), combo("PAR5", hotKeys), "PAR5", QString());
    addRow(QStringLiteral("Пользователь:"), lookup("LUSER"), "PUSER", all);
    addRow(QStringLiteral("Компьютер:"), lookup("LCOMPUTER"), "PCOMPUTER", all);
    addRow(QStringLiteral("Программа:"),
           combo("APPLICATION", namesFrom(0, [](int code) { return GetAppNameW(code, 0); })), "APPLICATION", all);
    grid->setColumnStretch(1, 1);
    // The empty row after the last control takes the spare height and keeps the form's rows
    // together at the top.
    grid->setRowStretch(row, 1);

    DBGridActionSteps = new TDBGridEh;
    DBGridActionSteps->setObjectName(QStringLiteral("DBGridActionSteps"));
    DBGridActionSteps->setDataSource(m_tables.TableActionSteps);
    // The row number, the kind and what the step acts on.
    const std::pair<const char *, int> stepColumns[] = {{"CN", 40}, {"ACT", 260}, {"LOBJECT", 480}};
    for (const auto &[name, width] : stepColumns)
        DBGridActionSteps->addColumn(QString::fromLatin1(name), width);
    DBGridActionSteps->onGetCellParams = [](TDBGridEh &, TCellParams &params) {
        DBGridActionStepsLObjectGetCellParams(params);
    };
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(form);
    split->addWidget(DBGridActionSteps);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(DBComboBoxActionEvent, &TDBComboBox::changed, this, [this, actions] {
        // The choice must reach the row first, because DBEditActionEventChange reads EVENT from
        // the table and not from the control. The old comment type belonged to the previous event,
        // so it is cleared before the list is rebuilt.
        DBComboBoxActionEvent->updateRecord();
        if (IsEditing(actions))
            actions->fieldByName(QStringLiteral("COMMENTTYPE"))->clear();
        DBEditActionEventChange();
    });
}

// The operator and computer of a reaction by name.
void TActionsPage::addLookups()
{
    TFTable *actions = m_tables.TableActions;
    const std::pair<const char *, std::pair<const char *, TFTable *>> lookups[] = {
        {"LUSER", {"PUSER", m_tables.TableUsers}}, {"LCOMPUTER", {"PCOMPUTER", m_tables.TableComputers}}};
    // Each look-up column takes its name from the source table through the stored ID column, for
    // example LUSER through PUSER from TableUsers.
    for (const auto &[name, source] : lookups)
        AddLookupField(actions, QString::fromLatin1(name), QString::fromLatin1(source.first), source.second);
}

void TActionsPage::DBEditActionEventChange()
{
    // Table events can arrive before CreateControls has made the controls; there is nothing to
    // fill until then.
    if (!DBComboBoxActionCommentType)
        return;
    TFTable *actions = m_tables.TableActions;
    // With no row the event becomes -1, since 0 is a valid code. The loop then adds nothing, and
    // the drop-down and its label are disabled.
    const int event = actions->isActive() && !actions->isEmpty() ? actions->fieldByName(QStringLiteral("EVENT"))->asInteger() : -1;
    QStringList comments;
    for (int comment = 0; event >= 0 && comment < GetNCommentsW(); ++comment)
        if (IsCommentOfEvent(CommonLibID(), event, comment))
            comments << GetCommentNameW(comment);
    SetDBComboBoxItems(DBComboBoxActionCommentType, comments);
    DBComboBoxActionCommentType->setEnabled(!comments.isEmpty());
    LabelActionCommentType->setEnabled(!comments.isEmpty());
    // Which table the object's name comes from depends on the event and comment type, so the names
    // are refreshed along with the list.
    showObjectAndKey();
}

namespace {

// The picker's object kind for the table of an event's object.
int pickerKindOf(TStepNameTable table)
{
    switch (table) {
    case TStepNameTable::Panels: return 0;
    case TStepNameTable::AZones: return 3;
    case TStepNameTable::AGroups: return 4;
    case TStepNameTable::GZones: return 6;
    case TStepNameTable::GGroups: return 7;
    case TStepNameTable::Systems: return -5;
    case TStepNameTable::Controllers: return -4;
    default: return 1; // any device
    }
}

} // namespace

void TActionsPage::showObjectAndKey()
{
    if (!EditActionObject)
        return;
    TFTable *actions = m_tables.TableActions;
    // A row still being inserted counts as well, so a new reaction shows its picked names before
    // it is posted.
    const bool row = HasRecords(actions) || IsInserting(actions);
    const auto value = [&](const char *column) {
        return row ? actions->fieldByName(QString::fromLatin1(column))->asInteger() : 0;
    };
    QString object;
    // An ID of 0 means nothing is chosen: no query is made and the line is left empty.
    if (const int id = value("POBJECT"))
        object = DatabaseStepNames(m_db)(EventObjectTable(value("EVENT"), value("COMMENTTYPE")), id);
    EditActionObject->setText(object);
    QString key;
    if (const int id = value("PKEY"))
        ReadRows(m_db, QStringLiteral("SELECT NAME FROM KEYS WHERE ID = ?"), {id},
                 [&key](FBStatement &s) { key = s.asString(0); });
    EditActionKey->setText(key);
}

// Leaves the row in edit without posting it, so the user can still cancel the pick. The name lines
// are refreshed by hand because they are plain line edits.
void TActionsPage::store(const char *column, int value)
{
    TFTable *actions = m_tables.TableActions;
    if (!IsEditing(actions))
        actions->edit();
    actions->fieldByName(QString::fromLatin1(column))->setValue(value);
    showObjectAndKey();
}

// A row to act on, and the permission to edit the page.
bool TActionsPage::mayPick() const
{
    TFTable *actions = m_tables.TableActions;
    // The right is asked for only when the pick would have to start the edit itself.
    return (HasRecords(actions) || IsInserting(actions)) && (IsEditing(actions) || m_isRight("RIGHT_ACTIONS_EDIT"));
}

void TActionsPage::DBLookupComboBoxActionObjectDropDown()
{
    TFTable *actions = m_tables.TableActions;
    Field *object = actions->fieldByName(QStringLiteral("POBJECT"));
    // selectObject is empty until the owner of the page assigns it, and calling an empty
    // std::function would throw.
    if (!selectObject || object->isReadOnly() || !mayPick())
        return;
    const int kind = pickerKindOf(EventObjectTable(actions->fieldByName(QStringLiteral("EVENT"))->asInteger(),
                                                   actions->fieldByName(QStringLiteral("COMMENTTYPE"))->asInteger()));
    const TTreeData chosen = selectObject(EditActionObject, object->asInteger(), kind);
    // A result of 0 leaves the row untouched, so cancelling the picker does not put it into edit.
    if (chosen.PObject != 0)
        store("POBJECT", chosen.PObject);
}

void TActionsPage::DBLookupComboBoxActionKeyDropDown()
{
    TFTable *actions = m_tables.TableActions;
    Field *key = actions->fieldByName(QStringLiteral("PKEY"));
    if (!selectKey || key->isReadOnly() || !mayPick())
        return;
    // Choosing a key needs RIGHT_KEYS on top of the conditions in mayPick. Only this refusal shows
    // a message; the checks above return silently.
    if (!m_isRight("RIGHT_KEYS")) {
        ShowNoRightMessage();
        return;
    }
    const int chosen = selectKey(EditActionKey, key->asInteger());
    // Picking the same key again is ignored, so it does not start an edit.
    if (chosen != 0 && chosen != key->asInteger())
        store("PKEY", chosen);
}

void TActionsPage::DBGridActionStepsLObjectGetCellParams(TCellParams &params)
{
    if (!params.column || params.column->fieldName() != QLatin1String("LOBJECT"))
        return;
    // The step is read through the cell's own row values and not from the table's current record,
    // because the grid paints rows other than the current one.
    const TActionStepData step = ActionStepOfRow([&params](const QString &column) { return params.value(column); });
    if (const std::optional<TStepIconEvent> event = ActionStepIconEvent(step))
        params.icon = ImageListApp().image(GetDeviceImageIndexByEvent(event->event, event->commentType));
}

void TActionsPage::EditStep()
{
    TFTable *steps = m_tables.TableActionSteps;
    // EditStep also arrives as a queued call, and by then the row may be gone.
    if (!HasRecords(steps) && !IsInserting(steps))
        return;
    // The dialog opens without the edit right too; the right is passed in for the editor to apply.
    TFormEdActionStep editor(m_tables, m_isRight("RIGHT_ACTIONS_EDIT"), this);
    // Closing the editor without accepting cancels the pending row, which discards a step that was
    // just inserted.
    if (editor.exec() != QDialog::Accepted)
        CancelTable(steps);
}
