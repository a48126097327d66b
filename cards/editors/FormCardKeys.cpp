/*
 * Runs the dialog that issues a key or barcode pass to a card owner, changes or takes back an
 * issue, and applies bulk rules to many issues. Single issues are edited in the shared card-keys
 * table: controls write its fields, takeSnapshot copies them back to the controls and keeps the
 * old values, and issueKey checks the key before posting. Group mode leaves that row alone:
 * MasterParams gathers the prolong, take-back or process page into one structure for RunKeyMaster.
 * The mode, the operator's rights and the key's type decide which tabs show, and the current tab
 * decides what OK does.
 */
#include "FormCardKeys.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "ControlStates.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormMain.h"
#include "FormSelectAccessLevels.h"
#include "FormSelectKey.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "IssueChange.h"
#include "KeyCommands.h"
#include "OperatorQuestions.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key type of barcode passes: a key of this type belongs on the pass tab, and new passes are
// numbered and stored under it.
constexpr int passFormat = 6;
// Value of KEYS.USE with which issueKey refuses to hand out a key.
constexpr int faultyKey = 2;
// Used both to write moments into the edits and as the first format ParseMoment tries, so text
// filled in by the window reads back to the same second.
const QString momentFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

Field *field(TFTable *table, const char *name)
{
    return table->fieldByName(QString::fromLatin1(name));
}

// A null column reads as 0, which the callers treat as "no id". Where null and 0 must differ, as
// for a key number or an unset layout, the caller tests isNull first.
int intOf(const Field *f)
{
    return f->isNull() ? 0 : f->asInteger();
}

// Gives the path of either the operator's own settings or the shared ones. applyCardType looks in
// the first and falls back to the second; this window writes just to the first.
QString settingsKey(bool perUser)
{
    return MakePath(AppRegKey, QStringLiteral("FormCardKeys"), QString(), perUser, CurrentUserID);
}

// A combo of the rows of a dictionary (ID, NAME), each keeping its id.
void fillCombo(QComboBox *combo, FBDatabase &db, const QString &table)
{
    // The lists are filled again while the window is open, so old rows must go first or each
    // refill would double them.
    combo->clear();
    // Rows with ID 0 or below stay out of the list; a combo that needs an empty choice gets its
    // own row afterwards, as fillLists does for the layout. The id sits in the item data, which is
    // what findData and currentData work with.
    RunOneOff(&db, QStringLiteral("SELECT ID, NAME FROM %1 WHERE ID>0 ORDER BY ID").arg(table), {},
              [combo](FBStatement &s) { combo->addItem(s.asString(1), s.asInt(0)); });
}

// The hint is a placeholder and not an input mask, so unfinished text can be typed and ParseMoment
// has the last word on it.
QLineEdit *momentEdit()
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("дд.мм.гггг чч:мм:сс"));
    return edit;
}

QGroupBox *box(const QString &caption, QLayout *layout)
{
    auto *group = new QGroupBox(caption);
    group->setLayout(layout);
    return group;
}

} // namespace

// Tries the formats from the most to the least exact, and each must match the whole text.
// "05.03.2024 14:30" fails the first for want of seconds and matches the second as 14:30:00;
// "05.03.2024" falls through to the third and means midnight. Text that fits none gives an invalid
// moment, which callers must test.
QDateTime TFormCardKeys::ParseMoment(const QString &text)
{
    const QString typed = GetMaskDate(text).trimmed();
    for (const QString &format : {momentFormat, QStringLiteral("dd.MM.yyyy hh:mm"), QStringLiteral("dd.MM.yyyy")}) {
        const QDateTime moment = QDateTime::fromString(typed, format);
        if (moment.isValid())
            return moment;
    }
    return QDateTime();
}

// The order of the steps matters: the pages create the controls, fillLists gives the combos their
// rows, and showRow then selects among those rows. The tag is the mode (group, take-back or plain
// issue) and holds for the life of the window.
TFormCardKeys::TFormCardKeys(TFormMain &main, int tag)
    : QDialog(&main),
      m_main(main),
      m_issues(main.Tables().TableCardKeys),
      m_mode(tag)
{
    setObjectName(QStringLiteral("FormCardKeys"));
    setWindowTitle(QStringLiteral("Выдача"));
    PageControlKey = new QTabWidget;
    PageControlKey->setObjectName(QStringLiteral("PageControlKey"));
    // Tabs are addressed by position through the pg constants, so the order of these five calls
    // must agree with them.
    PageControlKey->addTab(createKeyPage(false), QStringLiteral("Карта"));
    PageControlKey->addTab(createKeyPage(true), QStringLiteral("Пропуск"));
    PageControlKey->addTab(createProlongPage(), QStringLiteral("Продление"));
    PageControlKey->addTab(createTakeBackPage(), QStringLiteral("Возврат"));
    PageControlKey->addTab(createProcessPage(), QStringLiteral("Обработка"));
    m_issuePanel = createIssuePanel();
    m_selectionPanel = createSelectionPanel();
    EditComment = new QLineEdit;
    EditComment->setObjectName(QStringLiteral("EditComment"));
    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonReissue = new QPushButton(QStringLiteral("&Выдать повторно"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"));
    ButtonOK->setDefault(true);
    // A refused issue leaves the window open with what was entered.
    connect(ButtonOK, &QPushButton::clicked, this, Guarded([this] { OkClick(false); }, m_issues));
    connect(ButtonReissue, &QPushButton::clicked, this, Guarded([this] { OkClick(true); }, m_issues));
    // Cancel drops the edits without the question that closing the window asks, which is why it
    // calls the base class's reject and not the override below. If the edits can't be cancelled
    // the window stays.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (cancelEdits())
            QDialog::reject();
    });
    auto *comment = new QHBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("Комментарий:")));
    comment->addWidget(EditComment, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonReissue);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControlKey);
    layout->addWidget(m_issuePanel);
    layout->addWidget(m_selectionPanel);
    layout->addLayout(comment);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    fillLists();
    // Another program's rename of a level or layout comes with the change
    // notice that refreshes its dataset here.
    const TDMTables &t = main.Tables();
    // One slot serves all three dictionaries, since refillLists reads every combo again and
    // restores each choice.
    for (TFTable *dictionary : {t.TableAccessLevels, t.TableGuardLevels, t.TableMakets})
        connect(dictionary, &DataSet::windowChanged, this, &TFormCardKeys::refillLists);
    LoadFormSettings(this, AppRegKey);
    BeginGray();
    showRow();
    // Connected after showRow, which hides tabs and picks the current one; those changes would
    // otherwise run the handler on a half-prepared window. The call that follows brings the panels
    // into line once, even when the index did not change.
    connect(PageControlKey, &QTabWidget::currentChanged, this, &TFormCardKeys::PageControlKeyChange);
    PageControlKeyChange(PageControlKey->currentIndex());
}

TFormCardKeys::~TFormCardKeys()
{
    // An edit still open when the window goes away is cancelled, so the shared table isn't left in
    // edit state for the main window.
    if (IsEditing(m_issues))
        CancelTable(m_issues);
    SaveFormSettings(this, AppRegKey);
    const int page = PageControlKey->currentIndex();
    // Just the two issue pages are remembered: showRow reads the value back outside group mode,
    // where the other three are hidden.
    if (page == pgCard || page == pgPass) {
        TReg reg;
        if (reg.OpenKey(settingsKey(true), true))
            reg.WriteInteger(QStringLiteral("KeyPageIndex"), page);
    }
    EndGray();
}

// Builds the card page or the pass page from one layout. They differ in the members they fill, the
// captions and the button beside the number: cards are picked from the list of keys, passes are
// created on the spot.
QWidget *TFormCardKeys::createKeyPage(bool pass)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *tabN = new TDBEdit;
    tabN->setObjectName(QStringLiteral("DBEditLTABN"));
    tabN->setField(field(m_issues, "LTABN"));
    auto *name = new TDBEdit;
    name->setObjectName(QStringLiteral("DBEditCFIO"));
    name->setField(field(m_issues, "CFIO"));
    // References to the member pointers, so the assignments below fill the members of the page
    // being built and leave the other page's pair alone.
    QLineEdit *&number = pass ? EditPassNumber : EditKeyNumber;
    QLineEdit *&keyName = pass ? EditPassName : EditKeyName;
    number = new QLineEdit;
    number->setObjectName(pass ? QStringLiteral("EditPassNumber") : QStringLiteral("EditKeyNumber"));
    // The owner comes with the issue and the key number with the chosen key:
    // neither takes typing, and they look it, in the window's colour.
    for (QLineEdit *shownOnly : std::initializer_list<QLineEdit *>{tabN, name, number})
        SetReadOnlyState(shownOnly, 1, palette().color(QPalette::Window));
    keyName = new QLineEdit;
    keyName->setObjectName(pass ? QStringLiteral("EditPassName") : QStringLiteral("EditKeyName"));
    grid->addWidget(new QLabel(QStringLiteral("Таб. №:")), 0, 0);
    grid->addWidget(tabN, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Владелец:")), 1, 0);
    grid->addWidget(name, 1, 1, 1, 2);
    grid->addWidget(new QLabel(pass ? QStringLiteral("№ Пропуска:") : QStringLiteral("№ Карты:")), 2, 0);
    grid->addWidget(number, 2, 1);
    if (pass) {
        auto *create = new QPushButton(QStringLiteral("Создать новый пропуск"));
        connect(create, &QPushButton::clicked, this, &TFormCardKeys::ActionCreateBarCodeExecute);
        grid->addWidget(create, 2, 2);
    } else {
        auto *choose = new QToolButton;
        choose->setObjectName(QStringLiteral("ButtonSelectKey"));
        choose->setText(QStringLiteral("..."));
        connect(choose, &QToolButton::clicked, this, [this] {
            if (!isActiveWindow() && QApplication::activeModalWidget() != this)
                return;
            if (!m_main.isRight("RIGHT_CKEYS", false)) {
                ShowNoRightMessage();
                return;
            }
            // The picker lives on the stack, so the main window's pointer to it is set for the
            // call and cleared straight after; left in place it would point to a destroyed window.
            TFormSelectKey picker({m_main.Tables().TableKeys, m_main.TT, nullptr}, this);
            m_main.KeyPicker = &picker;
            const int chosen = picker.SelectKey(EditKeyName, intOf(field(m_issues, "PKEY")), true);
            m_main.KeyPicker = nullptr;
            // 0 means nothing was picked. Picking the key the issue already has is skipped as
            // well, so it doesn't put the row into edit.
            if (chosen != 0 && chosen != intOf(field(m_issues, "PKEY")))
                ChooseKey(chosen);
        });
        grid->addWidget(choose, 2, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("Название:")), 3, 0);
    grid->addWidget(keyName, 3, 1, 1, 2);
    return page;
}

// The combos and check boxes here are not bound to fields as the PIN edits are. They write through
// the two helpers below and are filled from the row by takeSnapshot, so a new control of this kind
// needs both directions.
QWidget *TFormCardKeys::createLevelsPages()
{
    PageControlLevels = new QTabWidget;
    PageControlLevels->setObjectName(QStringLiteral("PageControlLevels"));
    auto *access = new QWidget;
    auto *accessGrid = new QGridLayout(access);
    ComboBoxALevel = new QComboBox;
    ComboBoxALevel->setObjectName(QStringLiteral("ComboBoxALevel"));
    auto *wizard = new QPushButton(QStringLiteral("Мастер"));
    wizard->setObjectName(QStringLiteral("ButtonWizard"));
    connect(wizard, &QPushButton::clicked, this, &TFormCardKeys::AccessLevelWizard);
    CheckBoxAPB = new QCheckBox(QStringLiteral("Контроль повторного входа"));
    accessGrid->addWidget(new QLabel(QStringLiteral("Уровень доступа:")), 0, 0);
    accessGrid->addWidget(ComboBoxALevel, 0, 1);
    accessGrid->addWidget(wizard, 0, 2);
    accessGrid->addWidget(CheckBoxAPB, 1, 1);
    auto *guard = new QWidget;
    auto *guardGrid = new QGridLayout(guard);
    ComboBoxGLevel = new QComboBox;
    CheckBoxGuard = new QCheckBox(QStringLiteral("Охранная карта"));
    guardGrid->addWidget(new QLabel(QStringLiteral("Уровень ОПС:")), 0, 0);
    guardGrid->addWidget(ComboBoxGLevel, 0, 1);
    guardGrid->addWidget(CheckBoxGuard, 1, 1);
    auto *pin = new QWidget;
    auto *pinGrid = new QGridLayout(pin);
    DBEditPIN = new TDBEdit;
    DBEditPIN->setObjectName(QStringLiteral("DBEditPIN"));
    DBEditPIN->setField(field(m_issues, "PIN"));
    // The PIN is readable while it is being typed and masked otherwise.
    DBEditPIN->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    auto *keypad = new TDBEdit;
    keypad->setField(field(m_issues, "PAR3"));
    pinGrid->addWidget(new QLabel(QStringLiteral("ПИН доступа:")), 0, 0);
    pinGrid->addWidget(DBEditPIN, 0, 1);
    pinGrid->addWidget(new QLabel(QStringLiteral("Код для управления с клавиатуры:")), 1, 0);
    pinGrid->addWidget(keypad, 1, 1);
    PageControlLevels->addTab(access, QStringLiteral("Доступ"));
    PageControlLevels->addTab(guard, QStringLiteral("ОПС"));
    PageControlLevels->addTab(pin, QStringLiteral("ПИН"));

    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // filling the combos in code can't start an edit. The column is kept as a bare pointer, which
    // works because the callers pass string literals.
    const auto writeCombo = [this](QComboBox *combo, const char *column) {
        connect(combo, &QComboBox::activated, this, [this, combo, column] {
            if (!IsEditing(m_issues))
                m_issues->edit();
            field(m_issues, column)->setValue(combo->currentData());
        });
    };
    writeCombo(ComboBoxALevel, "PALEVEL");
    writeCombo(ComboBoxGLevel, "PGLEVEL");
    // As with the combos, clicked is not emitted by setChecked, so takeSnapshot can set the boxes
    // without touching the row.
    const auto writeCheck = [this](QCheckBox *check, const char *column, QVariant on, QVariant off) {
        connect(check, &QCheckBox::clicked, this, [=, this](bool checked) {
            if (!IsEditing(m_issues))
                m_issues->edit();
            field(m_issues, column)->setValue(checked ? on : off);
        });
    };
    // The two columns store their state differently: APB as the letters T and F, PAR2 as 1 and 0.
    writeCheck(CheckBoxAPB, "APB", QStringLiteral("T"), QStringLiteral("F"));
    writeCheck(CheckBoxGuard, "PAR2", 1, 0);
    return PageControlLevels;
}

QWidget *TFormCardKeys::createIssuePanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createLevelsPages());
    auto *types = new QHBoxLayout;
    RadioGroupCardType = new QButtonGroup(this);
    // Types are numbered from 0 without gaps, and the first empty name ends the list. The button
    // id is the type number itself, which CardTypeClick writes to CARDTYPE and takeSnapshot uses
    // to find the button again.
    for (int type = 0; !GetCardTypeName(type).isEmpty(); ++type) {
        auto *radio = new QRadioButton(GetCardTypeName(type));
        RadioGroupCardType->addButton(radio, type);
        types->addWidget(radio);
    }
    connect(RadioGroupCardType, &QButtonGroup::idClicked, this, &TFormCardKeys::CardTypeClick);
    DBEditDFrom = new TDBEdit;
    DBEditDFrom->setObjectName(QStringLiteral("DBEditDFrom"));
    DBEditDFrom->setField(field(m_issues, "DFROM"));
    DBEditDTo = new TDBEdit;
    DBEditDTo->setObjectName(QStringLiteral("DBEditDTo"));
    DBEditDTo->setField(field(m_issues, "DTO"));
    // The end follows a new start by the card type.
    connect(DBEditDFrom, &QLineEdit::editingFinished, this, [this] {
        DBEditDFrom->updateRecordReported();
        if (!IsEditing(m_issues) || field(m_issues, "DFROM")->isNull())
            return;
        if (const auto end = KeyPeriodEnd(intOf(field(m_issues, "CARDTYPE")), field(m_issues, "DFROM")->asDateTime()))
            field(m_issues, "DTO")->setValue(*end);
    });
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("с")));
    period->addWidget(DBEditDFrom);
    period->addWidget(new QLabel(QStringLiteral("по")));
    period->addWidget(DBEditDTo);
    ComboBoxMaket = new QComboBox;
    ComboBoxMaket->setObjectName(QStringLiteral("ComboBoxMaket"));
    // The empty first row carries the id 0, so choosing it sets "no layout" by the same path as
    // any other choice.
    connect(ComboBoxMaket, &QComboBox::activated, this, [this] { ChooseMaket(ComboBoxMaket->currentData().toInt()); });
    auto *maket = new QHBoxLayout;
    maket->addWidget(new QLabel(QStringLiteral("Макет:")));
    maket->addWidget(ComboBoxMaket, 1);
    addMaketPrinting(maket);
    layout->addWidget(box(QStringLiteral("&Тип"), types));
    layout->addWidget(box(QStringLiteral("&Период действия"), period));
    layout->addLayout(maket);
    return panel;
}

QWidget *TFormCardKeys::createProlongPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // These two radio buttons exclude each other just by sharing a parent. The units go into a
    // button group of their own, so choosing a unit doesn't uncheck the way of prolonging.
    RadioProlongBy = new QRadioButton(QStringLiteral("На"));
    RadioProlongTo = new QRadioButton(QStringLiteral("По"));
    RadioProlongBy->setChecked(true);
    EditProlongCount = new QLineEdit(QStringLiteral("1"));
    // Holds at most four digits. The field can be left empty or at 0, and MasterParams reports
    // both as a missing value.
    EditProlongCount->setInputMask(QStringLiteral("9999"));
    EditProlongCount->setObjectName(QStringLiteral("EditProlongCount"));
    RadioGroupProlongUnit = new QButtonGroup(this);
    auto *units = new QHBoxLayout;
    // The ids 0, 1 and 2 for day, month and year are cast to TProlongUnit in MasterParams, so the
    // order of the captions must follow that enumeration.
    int id = 0;
    for (const char *unit : {"день", "месяц", "год"}) {
        auto *radio = new QRadioButton(QString::fromUtf8(unit));
        RadioGroupProlongUnit->addButton(radio, id++);
        units->addWidget(radio);
    }
    // Month is the starting unit, which with the count of 1 makes the default "prolong by one
    // month".
    RadioGroupProlongUnit->button(1)->setChecked(true);
    EditProlongTo = momentEdit();
    CheckBoxMainFilterProlong = new QCheckBox(QStringLiteral("Учитывать основной фильтр"));
    CheckBoxMainFilterProlong->setChecked(true);
    grid->addWidget(RadioProlongBy, 0, 0);
    grid->addWidget(EditProlongCount, 0, 1);
    grid->addLayout(units, 0, 2);
    grid->addWidget(RadioProlongTo, 1, 0);
    grid->addWidget(EditProlongTo, 1, 1, 1, 2);
    grid->addWidget(CheckBoxMainFilterProlong, 2, 0, 1, 3);
    return page;
}

QWidget *TFormCardKeys::createTakeBackPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    RadioGroupTakeBack = new QButtonGroup(this);
    // The id is both the grid row and the value cast to TTakeBackKind. The moment edit shares row
    // 2 with the overdue choice, the one kind that uses it.
    int id = 0;
    for (const char *kind : {"Любые", "Не сданные", "Просроченные"}) {
        auto *radio = new QRadioButton(QString::fromUtf8(kind));
        RadioGroupTakeBack->addButton(radio, id);
        grid->addWidget(radio, id++, 0);
    }
    RadioGroupTakeBack->button(0)->setChecked(true);
    EditOverdue = momentEdit();
    grid->addWidget(new QLabel(QStringLiteral("к")), 2, 1);
    grid->addWidget(EditOverdue, 2, 2);
    CheckBoxMainFilterTakeBack = new QCheckBox(QStringLiteral("Учитывать основной фильтр"));
    CheckBoxMainFilterTakeBack->setChecked(true);
    grid->addWidget(CheckBoxMainFilterTakeBack, 3, 0, 1, 3);
    return page;
}

QWidget *TFormCardKeys::createProcessPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    RadioGroupProcess = new QButtonGroup(this);
    ComboBoxGroupALevel = new QComboBox;
    ComboBoxGroupGLevel = new QComboBox;
    ComboBoxGroupMaket = new QComboBox;
    CheckBoxGroupAPB = new QCheckBox(QStringLiteral("включен"));
    // The third state stands for "no value chosen": MasterParams reports it as missing, so a bulk
    // run can't switch the control off merely because nobody touched the box.
    CheckBoxGroupAPB->setTristate(true);
    CheckBoxGroupAPB->setCheckState(Qt::PartiallyChecked); // not set yet
    // The position in this table becomes the radio button's id and is later cast to TKeySetting,
    // so rows can't be reordered without the enumeration.
    const std::pair<const char *, QWidget *> rows[] = {{"Доступ", ComboBoxGroupALevel},
                                                       {"ОПС", ComboBoxGroupGLevel},
                                                       {"КПВ", CheckBoxGroupAPB},
                                                       {"Макет", ComboBoxGroupMaket}};
    int id = 0;
    for (const auto &[caption, control] : rows) {
        auto *radio = new QRadioButton(QString::fromUtf8(caption));
        RadioGroupProcess->addButton(radio, id);
        grid->addWidget(radio, id, 0);
        grid->addWidget(control, id++, 1);
    }
    RadioGroupProcess->button(0)->setChecked(true);
    CheckBoxMainFilterProcess = new QCheckBox(QStringLiteral("Учитывать основной фильтр"));
    CheckBoxMainFilterProcess->setChecked(true);
    // After the loop over four rows id is 4, the first free grid row, so the filter box lands
    // under the table and moves down if a row is added.
    grid->addWidget(CheckBoxMainFilterProcess, id, 0, 1, 2);
    return page;
}

QWidget *TFormCardKeys::createSelectionPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *types = new QHBoxLayout;
    for (int type = ctPermanent; type <= ctGuest; ++type) {
        auto *check = new QCheckBox(GetCardTypeName(type));
        // A type without a name is hidden and still added, because MasterParams takes the position
        // in CheckBoxTypes as the card type. Skipping it would shift every later type by one.
        check->setVisible(!check->text().isEmpty());
        CheckBoxTypes << check;
        types->addWidget(check);
    }
    CheckBoxStart = new QCheckBox(QStringLiteral("Начало"));
    CheckBoxEnd = new QCheckBox(QStringLiteral("Окончание"));
    EditPeriodFrom = momentEdit();
    EditPeriodTo = momentEdit();
    auto *period = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxStart, CheckBoxEnd, new QLabel(QStringLiteral("с")),
                                                       EditPeriodFrom, new QLabel(QStringLiteral("по")), EditPeriodTo})
        period->addWidget(w);
    ComboBoxSelectMaket = new QComboBox;
    auto *all = new QPushButton(QStringLiteral("Все"));
    // No selection means no condition on the layout: MasterParams leaves the layout out when the
    // index is -1.
    connect(all, &QPushButton::clicked, this, [this] { ComboBoxSelectMaket->setCurrentIndex(-1); });
    auto *maket = new QHBoxLayout;
    maket->addWidget(ComboBoxSelectMaket, 1);
    maket->addWidget(all);
    layout->addWidget(box(QStringLiteral("Типы карт"), types));
    layout->addWidget(box(QStringLiteral("Период"), period));
    layout->addWidget(box(QStringLiteral("По макету"), maket));
    return panel;
}

void TFormCardKeys::fillLists()
{
    FBDatabase &db = m_main.DM().Database;
    fillCombo(ComboBoxALevel, db, QStringLiteral("ALEVELS"));
    fillCombo(ComboBoxGLevel, db, QStringLiteral("GLEVELS"));
    fillCombo(ComboBoxMaket, db, QStringLiteral("MAKETS"));
    // fillCombo leaves ID 0 out, but an issue without a layout stores 0. This row lets findData(0)
    // succeed and gives the operator a way to clear the layout.
    ComboBoxMaket->insertItem(0, QString(), 0);
    fillCombo(ComboBoxGroupALevel, db, QStringLiteral("ALEVELS"));
    fillCombo(ComboBoxGroupGLevel, db, QStringLiteral("GLEVELS"));
    fillCombo(ComboBoxGroupMaket, db, QStringLiteral("MAKETS"));
    fillCombo(ComboBoxSelectMaket, db, QStringLiteral("MAKETS"));
    // Only levels and layouts the operator may see are offered for the group pages.
    const auto visible = [this](QComboBox *combo, int kind) {
        // Goes from the end because removing an item shifts those after it: taking out item 3
        // leaves 0 to 2, still to be checked, in place. The kind passed to IsObjectRight depends
        // on the list: -9 for access levels, -8 for guard levels, -13 for layouts.
        for (int i = combo->count() - 1; i >= 0; --i)
            if (!m_main.IsObjectRight(combo->itemData(i).toInt(), kind))
                combo->removeItem(i);
        // Filling a combo selects its first row by itself. Clearing that makes the operator choose
        // the value of a bulk change, and leaves the layout condition off at the start.
        combo->setCurrentIndex(-1);
    };
    visible(ComboBoxGroupALevel, -9);
    visible(ComboBoxGroupGLevel, -8);
    visible(ComboBoxGroupMaket, -13);
    visible(ComboBoxSelectMaket, -13);
}

// The lists read again, each keeping what it shows chosen.
void TFormCardKeys::refillLists()
{
    const QList<QComboBox *> lists{ComboBoxALevel,      ComboBoxGLevel,      ComboBoxMaket,      ComboBoxGroupALevel,
                                   ComboBoxGroupGLevel, ComboBoxGroupMaket, ComboBoxSelectMaket};
    // The choices are taken by id before fillLists clears the combos; positions would be wrong
    // once rows are added, removed or renamed.
    QVariantList chosen;
    for (const QComboBox *list : lists)
        chosen << list->currentData();
    fillLists();
    // A combo that showed nothing goes back to nothing, and so does one whose row has disappeared,
    // as findData then gives -1. The issue's own field is not changed by this.
    for (int i = 0; i < lists.size(); ++i)
        lists[i]->setCurrentIndex(chosen[i].isValid() ? lists[i]->findData(chosen[i]) : -1);
}

// The defaults of a new issue and the snapshot the commands compare against.
void TFormCardKeys::showRow()
{
    // Group mode works on many issues, so none of the row defaults below are applied to the
    // current one.
    const bool group = m_mode == kmGroup;
    if (m_mode == kmTakeBack)
        setWindowTitle(QStringLiteral("Возврат"));
    else if (IsInserting(m_issues) && !group) {
        TFTable *cards = m_main.Tables().TableCards;
        // A row that already names its owner keeps it; otherwise the current row of the cards
        // table becomes the owner.
        if (field(m_issues, "PCARD")->isNull()) {
            field(m_issues, "PCARD")->setValue(field(cards, "ID")->value());
            // The owner's number and names, joined by the issues' view, show
            // before the issue is saved and read again.
            for (const auto &[issue, owner] : {std::pair{"LTABN", "N"}, {"LNAME1", "NAME1"}, {"LNAME2", "NAME2"},
                                               {"LNAME3", "NAME3"}, {"CFIO", "CFIO"}})
                field(m_issues, issue)->setShownValue(field(cards, owner)->value());
        }
        // Level 2 is proposed if the operator may use it, and level 1 if not. The guard level on
        // the next line follows the same rule with its own kind of right.
        field(m_issues, "PALEVEL")->setValue(m_main.IsObjectRight(2, -9) ? 2 : 1);
        field(m_issues, "PGLEVEL")->setValue(m_main.IsObjectRight(2, -8) ? 2 : 1);
        field(m_issues, "APB")->setValue(QStringLiteral("T"));
        // What the window shows for a new issue is what OK stores: the shown
        // type's period and layout, not empty columns.
        applyCardType(intOf(field(m_issues, "CARDTYPE")));
    } else if (!group)
        setWindowTitle(QStringLiteral("Изменение"));
    // Comes after the defaults, so the controls show them and m_was already contains them.
    takeSnapshot();

    // An issue with a key keeps to the tab of that key's type and the other tab is hidden, so a
    // card can't turn into a pass by switching pages. A new issue without a key may offer both, as
    // far as the rights allow.
    const bool hasKey = m_was.pKey != 0 || !field(m_issues, "PKEY")->isNull();
    const bool pass = intOf(field(m_issues, "LKEYTYPE")) == passFormat;
    const bool editing = IsEditing(m_issues);
    PageControlKey->setTabVisible(pgCard, !group && m_main.isRight("RIGHT_PKEY_KEY", true) && !(hasKey && pass));
    PageControlKey->setTabVisible(pgPass, !group && m_main.isRight("RIGHT_PKEY_BARCODE", true) && !(hasKey && !pass));
    const bool all = m_main.isRight("RIGHT_CARDKEYS_ALL", true);
    // The three bulk pages need group mode, the right to all issues and a row that is not being
    // edited. Prolonging and processing also ask for the edit right, taking back for the delete
    // right.
    PageControlKey->setTabVisible(pgProlong, group && !editing && all && m_main.isRight("RIGHT_CARDKEYS_EDIT", false));
    PageControlKey->setTabVisible(pgTakeBack, group && !editing && all && m_main.isRight("RIGHT_CARDKEYS_DEL", false));
    PageControlKey->setTabVisible(pgProcess, group && !editing && all && m_main.isRight("RIGHT_CARDKEYS_EDIT", false));
    int page = -1;
    TReg reg;
    if (!group && reg.OpenKey(settingsKey(true), false) && reg.ValueExists(QStringLiteral("KeyPageIndex")))
        page = reg.ReadInteger(QStringLiteral("KeyPageIndex"));
    // The type of an existing key outranks the remembered page.
    if (hasKey && !group)
        page = pass ? pgPass : pgCard;
    // Takes the first candidate that exists and is visible. If the pass page was remembered but
    // the operator has no right to passes, its tab is hidden and the search goes on to the card
    // page; -1, meaning nothing remembered, is passed over.
    for (const int candidate : {page, int(pgCard), int(pgPass), int(pgProlong), int(pgProcess)})
        if (candidate >= 0 && candidate < PageControlKey->count() && PageControlKey->isTabVisible(candidate)) {
            PageControlKey->setCurrentIndex(candidate);
            break;
        }
    // Tab 1 is the guard page; it is hidden when the table of guard levels is not open.
    PageControlLevels->setTabVisible(1, m_main.Tables().TableGuardLevels->isActive());
    ButtonReissue->setVisible(!group && !IsInserting(m_issues) && m_mode != kmTakeBack);
    setEnabling();
}

// Copies the row into the controls and keeps its values in m_was. issueKey hands m_was to
// PostIssueChange, and cancelEdits takes the former key from it.
void TFormCardKeys::takeSnapshot()
{
    // While this is set CardTypeClick does nothing, so showing a stored type can't overwrite the
    // stored period and layout with the defaults of that type.
    m_filling = true;
    m_was = ReadIssueValues(m_issues);
    // An id that is not in the list clears the combo instead of leaving the previous row's choice
    // on show.
    const auto show = [](QComboBox *combo, int id) { combo->setCurrentIndex(combo->findData(id)); };
    show(ComboBoxALevel, m_was.pALevel);
    show(ComboBoxGLevel, m_was.pGLevel);
    show(ComboBoxMaket, m_was.pMaket);
    CheckBoxAPB->setChecked(m_was.apb);
    CheckBoxGuard->setChecked(m_was.guard);
    if (QAbstractButton *type = RadioGroupCardType->button(m_was.cardType))
        type->setChecked(true);
    // Tested for null because intOf would turn a missing key into number 0 and show it as if it
    // were real.
    const QString number = field(m_issues, "LKEY")->isNull()
                               ? QString()
                               : GetKeyText(intOf(field(m_issues, "LKEY")), intOf(field(m_issues, "LKEYTYPE")), -1);
    EditKeyNumber->setText(number);
    EditPassNumber->setText(number);
    EditKeyName->setText(field(m_issues, "LKEYNAME")->asString());
    EditPassName->setText(field(m_issues, "LKEYNAME")->asString());
    m_filling = false;
}

void TFormCardKeys::PageControlKeyChange(int page)
{
    const bool issue = page == pgCard || page == pgPass;
    // A new issue opened on the pass page gets a number at once. The last two conditions keep a
    // key already chosen and a number already drawn, so going back and forth between the tabs
    // doesn't draw another.
    if (page == pgPass && IsInserting(m_issues) && field(m_issues, "PKEY")->isNull() && m_newPass == 0)
        ActionCreateBarCodeExecute();
    m_issuePanel->setVisible(issue);
    m_selectionPanel->setVisible(!issue);
    // The bulk selection starts from the period of the current issue as a convenience; a null
    // start or end leaves the edit as it is.
    if (!issue) {
        if (!field(m_issues, "DFROM")->isNull())
            EditPeriodFrom->setText(field(m_issues, "DFROM")->asDateTime().toString(momentFormat));
        if (!field(m_issues, "DTO")->isNull())
            EditPeriodTo->setText(field(m_issues, "DTO")->asDateTime().toString(momentFormat));
    }
    adjustSize();
}

void TFormCardKeys::CardTypeClick(int type)
{
    if (!m_filling)
        applyCardType(type);
}

// The card type with its period from today and its default layout; without
// a default, no layout (the ID-0 row) rather than none at all.
void TFormCardKeys::applyCardType(int type)
{
    // Both showRow, for a new issue, and a click on a type come here, so the row may or may not be
    // in edit already.
    if (!IsEditing(m_issues))
        m_issues->edit();
    field(m_issues, "CARDTYPE")->setValue(type);
    // The start is filled before the end because the end is counted from it. A start already
    // present is kept, so changing the type moves just the end.
    if (field(m_issues, "DFROM")->isNull())
        field(m_issues, "DFROM")->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    if (const auto end = KeyPeriodEnd(type, field(m_issues, "DFROM")->asDateTime()))
        field(m_issues, "DTO")->setValue(*end);
    // The default layout of this key page and card type, while it exists.
    TReg reg;
    // The default is kept per tab and per type: tab 0 with type 2 reads DefCardTypeMaket02.
    const QString name = QStringLiteral("DefCardTypeMaket%1%2").arg(PageControlKey->currentIndex()).arg(type);
    // The operator's own default wins and the shared one is tried after it. The key opened last
    // stays open, so the ReadInteger below reads from the place where the value was found.
    if ((reg.OpenKey(settingsKey(true), false) && reg.ValueExists(name)) ||
        (reg.OpenKey(settingsKey(false), false) && reg.ValueExists(name))) {
        const int maket = reg.ReadInteger(name);
        // A stored default may name a layout that is no longer in the list. It then becomes 0, the
        // empty row, and the issue doesn't point to a missing layout.
        const bool exists = ComboBoxMaket->findData(maket) >= 0;
        field(m_issues, "PMAKET")->setValue(exists ? QVariant(maket) : QVariant(0));
        ComboBoxMaket->setCurrentIndex(ComboBoxMaket->findData(exists ? maket : 0));
    } else if (field(m_issues, "PMAKET")->isNull()) {
        field(m_issues, "PMAKET")->setValue(0);
    }
}

// Sets the layout of this issue, then offers to make it the operator's default for the current tab
// and card type, under the same name that applyCardType reads.
void TFormCardKeys::ChooseMaket(int maketId)
{
    if (!IsEditing(m_issues))
        m_issues->edit();
    field(m_issues, "PMAKET")->setValue(maketId);
    const int type = intOf(field(m_issues, "CARDTYPE"));
    const QString name = QStringLiteral("DefCardTypeMaket%1%2").arg(PageControlKey->currentIndex()).arg(type);
    TReg reg;
    // Opening with the create flag leaves the key ready for the write below. The question is left
    // out when this layout is already the operator's default, and for "no layout", which is not
    // stored as one.
    const bool stored =
        reg.OpenKey(settingsKey(true), true) && reg.ValueExists(name) && reg.ReadInteger(name) == maketId;
    if (maketId != 0 && !stored &&
        AskOperator(QStringLiteral("Использовать далее макет: %1\r\nдля типа: %2 ?")
                        .arg(ComboBoxMaket->currentText(), GetCardTypeName(type))))
        reg.WriteInteger(name, maketId);
}

void TFormCardKeys::ChooseKey(int keyId)
{
    if (!IsEditing(m_issues))
        m_issues->edit();
    field(m_issues, "PKEY")->setValue(keyId);
    // A picked key replaces a pass number that was drawn but not stored; otherwise issueKey would
    // still hold a pending number beside the chosen key.
    m_newPass = 0;
    // Both stay empty if the key has no row in KEYS, so the edits then go blank instead of showing
    // the previous key.
    QString number, name;
    RunOneOff(&m_main.DM().Database, QStringLiteral("SELECT K, KTYPE, NAME FROM KEYS WHERE ID=?"), {keyId},
              [&](FBStatement &s) {
                  number = GetKeyText(s.asInt(0), s.asInt(1), -1);
                  name = s.asString(2);
              });
    // The view's key name shows before the issue is saved and read again:
    // a refused save names the key by it.
    field(m_issues, "LKEYNAME")->setShownValue(name);
    EditKeyNumber->setText(number);
    EditKeyName->setText(name);
    setEnabling();
}

// A new barcode pass: the next pass number, stored with its KEYS row only by OK.
void TFormCardKeys::ActionCreateBarCodeExecute()
{
    BeginWait();
    TFTable *keys = m_main.Tables().TableKeys;
    m_newPass = GetGenID(keys, QStringLiteral("K"), int(0x80000000u), QStringLiteral("KType=?"), {passFormat});
    EndWait();
    if (!IsEditing(m_issues))
        m_issues->edit();
    // The pass has no KEYS row yet, so there is no id to refer to. A null PKEY together with a
    // non-zero m_newPass is how issueKey knows that it must create that row.
    field(m_issues, "PKEY")->setValue(QVariant());
    EditPassNumber->setText(GetKeyText(m_newPass, passFormat, -1));
    // The name starts as the printed number and can be changed before OK; issueKey stores whatever
    // the edit holds by then.
    EditPassName->setText(EditPassNumber->text());
}

void TFormCardKeys::AccessLevelWizard()
{
    if (!ComboBoxALevel->isEnabled())
        return;
    const TDMTables &t = m_main.Tables();
    const int current = intOf(field(m_issues, "PALEVEL"));
    auto *wizard = new TFormSelectAccessLevels({&m_main.DM().Database, t.TableAccessLevels, t.TableALDevices}, this);
    const int level = wizard->SelectAccessLevel(current, nullptr, true);
    delete wizard;
    // 0 means that no level was chosen, and the present level needs no change, so neither puts the
    // row into edit.
    if (level == 0 || level == current)
        return;
    // The chosen level is checked against the operator's rights before anything is written to the
    // issue.
    if (!m_main.IsObjectRight(level, -9)) {
        ShowNoRightMessage();
        return;
    }
    // The list is read again before selecting, so a level that entered the table after the last
    // fill can be found in it.
    fillCombo(ComboBoxALevel, m_main.DM().Database, QStringLiteral("ALEVELS"));
    if (!IsEditing(m_issues))
        m_issues->edit();
    field(m_issues, "PALEVEL")->setValue(level);
    ComboBoxALevel->setCurrentIndex(ComboBoxALevel->findData(level));
}

void TFormCardKeys::setEnabling()
{
    const bool takeBack = m_mode == kmTakeBack;
    // A row already in edit stays open for input even without the edit right. Take-back mode locks
    // everything, since there the issue is just shown for confirmation.
    const bool editable = (IsEditing(m_issues) || m_main.isRight("RIGHT_CARDKEYS_EDIT", false)) && !takeBack;
    for (QWidget *w : std::initializer_list<QWidget *>{DBEditDFrom, DBEditDTo, DBEditPIN, CheckBoxGuard})
        w->setEnabled(editable);
    for (QAbstractButton *b : RadioGroupCardType->buttons())
        b->setEnabled(editable);
    // The name belongs to the key and not to the issue, so it needs the right to edit keys as
    // well. issueKey asks for that right again before it renames.
    EditKeyName->setEnabled(editable && m_main.isRight("RIGHT_CKEYS_EDIT", false));
    EditPassName->setEnabled(EditKeyName->isEnabled());
    ComboBoxMaket->setEnabled(!takeBack && m_main.isRight("RIGHT_PKEY_ACMAKETS", true));
    ComboBoxALevel->setEnabled(!takeBack && m_main.isRight("RIGHT_PKEY_ACALEVELS", true));
    // The button is looked up by object name. The text must match the name given in
    // createLevelsPages, as findChild returns null when nothing matches and the call would then go
    // through a null pointer.
    findChild<QPushButton *>(QStringLiteral("ButtonWizard"))
        ->setEnabled(ComboBoxALevel->isEnabled() && m_main.isRight("RIGHT_PKEY_MALEVEL", true));
    CheckBoxAPB->setEnabled(ComboBoxALevel->isEnabled() && editable);
    ComboBoxGLevel->setEnabled(!takeBack && m_main.isRight("RIGHT_PKEY_ACGLEVELS", true));
    findChild<QToolButton *>(QStringLiteral("ButtonSelectKey"))->setEnabled(editable);
}

// Turns the state of the bulk pages into plain values and changes nothing. A missing value is not
// reported here but flagged in valueMissing for RunKeyMaster, along with the texts that describe
// the choice.
TKeyMasterParams TFormCardKeys::MasterParams() const
{
    TKeyMasterParams p;
    p.comment = EditComment->text();
    for (int type = 0; type < CheckBoxTypes.size(); ++type)
        if (CheckBoxTypes[type]->isChecked()) {
            p.selection.cardTypes << type;
            p.checkedTypeNames << CheckBoxTypes[type]->text();
        }
    p.selection.byStart = CheckBoxStart->isChecked();
    p.selection.byEnd = CheckBoxEnd->isChecked();
    // The period edits count only if start or end is ticked, so dates filled in by the window
    // alone don't narrow the selection. A bound that can't be read stays invalid and its text
    // empty.
    if (p.selection.byStart || p.selection.byEnd) {
        p.selection.lower = ParseMoment(EditPeriodFrom->text());
        p.selection.upper = ParseMoment(EditPeriodTo->text());
        p.lowerText = p.selection.lower.isValid() ? p.selection.lower.toString(momentFormat) : QString();
        p.upperText = p.selection.upper.isValid() ? p.selection.upper.toString(momentFormat) : QString();
    }
    if (ComboBoxSelectMaket->currentIndex() >= 0) {
        p.selection.maket = ComboBoxSelectMaket->currentData().toInt();
        p.maketName = ComboBoxSelectMaket->currentText();
    }
    const int page = PageControlKey->currentIndex();
    // Each bulk page has its own filter box. The process page is the fallback, as in the switch
    // below.
    const QCheckBox *mainFilter = page == pgProlong    ? CheckBoxMainFilterProlong
                                  : page == pgTakeBack ? CheckBoxMainFilterTakeBack
                                                       : CheckBoxMainFilterProcess;
    p.mainFilter = mainFilter->isChecked();
    if (p.mainFilter) {
        // The main filter follows the list open in the main window: with the issues shown the
        // subquery yields key ids, otherwise card ids. mainListOfIssues must go with it, or the
        // ids would be compared with the wrong column.
        const bool issuesShown = m_main.ShownPage() == m_main.ActionCardKeys;
        TFTable *list = issuesShown ? m_main.Tables().TableCardKeys : m_main.Tables().TableCards;
        p.selection.mainList = BuildTableSQL(
            list, issuesShown ? QStringLiteral("SELECT PKEY") : QStringLiteral("SELECT ID"), false, true, true, false);
        p.selection.mainListOfIssues = issuesShown;
    }
    TBulkKeyRule &rule = p.rule;
    switch (page) {
    case pgProlong:
        rule.kind = TBulkKeyRule::Prolong;
        if (RadioProlongBy->isChecked()) {
            rule.count = EditProlongCount->text().trimmed().toInt();
            // checkedId is -1 when no unit is checked. It is raised to 0 to stay a valid
            // enumeration value, and valueMissing marks the case, just as it does for a count of
            // 0.
            rule.unit = TProlongUnit(qMax(0, RadioGroupProlongUnit->checkedId()));
            p.valueMissing = RadioGroupProlongUnit->checkedId() < 0 || rule.count <= 0;
        } else {
            rule.prolongTo = ParseMoment(EditProlongTo->text());
            p.valueMissing = !rule.prolongTo.isValid();
            p.valueText = rule.prolongTo.toString(momentFormat);
        }
        break;
    case pgTakeBack:
        rule.kind = TBulkKeyRule::TakeBack;
        rule.takeBack = TTakeBackKind(RadioGroupTakeBack->checkedId());
        // The moment is read for overdue keys alone; for the other two kinds an empty edit is no
        // error.
        if (rule.takeBack == TTakeBackKind::Overdue) {
            rule.overdueAt = ParseMoment(EditOverdue->text());
            p.valueMissing = !rule.overdueAt.isValid();
            p.valueText = rule.overdueAt.toString(momentFormat);
        }
        break;
    default: {
        rule.kind = TBulkKeyRule::Process;
        rule.setting = TKeySetting(RadioGroupProcess->checkedId());
        // Three of the settings take their value from a combo. The null at the end stands for the
        // repeat-entry control, whose value comes from the three-state box as T or F.
        const QComboBox *combo = rule.setting == TKeySetting::AccessLevel  ? ComboBoxGroupALevel
                                 : rule.setting == TKeySetting::GuardLevel ? ComboBoxGroupGLevel
                                 : rule.setting == TKeySetting::Layout     ? ComboBoxGroupMaket
                                                                           : nullptr;
        if (combo) {
            p.valueMissing = combo->currentIndex() < 0;
            rule.value = combo->currentData();
            p.valueText = combo->currentText();
        } else {
            p.valueMissing = CheckBoxGroupAPB->checkState() == Qt::PartiallyChecked;
            rule.value = CheckBoxGroupAPB->checkState() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
        }
    }
    }
    return p;
}

// The window closes only when the bulk run reports success; otherwise it stays open with the
// selection as entered.
void TFormCardKeys::runMaster()
{
    const TKeyMasterHost host{m_main.DM(), *m_main.Commands, m_issues,
                              [this](const QString &text) { SetStatusText(m_main.StatusBar, text); }};
    if (RunKeyMaster(host, MasterParams()))
        QDialog::accept();
}

void TFormCardKeys::OkClick(bool reissue)
{
    const int page = PageControlKey->currentIndex();
    // Any of the bulk pages leads to the master, whatever the mode, so the code below can rely on
    // having a single issue on the card or pass page.
    if (m_mode == kmGroup || page == pgProlong || page == pgTakeBack || page == pgProcess) {
        runMaster();
        return;
    }
    const int owner = intOf(field(m_issues, "PCARD"));
    const QString comment = EditComment->text();
    if (m_mode == kmTakeBack) {
        const QString question =
            page == pgPass ? QStringLiteral("Вернуть пропуск %1 ?") : QStringLiteral("Вернуть карту %1 ?");
        // Nothing has been changed up to this question, so a "no" simply leaves the window open. A
        // "yes" sends the return command without posting the issue row.
        if (!AskOperator(question.arg(field(m_issues, "LKEYNAME")->asString())))
            return;
        m_main.Commands->GetKey(intOf(field(m_issues, "PKEY")), owner, 0, comment);
        QDialog::accept();
        return;
    }
    if (issueKey(reissue))
        QDialog::accept();
}

// Checks and stores the issue, then sends its command; false leaves the window open.
bool TFormCardKeys::issueKey(bool reissue)
{
    // A period typed with the focus still in it (OK by Enter) counts too; an
    // impossible date stops the issue here.
    for (TDBEdit *edit : {DBEditDFrom, DBEditDTo})
        edit->updateRecord();
    const bool pass = PageControlKey->currentIndex() == pgPass;
    FBDatabase &db = m_main.DM().Database;
    TFTable *keys = m_main.Tables().TableKeys;
    // The KEYS row of a new pass is written before the checks, because they look the key up by its
    // id. Clearing m_newPass afterwards matters: if a later check refuses, the next OK finds PKEY
    // filled and doesn't add the same pass twice.
    if (pass && field(m_issues, "PKEY")->isNull() && m_newPass != 0) {
        const int id = GetGenID(keys, QStringLiteral("ID"));
        AppendRecordSQL(keys, {id, m_newPass, EditPassName->text(), passFormat});
        if (!IsEditing(m_issues))
            m_issues->edit();
        field(m_issues, "PKEY")->setValue(id);
        m_newPass = 0;
    }
    const int key = intOf(field(m_issues, "PKEY"));
    const int owner = intOf(field(m_issues, "PCARD"));
    QString storedName;
    QVariant use;
    bool known = false;
    // A null PKEY reads as 0 and ID>0 keeps row 0 out, so "nothing chosen" and "key no longer
    // exists" both end in the message below.
    RunOneOff(&db, QStringLiteral("SELECT NAME, USE FROM KEYS WHERE ID=? AND ID>0"), {key}, [&](FBStatement &s) {
        known = true;
        storedName = s.asString(0);
        use = s.value(1);
    });
    if (!known) {
        TellOperator(pass ? QStringLiteral("Не задан пропуск!") : QStringLiteral("Не выбрана карта!"));
        return false;
    }
    // Stays invalid when the key is issued to nobody. With owner 17, a holder of 23 is refused,
    // while a holder of 17 passes, which is what lets an existing issue be saved again.
    QVariant holder;
    RunOneOff(&db, QStringLiteral("SELECT PCARD FROM CKEYS WHERE PKEY=?"), {key},
              [&holder](FBStatement &s) { holder = s.value(0); });
    const QString shownName = (pass ? EditPassName : EditKeyName)->text();
    if (holder.isValid() && holder.toInt() != owner) {
        TellOperator(QStringLiteral("Карта %1 уже выдана другому владельцу!").arg(shownName));
        return false;
    }
    if (!use.isNull() && use.toInt() == faultyKey) {
        TellOperator(QStringLiteral("Нельзя выдать неисправную карту!"));
        return false;
    }
    // Placed after the refusals above, so a key that may not be issued isn't renamed. A new name
    // also turns a plain OK into a reissue.
    if (shownName != storedName && m_main.isRight("RIGHT_CKEYS_EDIT", false)) {
        RunOneOff(&db, QStringLiteral("UPDATE KEYS SET NAME=? WHERE ID=?"), {shownName, key});
        m_main.DM().PutRefresh(keys, true);
        reissue = true;
    }
    if (!PostIssueChange(*m_main.Commands, m_issues, m_was, reissue, EditComment->text()))
        return false;
    // From here on the key just stored is the one cancelEdits would put back.
    m_was.pKey = key;
    return true;
}

bool TFormCardKeys::cancelEdits()
{
    // Puts the former key back before the cancel, undoing ChooseKey or a new pass. With no former
    // key there is nothing to restore.
    if (IsEditing(m_issues) && m_was.pKey != 0)
        field(m_issues, "PKEY")->setValue(m_was.pKey);
    // The drawn pass number is given up; no KEYS row exists for it at this point.
    m_newPass = 0;
    // The issue is cancelled first, and the keys table is tried only if that worked. False keeps
    // the window open for the callers.
    return (!IsEditing(m_issues) || CancelTable(m_issues)) && CancelTable(m_main.Tables().TableKeys);
}

// Escape and the window's close button both end up here. A row that is not in edit closes at once,
// an edited one only after the operator's answer.
void TFormCardKeys::reject()
{
    // Yes closes the window itself once the issue is stored.
    const auto save = [this] {
        RunGuarded([this] { OkClick(false); }, m_issues);
        // False even after a successful save, since OkClick has closed the window through accept
        // by then and a reject must not follow. After a refused save it keeps the window open.
        return false;
    };
    if (!IsEditing(m_issues) || MayLeaveEditedRow(save, [this] { return cancelEdits(); }))
        QDialog::reject();
}

void TFormCardKeys::closeEvent(QCloseEvent *event)
{
    // The event is refused so that Qt doesn't close the window on its own; reject decides, and
    // closes it when the operator agrees.
    event->ignore();
    reject();
}
