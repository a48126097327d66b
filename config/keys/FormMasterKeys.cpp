/*
 * Runs a modal wizard that picks a set of keys and shows, changes or deletes it. The constructor
 * builds the widgets and fills them from the current key and the stored settings. Execute shows
 * the box, turns the pressed button into a Result and hands it to Act. Act reads the widgets back
 * through Criteria, turns them into a condition, and either passes the criteria to the keys page
 * or calls run to count and change the rows. The widgets hold the operator's choice throughout, so
 * they must outlive the closed dialog until Act returns.
 */
#include "FormMasterKeys.h"

#include "CommonBridge.h"
#include "CommonConvert.h"
#include "CommonNames.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FTable.h"
#include "KeyFilters.h"
#include "KeysPage.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The number under which run reports the keys table to PutRefreshNumber.
constexpr int KeysTableNumber = 13;
// Key formats offered, in this order.
const int KeyFormats[] = {1, 2, 5, 0};

QCheckBox *boldCheck(const QString &text)
{
    auto *box = new QCheckBox(text);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

QFrame *line()
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// The button id is the item's index, and setCriteria, Criteria and Action rely on that. Items fill
// the grid row by row: three items in 3 columns make one row, in 1 column a vertical list. The
// group is a child of the returned box and goes away with it.
QGroupBox *radioGroup(const QString &caption, const QStringList &items, int columns, QButtonGroup *&group)
{
    auto *box = new QGroupBox(caption);
    auto *layout = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i]);
        group->addButton(button, i);
        layout->addWidget(button, i / columns, i % columns);
    }
    return box;
}

// Ties BeginWait to EndWait by scope, so an exception from the database work still ends the wait.
struct Wait
{
    Wait() { BeginWait(); }
    ~Wait() { EndWait(); }
};

// Answered with Yes only.
bool confirmed(const QString &text)
{
    return ShowMessageDlg(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

TFormMasterKeys::TFormMasterKeys(TDM &dm, TFTable &keys, TKeysPage &page, const QString &settingsKey)
    : m_dm(dm), m_keys(keys), m_page(page), m_settingsKey(settingsKey)
{
    // A message box serves as the dialog frame. Its Ignore button is relabelled "Показать", and
    // Execute maps that button's code to ResultShow.
    Box = CreateAppMessageDialog(QStringLiteral("Обработать карты ?"), QMessageBox::Question,
                                 QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Ignore, QMessageBox::Ok);
    Box->setObjectName(QStringLiteral("FormMasterKeys"));
    Box->setWindowTitle(QStringLiteral("Мастер обработки карт"));
    Box->button(QMessageBox::Ignore)->setText(QStringLiteral("Показать"));
    auto *content = new QGroupBox;
    content->setFlat(true);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whereBox());
    layout->addWidget(masterBox());
    PlaceUnderPrompt(*Box, content);

    // Initial values from the current key, then the stored settings.
    const int use = m_keys.fieldByName(QStringLiteral("USE"))->asInteger();
    // Button ids run from 0 while USE runs from 1: USE 0 and 1 check button 0, USE 2 button 1, USE
    // 3 button 2. USE 4 has no button, so the group stays unchecked.
    if (QAbstractButton *b = RadioGroupUse->button(use <= 1 ? 0 : use - 1); b && use <= 3)
        b->setChecked(true);
    TKeysWizardCriteria criteria;
    const int keyType = m_keys.fieldByName(QStringLiteral("KTYPE"))->asInteger();
    // A format the combo box does not offer falls back to 0: a KTYPE of 3 becomes 0, while 5 stays
    // 5.
    criteria.keyType = keyType == 1 || keyType == 2 || keyType == 5 ? keyType : 0;
    criteria.name = m_keys.fieldByName(QStringLiteral("NAME"))->asString();
    criteria.usedSince = QDate(QDate::currentDate().year(), 1, 1);
    TReg reg;
    // The values set so far are the defaults, so this must come after them and before the tests
    // for empty numbers below.
    LoadKeysWizard(reg, m_settingsKey, criteria, currentKeyId());
    // A stored start number wins. Only when there is none are the site code and number taken from
    // the current key, and a null K leaves them as they are.
    if (criteria.from.isEmpty() && !m_keys.fieldByName(QStringLiteral("K"))->isNull())
        WizardKeyFields(criteria.keyType, m_keys.fieldByName(QStringLiteral("K"))->asInteger(), criteria.siteCode,
                        criteria.from);
    // An empty end makes a range of one number, so the dialog opens on the current key alone when
    // nothing was stored.
    if (criteria.to.isEmpty())
        criteria.to = criteria.from;
    setCriteria(criteria);
    for (QCheckBox *box : {CheckBoxByName, CheckBoxByKey, CheckBoxByUsed})
        QObject::connect(box, &QCheckBox::toggled, Box.get(), [this] { enableControls(); });
    // The boxes were set before their signals were connected, and toggled fires only on a change,
    // so the initial state has to be applied by hand.
    enableControls();

    // OK with nothing to do, and OK or "Показать" with a criterion that
    // cannot be read, keep the dialog open with what the operator typed.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Ok, QMessageBox::Ignore}) {
        QAbstractButton *button = Box->button(answer);
        // Removes the message box's own click handling, which would close the dialog before the
        // checks below. From here on these two buttons close it only through done, whose code
        // Execute compares with the button values. Cancel keeps its standard handling.
        button->disconnect();
        QObject::connect(button, &QAbstractButton::clicked, Box.get(), [this, answer] {
            if (answer == QMessageBox::Ok && !CheckBoxDelete->isChecked() && !CheckBoxSetUse->isChecked()
                && !CheckBoxSetUses->isChecked())
                ShowMessageDlg(QStringLiteral("Укажите, что выполнять с картами!"), QMessageBox::Warning,
                               QMessageBox::Ok);
            else if (criteriaReadable())
                Box->done(answer);
        });
    }
}

bool TFormMasterKeys::criteriaReadable() const
{
    // The condition itself is thrown away here; the call is made for the std::invalid_argument it
    // raises on a number or code it cannot read. Act builds the condition again.
    try {
        BuildKeysCondition(Criteria());
        return true;
    } catch (const std::invalid_argument &error) {
        ShowMessageDlg(QString::fromStdString(error.what()) + QStringLiteral("\nИсправьте номер карты или код объекта."),
                       QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
}

TFormMasterKeys::~TFormMasterKeys() = default;

QGroupBox *TFormMasterKeys::whereBox()
{
    auto *box = new QGroupBox(QStringLiteral("Обрабатывать"));
    auto *layout = new QVBoxLayout(box);
    CheckBoxByName = boldCheck(QStringLiteral("По наименованию:"));
    layout->addWidget(CheckBoxByName);
    layout->addWidget(radioGroup(QStringLiteral("Наименование"),
                                 {QStringLiteral("начинается"), QStringLiteral("содержит"), QStringLiteral("равно")}, 3,
                                 RadioGroupByName));
    EditByName = new QLineEdit;
    layout->addWidget(EditByName);
    layout->addWidget(line());

    CheckBoxByKey = boldCheck(QStringLiteral("По номеру карты:"));
    CheckBoxByKey->setObjectName(QStringLiteral("CheckBoxByKey"));
    layout->addWidget(CheckBoxByKey);
    auto *formatRow = new QHBoxLayout;
    GroupBoxKeyFmtHand = new QGroupBox(QStringLiteral("Формат карт"));
    // The type number travels as item data. Criteria and setCriteria go by that data and not by
    // the position in the list.
    ComboBoxKeyFmtHand = new QComboBox;
    for (int type : KeyFormats)
        ComboBoxKeyFmtHand->addItem(GetKeyTypeName(CommonLibID(), type), type);
    (new QVBoxLayout(GroupBoxKeyFmtHand))->addWidget(ComboBoxKeyFmtHand);
    GroupBoxSiteCode = new QGroupBox(QStringLiteral("Сайт код"));
    EditSiteCode = new QLineEdit;
    (new QVBoxLayout(GroupBoxSiteCode))->addWidget(EditSiteCode);
    formatRow->addWidget(GroupBoxKeyFmtHand);
    formatRow->addWidget(GroupBoxSiteCode);
    layout->addLayout(formatRow);
    GroupBoxRange = new QGroupBox(QStringLiteral("Диапазон номеров карт"));
    auto *range = new QHBoxLayout(GroupBoxRange);
    EditFrom = new QLineEdit;
    EditFrom->setObjectName(QStringLiteral("EditFrom"));
    EditTo = new QLineEdit;
    EditTo->setObjectName(QStringLiteral("EditTo"));
    range->addWidget(new QLabel(QStringLiteral("от №")));
    range->addWidget(EditFrom);
    range->addWidget(new QLabel(QStringLiteral("до №")));
    range->addWidget(EditTo);
    layout->addWidget(GroupBoxRange);
    layout->addWidget(line());

    auto *usedRow = new QHBoxLayout;
    CheckBoxByUsed = boldCheck(QStringLiteral("Неиспользуемые карты с:"));
    TimePickerByUsed = new QDateEdit;
    TimePickerByUsed->setCalendarPopup(true);
    TimePickerByUsed->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    CheckBoxByUsedWithCKeys = new QCheckBox(QStringLiteral("Включая выданные карты"));
    usedRow->addWidget(CheckBoxByUsed);
    usedRow->addWidget(TimePickerByUsed);
    usedRow->addWidget(CheckBoxByUsedWithCKeys);
    usedRow->addStretch();
    layout->addLayout(usedRow);
    return box;
}

QGroupBox *TFormMasterKeys::masterBox()
{
    auto *box = new QGroupBox(QStringLiteral("Выполнить"));
    auto *layout = new QVBoxLayout(box);
    CheckBoxSetUse = boldCheck(QStringLiteral("Установить признак карты:"));
    layout->addWidget(CheckBoxSetUse);
    // The names are added in USE order 1, 2, 3, which gives ids 0, 1, 2. The constructor's choice
    // of button depends on this order.
    QStringList uses;
    for (int use : {1, 2, 3})
        uses << GetUseKeyName(CommonLibID(), use);
    QGroupBox *useBox = radioGroup(QStringLiteral("Признак карты"), uses, 1, RadioGroupUse);
    useBox->setFixedWidth(173);
    layout->addWidget(useBox);
    layout->addWidget(line());
    CheckBoxSetUses = boldCheck(QStringLiteral("Установить область использования карты"));
    layout->addWidget(CheckBoxSetUses);
    layout->addWidget(new QLabel(QStringLiteral("(аналогично как у текущей карты)")));
    layout->addWidget(line());
    CheckBoxDelete = boldCheck(QStringLiteral("Удалить карты"));
    layout->addWidget(CheckBoxDelete);
    return box;
}

// Greys out the inputs of each criterion whose check box is off. Their contents stay, and Criteria
// still reads them, so a switched-off criterion is stored with its values and comes back when it
// is switched on again.
void TFormMasterKeys::enableControls()
{
    const bool byName = CheckBoxByName->isChecked(), byKey = CheckBoxByKey->isChecked();
    for (QAbstractButton *b : RadioGroupByName->buttons())
        b->setEnabled(byName);
    EditByName->setEnabled(byName);
    for (QGroupBox *box : {GroupBoxKeyFmtHand, GroupBoxSiteCode, GroupBoxRange})
        box->setEnabled(byKey);
    TimePickerByUsed->setEnabled(CheckBoxByUsed->isChecked());
    CheckBoxByUsedWithCKeys->setEnabled(CheckBoxByUsed->isChecked());
}

void TFormMasterKeys::setCriteria(const TKeysWizardCriteria &c)
{
    CheckBoxByName->setChecked(c.byName);
    // button returns null for an id the group does not have, so an unknown stored mode falls back
    // to the first one, "начинается".
    if (QAbstractButton *b = RadioGroupByName->button(c.nameMode))
        b->setChecked(true);
    else
        RadioGroupByName->button(0)->setChecked(true);
    EditByName->setText(c.name);
    CheckBoxByKey->setChecked(c.byKey);
    // findData gives -1 for a type that is not in the list; the first format is then selected
    // instead of leaving the box blank.
    const int format = ComboBoxKeyFmtHand->findData(c.keyType);
    ComboBoxKeyFmtHand->setCurrentIndex(format < 0 ? 0 : format);
    EditSiteCode->setText(c.siteCode);
    EditFrom->setText(c.from);
    EditTo->setText(c.to);
    CheckBoxByUsed->setChecked(c.byUsed);
    // An invalid date is replaced by 1 January of the current year, the same default the
    // constructor uses.
    TimePickerByUsed->setDate(c.usedSince.isValid() ? c.usedSince : QDate(QDate::currentDate().year(), 1, 1));
    CheckBoxByUsedWithCKeys->setChecked(c.withIssued);
}

TKeysWizardCriteria TFormMasterKeys::Criteria() const
{
    TKeysWizardCriteria c;
    c.byName = CheckBoxByName->isChecked();
    // checkedId is -1 when no button is checked; that is read as mode 0.
    c.nameMode = qMax(0, RadioGroupByName->checkedId());
    c.name = EditByName->text();
    c.byKey = CheckBoxByKey->isChecked();
    c.keyType = ComboBoxKeyFmtHand->currentData().toInt();
    c.siteCode = EditSiteCode->text();
    c.from = EditFrom->text();
    c.to = EditTo->text();
    c.byUsed = CheckBoxByUsed->isChecked();
    c.usedSince = TimePickerByUsed->date();
    c.withIssued = CheckBoxByUsedWithCKeys->isChecked();
    return c;
}

// Reads the actions at the moment of the call. The uses come from the row of the keys table that
// is current then, so the cursor must still stand on the key whose uses are to be copied.
TKeysMasterAction TFormMasterKeys::Action() const
{
    TKeysMasterAction a;
    a.remove = CheckBoxDelete->isChecked();
    a.setUse = CheckBoxSetUse->isChecked();
    a.useItem = RadioGroupUse->checkedId();
    a.setUses = CheckBoxSetUses->isChecked();
    a.kuses = m_keys.fieldByName(QStringLiteral("KUSES"))->value();
    return a;
}

// Gives 0 when the table is closed or has no rows, so the settings calls need no check of their
// own.
int TFormMasterKeys::currentKeyId() const
{
    return m_keys.isActive() && !m_keys.isEmpty() ? m_keys.fieldByName(QStringLiteral("ID"))->asInteger() : 0;
}

int TFormMasterKeys::Execute()
{
    // Covers the modal dialog and also Act with its questions; the destructor ends the gray state
    // on an exception as well.
    struct Gray
    {
        Gray() { BeginGray(false); }
        ~Gray() { EndGray(false); }
    } gray;
    const int answer = ShowFormModal(Box.get(), 0);
    // Closing the dialog in any way other than OK or "Показать" counts as cancel.
    const int result = answer == QMessageBox::Ok ? ResultOk : answer == QMessageBox::Ignore ? ResultShow : ResultCancel;
    Act(result);
    return result;
}

// Stores the settings first, then builds the condition, asks, and only then acts. An operator who
// answers No therefore still finds the typed criteria next time, while the keys and the page's
// master criteria stay untouched.
void TFormMasterKeys::Act(int result)
{
    if (result != ResultCancel) {
        TReg reg;
        SaveKeysWizard(reg, m_settingsKey, Criteria(), currentKeyId());
    }
    TKeysCondition condition;
    // Act is public and can be called without the dialog's own check having run, so unreadable
    // criteria are caught here too and end the action.
    try {
        condition = BuildKeysCondition(Criteria());
    } catch (const std::invalid_argument &error) {
        ShowMessageDlg(QString::fromStdString(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    if (result == ResultOk) {
        // An empty condition means no restriction at all, that is every key, so it gets a question
        // of its own. Deleting all keys takes three Yes answers: this one, the next one and the
        // one with the count in run.
        if (condition.sql.isEmpty() && !confirmed(QStringLiteral("Обработать все карты ?")))
            return;
        if (CheckBoxDelete->isChecked() && !confirmed(QStringLiteral("Удалить карты ?")))
            return;
    }
    // Hands over the criteria for the master tab; the list itself is filtered only when that tab
    // is applied.
    m_page.SetMasterCriteria(Criteria());
    if (result == ResultShow) {
        // Changing the tab already filters the list through the page's signal, but no signal comes
        // when the master tab is current. The explicit call below covers that case, and it returns
        // early if the filter is already set.
        m_page.PageControlKeys->setCurrentIndex(KEYS_MASTER);
        m_page.PageControlKeysChange();
    } else if (result == ResultOk)
        run(condition);
}

// Counts, asks, and changes the keys in one statement; the key list is
// marked changed also when the statement failed or was not confirmed.
void TFormMasterKeys::run(const TKeysCondition &condition)
{
    // The destructor does the marking, so it happens on each way out. As the first local object it
    // is destroyed last, after the closing message has been dismissed.
    struct MarkKeys
    {
        TDM &dm;
        ~MarkKeys() { dm.PutRefreshNumber(KeysTableNumber, true); }
    };
    MarkKeys mark{m_dm};
    int count = 0;
    {
        // The inner block ends the wait before the question appears.
        Wait wait;
        count = CountKeys(m_dm.Database, condition);
    }
    // The count fills %1; the two word forms then fill %2 and %3 in a single call, chosen to agree
    // with the count in Russian.
    const QString question =
        QStringLiteral("%1 %2 будет %3.\r\n\r\nПродолжить ?")
            .arg(count)
            .arg(GetNumberStrEx(count, QStringLiteral("карт"), QStringLiteral("а"), QStringLiteral("ы"), QString()),
                 GetNumberStrEx(count, QStringLiteral("обработан"), QStringLiteral("а"), QStringLiteral("о"),
                                QStringLiteral("о")));
    if (!confirmed(question))
        return;
    {
        // The widgets are still alive after the dialog closed, so Action can read them here. If
        // the statement throws, the wait ends, the keys are marked changed and the closing message
        // is skipped.
        Wait wait;
        ApplyKeysMaster(m_dm.Database, condition, Action());
    }
    ShowMessageDlg(QStringLiteral("Обработка карт завершена."), QMessageBox::Information, QMessageBox::Ok);
}
