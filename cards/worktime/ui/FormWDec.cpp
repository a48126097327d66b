/*
 * Edits one table row through data-bound controls, as a person's decline or a group one, told
 * apart by whether PCARD is zero. The constructor builds the controls, hooks the table's
 * beforePost and fills the filter trees; showing the dialog sets defaults and picks the page. A
 * page switch goes through pageChanging, rewrites PCARD and then refreshes rights and visibility.
 * OK writes the group filter and posts, which runs the check in the hook, while Cancel drops the
 * edit. m_changingPage mutes handlers while code moves pages or fills trees, and m_closing lets
 * the dialog close without asking.
 */
#include "FormWDec.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTime.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "FTable.h"
#include "FormSettings.h"
#include "GroupDeclineTrees.h"
#include "Hosting.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBLookupComboBox.h"
#include "TDBNavigator.h"
#include "TreeData.h"
#include "ValueInput.h"
#include "WaitCursor.h"
#include "WorkTimeDeclineRules.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int appWorkTime = 4;
// showEvent reads these fields and ButtonCancelClick writes them back, matched by index, so both
// must walk this one list.
const char *const rememberedFields[] = {"PCARD", "DFROM", "DTO", "DTYPE", "PWGRAPH"};

// The date picker of the edit just before the button.
QToolButton *dateButton()
{
    // It has no parent yet; adding it to the grid in createCommon gives it one.
    auto *button = new QToolButton;
    button->setText(QStringLiteral("..."));
    QObject::connect(button, &QToolButton::clicked, button, [button] { InputDateTime(button); });
    return button;
}

} // namespace

// The controls are created before buildTrees, which fills them. The table must outlive the dialog,
// because the destructor still uses it.
TFormWDec::TFormWDec(TFTable *table, const TWDecHost &host, QWidget *parent)
    : QDialog(parent), m_table(table), m_host(host)
{
    setObjectName(QStringLiteral("FormWDec"));
    setWindowTitle(QStringLiteral("Отклонение"));
    createControls();
    LoadFormSettings(this, AppRegKey);
    BeginGray();
    // Kept for two uses: beforePost calls it once the dialog's own check has passed, and the
    // destructor puts it back.
    m_previousBeforePost = m_table->beforePost;
    m_table->beforePost = [this](DataSet &d) { beforePost(d); };
    buildTrees();
}

TFormWDec::~TFormWDec()
{
    // The hook captures this dialog, so it has to come off here, or a later post would call into a
    // destroyed object.
    m_table->beforePost = m_previousBeforePost;
    // A row still in edit at this point was neither stored nor cancelled, so its changes are
    // dropped.
    if (IsEditing(m_table))
        CancelTable(m_table);
    SaveFormSettings(this, AppRegKey);
    EndGray();
}

Field *TFormWDec::field(const char *name) const
{
    return m_table->fieldByName(QString::fromLatin1(name));
}

int TFormWDec::value(const char *name) const
{
    return field(name)->asInteger();
}

bool TFormWDec::right(const char *name) const
{
    // Without an isRight callback each right counts as refused.
    return m_host.isRight && m_host.isRight(name, false);
}

void TFormWDec::createControls()
{
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheetSingle = new QWidget;
    TabSheetSingle->setObjectName(QStringLiteral("TabSheetSingle"));
    auto *owner = new QFormLayout(TabSheetSingle);
    LabelN = new QLabel;
    LabelN->setObjectName(QStringLiteral("LabelN"));
    LabelFIO = new QLabel;
    LabelFIO->setObjectName(QStringLiteral("LabelFIO"));
    owner->addRow(QStringLiteral("Таб. №"), LabelN);
    owner->addRow(QStringLiteral("ФИО"), LabelFIO);
    PageControl->addTab(TabSheetSingle, QStringLiteral("Одиночное"));
    TabSheetGroup = createGroupPage();
    PageControl->addTab(TabSheetGroup, QStringLiteral("Групповое"));
    // Connected after both tabs are added, because adding the first tab already emits
    // currentChanged.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_changingPage)
            return;
        // The signal arrives after the page has moved, so a refusal has to move it back to the
        // last accepted index. The blocker keeps that move from being taken for another switch.
        if (!pageChanging(index)) {
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(m_pageIndex);
            return;
        }
        m_pageIndex = index;
        PageControlChange();
    });

    ButtonOk = new QPushButton(QStringLiteral("&OK"));
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOk, &QPushButton::clicked, this, &TFormWDec::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormWDec::ButtonCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);

    ActionSelectNext = new QAction(QStringLiteral("Переход по полям ввода по Enter"), this);
    ActionSelectNext->setObjectName(QStringLiteral("ActionSelectNext"));
    ActionSelectNext->setCheckable(true);
    // While Enter walks the fields, OK gives up being the default button; keyPressEvent does the
    // walking.
    connect(ActionSelectNext, &QAction::toggled, this, [this](bool on) { ButtonOk->setDefault(!on); });
    addAction(ActionSelectNext);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(createCommon());
    layout->addLayout(buttons);
}

// Lays out a grid with headings in row 0 and captions in column 0; the field at position i of a
// row goes to column 1 + i. For the row {"TFROM", "TTO"} this gives DBEditTFROM in column 1 and
// DBEditTTO in column 2.
QWidget *TFormWDec::timesPanel(const char *name, const QList<QPair<QString, QStringList>> &rows)
{
    auto *panel = new QWidget;
    panel->setObjectName(QString::fromLatin1(name));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("с")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("по")), 0, 2);
    int row = 1;
    for (const auto &[caption, fields] : rows) {
        grid->addWidget(new QLabel(caption), row, 0);
        for (int i = 0; i < fields.size(); ++i) {
            auto *edit = new TDBEdit;
            edit->setObjectName(QStringLiteral("DBEdit") + fields[i]);
            edit->setField(m_table->fieldByName(fields[i]));
            grid->addWidget(edit, row, 1 + i);
        }
        ++row;
    }
    return panel;
}

// Builds the inputs that both pages share, which is why they sit below the tabs and not on one of
// them.
QWidget *TFormWDec::createCommon()
{
    auto *box = new QWidget;
    auto *form = new QGridLayout(box);
    DBLookupComboBoxDType = new TDBLookupComboBox;
    DBLookupComboBoxDType->setObjectName(QStringLiteral("DBLookupComboBoxDType"));
    DBLookupComboBoxDType->setMaxVisibleItems(16);
    DBLookupComboBoxDType->setField(field("LDTYPE"));
    DBEditDFrom = new TDBEdit;
    DBEditDFrom->setObjectName(QStringLiteral("DBEditDFrom"));
    DBEditDFrom->setField(field("DFROM"));
    DBEditDTo = new TDBEdit;
    DBEditDTo->setObjectName(QStringLiteral("DBEditDTo"));
    DBEditDTo->setField(field("DTO"));
    DBCheckBox1 = new TDBCheckBox;
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("Ежегодное"));
    DBCheckBox1->setValueChecked(QStringLiteral("1"));
    DBCheckBox1->setValueUnchecked(QStringLiteral("0"));
    DBCheckBox1->setField(field("PAR5"));
    DBLookupComboBoxWGraph = new TDBLookupComboBox;
    DBLookupComboBoxWGraph->setObjectName(QStringLiteral("DBLookupComboBoxWGraph"));
    DBLookupComboBoxWGraph->setField(field("LWGRAPH"));
    ButtonWG = new QPushButton(QStringLiteral("X"));
    ButtonWG->setObjectName(QStringLiteral("ButtonWG"));
    ButtonWG->setFixedWidth(28);
    connect(ButtonWG, &QPushButton::clicked, this, &TFormWDec::ButtonWGClick);
    DBEdit3 = new TDBEdit;
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setField(field("PAR8"));

    // The item index equals the kind number, and showTimeGrids relies on that: index 0 hides the
    // panel, 1 to 3 show it.
    QStringList kinds;
    for (int kind = 0; kind <= 3; ++kind)
        kinds << GetDecKindName(appWorkTime, kind);
    DBComboBoxWGDecDays = new TDBComboBox;
    DBComboBoxWGDecDays->setObjectName(QStringLiteral("DBComboBoxWGDecDays"));
    DBComboBoxWGDecADays = new TDBComboBox;
    DBComboBoxWGDecADays->setObjectName(QStringLiteral("DBComboBoxWGDecADays"));
    // The lists are filled before the fields are bound, so that a bound value finds its item.
    for (TDBComboBox *combo : {DBComboBoxWGDecDays, DBComboBoxWGDecADays})
        combo->addItems(kinds);
    DBComboBoxWGDecDays->setField(field("PAR6"));
    DBComboBoxWGDecADays->setField(field("PAR7"));
    DBGridWGDecDays = timesPanel("DBGridWGDecDays", {{QStringLiteral("Рабочее время"), {"TFROM", "TTO"}},
                                                     {QStringLiteral("Перерыв"), {"TDINFROM", "TDINTO"}},
                                                     {QStringLiteral("Вечерние часы"), {"EVENSTART", "EVENSTOP"}},
                                                     {QStringLiteral("Ночные часы"), {"NIGHTSTART", "NIGHTSTOP"}}});
    DBGridWGDecADays = timesPanel("DBGridWGDecADays", {{QStringLiteral("Ранний/поздний приход"), {"TEIN", "TLIN"}},
                                                       {QStringLiteral("Ранний/поздний уход"), {"TEOUT", "TLOUT"}},
                                                       {QStringLiteral("Отсутствие/длительное"), {"TABSENT", "TLABSENT"}}});
    // Connected only now that both panels exist, since showTimeGrids touches both. One choice may
    // fire both signals, which is harmless because the slot just recomputes visibility from the
    // combos.
    for (TDBComboBox *combo : {DBComboBoxWGDecDays, DBComboBoxWGDecADays}) {
        connect(combo, &QComboBox::currentTextChanged, this, &TFormWDec::showTimeGrids);
        connect(combo, &QComboBox::currentIndexChanged, this, &TFormWDec::showTimeGrids);
    }

    int row = 0;
    // Adds one captioned row and advances the shared row counter. The buddy makes the caption's
    // "&" letter move the focus to the edit.
    const auto line = [&](const QString &caption, QWidget *edit, QWidget *extra = nullptr) {
        auto *label = new QLabel(caption);
        label->setBuddy(edit);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        if (extra)
            form->addWidget(extra, row, 2);
        ++row;
    };
    line(QStringLiteral("&Тип отклонения"), DBLookupComboBoxDType);
    line(QStringLiteral("&Начало"), DBEditDFrom, dateButton());
    line(QStringLiteral("&Окончание"), DBEditDTo, dateButton());
    form->addWidget(DBCheckBox1, row++, 1);
    line(QStringLiteral("По другому &графику"), DBLookupComboBoxWGraph, ButtonWG);
    line(QStringLiteral("&По другой дате"), DBEdit3, dateButton());
    auto *shift = new QGroupBox(QStringLiteral("Изменение &смены"));
    auto *shiftLayout = new QVBoxLayout(shift);
    shiftLayout->addWidget(DBComboBoxWGDecDays);
    shiftLayout->addWidget(DBGridWGDecDays);
    auto *tolerances = new QGroupBox(QStringLiteral("Изменение &допусков"));
    auto *tolerancesLayout = new QVBoxLayout(tolerances);
    tolerancesLayout->addWidget(DBComboBoxWGDecADays);
    tolerancesLayout->addWidget(DBGridWGDecADays);
    tolerancesLayout->addStretch();
    // Both groups share the last row: the shift takes columns 0 and 1, the tolerances columns 2
    // and 3.
    form->addWidget(shift, row, 0, 1, 2);
    form->addWidget(tolerances, row, 2, 1, 2);
    return box;
}

QWidget *TFormWDec::createGroupPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetGroup"));
    auto *box = new QGroupBox(QStringLiteral("Групповое отклонение"));
    auto *boxRow = new QHBoxLayout(box);
    PageControlGroup = new QTabWidget;
    PageControlGroup->setObjectName(QStringLiteral("PageControlGroup"));
    // These arrays run in parallel with CheckBoxGroup, Trees and GroupFilterKinds(): one index
    // means the same kind in each, so a reordering has to be made in all of them.
    const char *const flags[] = {"PAR1", "PAR2", "PAR3"};
    const char *const treeNames[] = {"trwGraphs", "trwGroups", "trwFirms"};
    const QStringList captions = {QStringLiteral("По графикам"), QStringLiteral("По группам"),
                                  QStringLiteral("По фирмам/отделам")};
    for (size_t i = 0; i < 3; ++i) {
        CheckBoxGroup[i] = new TDBCheckBox;
        CheckBoxGroup[i]->setText(captions[qsizetype(i)]);
        CheckBoxGroup[i]->setValueChecked(QStringLiteral("1"));
        CheckBoxGroup[i]->setValueUnchecked(QStringLiteral("0"));
        // The field is bound before toggled is connected, because CheckBoxGroupClick reads all
        // three boxes and tabs, which do not exist until the loop ends.
        CheckBoxGroup[i]->setField(field(flags[i]));
        connect(CheckBoxGroup[i], &QCheckBox::toggled, this, &TFormWDec::CheckBoxGroupClick);
        boxRow->addWidget(CheckBoxGroup[i]);
        Trees[i] = new QTreeWidget;
        Trees[i]->setObjectName(QString::fromLatin1(treeNames[i]));
        Trees[i]->setHeaderHidden(true);
        connect(Trees[i], &QTreeWidget::itemChanged, this, [this] {
            // A changed check is saved: the filter is marked modified.
            if (!m_changingPage && !m_closing)
                MarkBlobModified(field("PARAMS"));
        });
        PageControlGroup->addTab(Trees[i], captions[qsizetype(i)]);
    }
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(PageControlGroup, 1);
    return page;
}

// The trees from the stored filter, once, as the row was.
void TFormWDec::buildTrees()
{
    // A filter that GroupFilterRefusal rejects is treated as empty for the trees, and the reason
    // is kept for showEvent to report. PARAMS itself is not changed here.
    const QString params = field("PARAMS")->asString();
    m_filterProblem = params.isEmpty() ? QString() : GroupFilterRefusal(params);
    const QString readable = m_filterProblem.isEmpty() ? params : QString();
    DataSet *sources[] = {m_host.graphs, m_host.groups, m_host.firms};
    const char *const flags[] = {"PAR1", "PAR2", "PAR3"};
    // Checks set while the trees are filled are not the operator's, so the flag keeps itemChanged
    // from marking PARAMS modified. The former value is put back at the end.
    const bool wasChanging = m_changingPage;
    m_changingPage = true;
    for (size_t i = 0; i < 3; ++i) {
        const GroupFilterKind &kind = GroupFilterKinds()[i];
        BuildGroupDeclineTree(Trees[i], m_host.cardTree, sources[i], kind,
                              GetFilterState(readable, value(flags[i]) != 0, kind), readable);
    }
    m_changingPage = wasChanging;
}

void TFormWDec::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // On a push button Enter keeps its usual effect. The "..." buttons are tool buttons, so there
    // it moves on as it does from a field.
    if (enter && ActionSelectNext->isChecked() && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormWDec::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (IsEditing(m_table)) {
        // The start is settled before the end, which copies it: with both at 0 the decline covers
        // today alone. A day already filled in, as when the row was created from the calendar,
        // stays.
        if (value("DFROM") == 0)
            field("DFROM")->setValue(GetDayNumber(QDate::currentDate()));
        if (value("DTO") == 0)
            field("DTO")->setValue(value("DFROM"));
        if (field("PWGRAPH")->isNull())
            field("PWGRAPH")->setValue(0); // part of the row's key: no other graph
        // A table whose tag is not above 0 leaves PCARD at 0, and that selects the group page
        // below.
        if (m_table->tag() > 0 && value("PCARD") == 0 && HasRecords(m_host.cards))
            field("PCARD")->setValue(m_host.cards->fieldByName(QStringLiteral("ID"))->value());
    }
    // Taken after the defaults are filled in, so Cancel returns to the values the operator first
    // saw.
    m_remembered.clear();
    for (const char *name : rememberedFields)
        m_remembered << field(name)->value();
    // Picking the page from PCARD must not count as a switch, which would start an edit and write
    // PCARD again.
    m_changingPage = true;
    PageControl->setCurrentWidget(value("PCARD") != 0 ? TabSheetSingle : TabSheetGroup);
    m_pageIndex = PageControl->currentIndex();
    m_changingPage = false;
    ApplyVisibility();
    if (!m_filterProblem.isEmpty())
        ShowMessageDlg(QStringLiteral("Фильтр группового отклонения не читается (%1). Отметки не восстановлены; "
                                      "до сохранения нового фильтра отклонение ни к кому не применяется.")
                           .arg(m_filterProblem),
                       QMessageBox::Warning, QMessageBox::Ok);
}

// Derives from the rights, the row's state and the current page which inputs are enabled and which
// tabs are shown. It may itself move to the other page, and so runs again after each accepted
// switch.
void TFormWDec::ApplyVisibility()
{
    const bool single = PageControl->currentWidget() == TabSheetSingle;
    // A Tag of 3 locks the form; pageChanging tests the same value. Otherwise a row already in
    // edit or insert is editable as it is, and a merely viewed one needs the edit right of its
    // page.
    const bool editable = property("Tag").toInt() != 3
                          && (IsEditing(m_table) || right(single ? "RIGHT_WDECLINES_EDIT" : "RIGHT_WGDECLINES_EDIT"));
    // Only the inputs are disabled, one by one, so the tabs and the OK and Cancel buttons still
    // respond.
    for (QWidget *control : findChildren<QWidget *>())
        if (qobject_cast<TDBEdit *>(control) || qobject_cast<TDBComboBox *>(control)
            || qobject_cast<TDBLookupComboBox *>(control) || qobject_cast<TDBCheckBox *>(control)
            || qobject_cast<QTreeWidget *>(control))
            control->setEnabled(editable);
    // A plain push button, which the loop above does not cover.
    ButtonWG->setEnabled(editable);

    bool showSingle = right("RIGHT_WDECLINES"), showGroup = right("RIGHT_WGDECLINES");
    // A new row needs the right to create its kind as well as the right to see it.
    if (IsInserting(m_table)) {
        showSingle = showSingle && right("RIGHT_WDECLINES_NEW");
        showGroup = showGroup && right("RIGHT_WGDECLINES_NEW");
    }
    // Switching turns the decline into the other kind: a new one of that
    // kind, and the deletion of this one.
    if (!single)
        showSingle = showSingle && right("RIGHT_WDECLINES_NEW") && right("RIGHT_WGDECLINES_DEL");
    else
        showGroup = showGroup && right("RIGHT_WGDECLINES_NEW") && right("RIGHT_WDECLINES_DEL");
    // Kept to tell below whether the rights moved the page.
    const int before = PageControl->currentIndex();
    m_changingPage = true;
    // The current tab stays visible until the move is done, because hiding it would make the tab
    // widget choose another page by itself. Without the right to single declines but with the one
    // to group declines, both tabs show first, the group page becomes current, and the second pass
    // hides the single tab. With neither right the current page stays.
    PageControl->setTabVisible(PageControl->indexOf(TabSheetSingle), showSingle || single);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetGroup), showGroup || !single);
    if (single && !showSingle && showGroup)
        PageControl->setCurrentWidget(TabSheetGroup);
    else if (!single && !showGroup && showSingle)
        PageControl->setCurrentWidget(TabSheetSingle);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetSingle),
                               showSingle || PageControl->currentWidget() == TabSheetSingle);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetGroup),
                               showGroup || PageControl->currentWidget() == TabSheetGroup);
    m_pageIndex = PageControl->currentIndex();
    m_changingPage = false;
    // The page handler was muted during the move, so PCARD is brought into line here, provided the
    // row can be written.
    if (before != PageControl->currentIndex() && IsEditing(m_table))
        setCardFromPage();
    CheckBoxGroupClick();
    showTimeGrids();
    // Number and name are looked up by the row's own PCARD and not read from the current record of
    // cards.
    if (HasRecords(m_host.cards) && value("PCARD") != 0) {
        const QVariant card = field("PCARD")->value();
        LabelN->setText(LookupValue(m_host.cards, QStringLiteral("ID"), card, QStringLiteral("N")).toString());
        LabelFIO->setText(LookupValue(m_host.cards, QStringLiteral("ID"), card, QStringLiteral("CFIO")).toString());
    }
}

// The own shift and tolerances show while their kind of change is above "no change".
void TFormWDec::showTimeGrids()
{
    // Goes by the shown text. A text that is not in the list gives -1 and hides the panel, just as
    // index 0 does.
    const auto kind = [](QComboBox *combo) { return combo->findText(combo->currentText()); };
    DBGridWGDecDays->setVisible(kind(DBComboBoxWGDecDays) > 0);
    DBGridWGDecADays->setVisible(kind(DBComboBoxWGDecADays) > 0);
}

void TFormWDec::CheckBoxGroupClick()
{
    // On the single page all three tree tabs are hidden, whatever the boxes say.
    const bool group = PageControl->currentWidget() == TabSheetGroup;
    for (int i = 0; i < 3; ++i)
        PageControlGroup->setTabVisible(i, group && CheckBoxGroup[size_t(i)]->isChecked());
}

// Decides whether the operator may switch pages, and puts the row into edit first, since the
// switch will write PCARD. The target does not matter: either direction needs both tabs visible.
bool TFormWDec::pageChanging(int index)
{
    Q_UNUSED(index);
    if (property("Tag").toInt() == 3)
        return false;
    if (!IsEditing(m_table))
        m_table->edit();
    // Index 0 is the single page and 1 the group page, in the order createControls adds them.
    return IsEditing(m_table) && PageControl->isTabVisible(0) && PageControl->isTabVisible(1);
}

// Expects a row in edit, which its callers ensure. A PCARD of 0 marks a group decline; with no
// card records the single page leaves PCARD as it was.
void TFormWDec::setCardFromPage()
{
    if (PageControl->currentWidget() == TabSheetGroup)
        field("PCARD")->setValue(0);
    else if (HasRecords(m_host.cards))
        field("PCARD")->setValue(m_host.cards->fieldByName(QStringLiteral("ID"))->value());
}

void TFormWDec::PageControlChange()
{
    // PCARD is set first because ApplyVisibility reads it for the number and name.
    setCardFromPage();
    ApplyVisibility();
}

void TFormWDec::ButtonWGClick()
{
    // The combo's enabled state carries the verdict of ApplyVisibility, so a locked row is not put
    // into edit.
    if (!DBLookupComboBoxWGraph->isEnabled())
        return;
    if (!IsEditing(m_table))
        m_table->edit();
    field("PWGRAPH")->setValue(0);
}

// Runs for each post of the table while the dialog lives, whoever starts it. The former handler is
// called last and so sees only rows that passed the check.
void TFormWDec::beforePost(DataSet &table)
{
    const DeclineFault fault = CheckDecline(value("DTYPE"), value("DFROM"), value("DTO"));
    if (fault != DeclineFault::None) {
        ShowMessageDlg(DeclineFaultText(fault), QMessageBox::Critical, QMessageBox::Ok);
        // Leads the operator to the input at fault: the type list opens, a missing end focuses the
        // end date, and the other faults focus the start date.
        if (fault == DeclineFault::NoType)
            DBLookupComboBoxDType->showPopup();
        else
            (fault == DeclineFault::NoEnd ? DBEditDTo : DBEditDFrom)->setFocus();
        // The exception stops the post; ButtonOkClick catches it and leaves the dialog open.
        throw EAbort();
    }
    if (m_previousBeforePost)
        m_previousBeforePost(table);
}

// Stores the row and closes only if the post succeeds. On the group page the filter is built and
// tested before any field is written, so a refused filter leaves PCARD and PARAMS alone.
void TFormWDec::ButtonOkClick()
{
    if (PageControl->currentWidget() == TabSheetGroup) {
        if (!IsEditing(m_table))
            m_table->edit();
        const QString filter = GroupDeclineFilter(Trees, {CheckBoxGroup[0]->isChecked(), CheckBoxGroup[1]->isChecked(),
                                                          CheckBoxGroup[2]->isChecked()});
        // The same test that buildTrees applies on reading, so a filter stored here can be read
        // back into the trees.
        const QString refusal = GroupFilterRefusal(filter);
        if (!refusal.isEmpty()) {
            ShowMessageDlg(QStringLiteral("Фильтр группового отклонения не сохранён: %1").arg(refusal),
                           QMessageBox::Critical, QMessageBox::Ok);
            return;
        }
        field("PCARD")->setValue(0);
        field("PARAMS")->setValue(filter);
        MarkBlobModified(field("PARAMS"));
    }
    try {
        if (!PostTable(m_table))
            return;
    } catch (const EAbort &) {
        return; // the check has told why; the row stays in edit
    }
    // Set before closing so that closeQuery asks nothing and the trees no longer mark PARAMS.
    m_closing = true;
    accept();
}

void TFormWDec::ButtonCancelClick()
{
    // Only an existing row gets its remembered values back; an inserted one is simply cancelled.
    // If the dialog was never shown the list is empty and nothing is written.
    if (m_table->state() == DataSetState::Edit)
        for (int i = 0; i < m_remembered.size(); ++i)
            field(rememberedFields[i])->setValue(m_remembered[i]);
    CancelTable(m_table);
    // If the cancel did not end the edit, the dialog stays open. The base reject is called because
    // the override would go through closeQuery again.
    if (!IsEditing(m_table)) {
        m_closing = true;
        QDialog::reject();
    }
}

bool TFormWDec::closeQuery()
{
    if (m_closing || !IsEditing(m_table) || !IsFormActive(this))
        return true;
    // The two callbacks run the OK and Cancel handlers and report whether the row has left edit. A
    // save stopped by the check leaves it in edit, so the answer is false.
    return MayLeaveEditedRow(
        [this] {
            ButtonOkClick();
            return !IsEditing(m_table);
        },
        [this] {
            ButtonCancelClick();
            return !IsEditing(m_table);
        });
}

void TFormWDec::reject()
{
    // Escape arrives here, so it gets the same question as closing the window does in closeEvent.
    if (closeQuery()) {
        m_closing = true;
        QDialog::reject();
    }
}

void TFormWDec::closeEvent(QCloseEvent *event)
{
    if (closeQuery())
        event->accept();
    else
        event->ignore();
}
