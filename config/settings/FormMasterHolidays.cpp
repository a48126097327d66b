/*
 * Edits one holiday row in a message box that carries its own group of fields. The constructor
 * copies the row's values into the controls, and the row stays untouched while the dialog is open.
 * Run shows the box and hands the answer to Finish, which either writes the controls back and
 * posts or cancels the row. The caller must have inserted the row or moved to it before
 * constructing the dialog.
 */
#include "FormMasterHolidays.h"

#include "CommonNames.h"
#include "CommonTime.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "Field.h"
#include "WaitCursor.h"
#include "TimeZones.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Type codes run from 0 to holidayTypes - 1 and serve as button ids as well as HTYPE values.
constexpr int holidayTypes = 2;

QString promptOf(const QDate &day)
{
    // The 40 blanks and the line breaks make the prompt larger than its text; the properties group
    // is placed under it at the end of the constructor.
    return QStringLiteral("Праздник на %1:").arg(QLocale().toString(day, QLocale::ShortFormat))
           + QString(40, ' ') + QStringLiteral("\n\n\n");
}

} // namespace

TFormMasterHolidays::TFormMasterHolidays(DataSet &holidays, const QDate &day, bool mayEdit)
    : m_holidays(holidays), m_day(day)
{
    m_box = CreateAppMessageDialog(promptOf(day), QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Ok);
    m_box->setObjectName(QStringLiteral("FormMasterHolidays"));
    m_box->setWindowTitle(IsInserting(&holidays) ? QStringLiteral("Ввести новый праздник")
                                                 : QStringLiteral("Изменение праздника"));
    GroupProperties = new QGroupBox(QStringLiteral("Свойства"));
    auto *layout = new QGridLayout(GroupProperties);
    Field *name = holidays.fieldByName(QStringLiteral("NAME"));
    Field *type = holidays.fieldByName(QStringLiteral("HTYPE"));
    layout->addWidget(new QLabel(name->displayLabel() + ':'), 0, 0);
    EditName = new QLineEdit(name->asString());
    EditName->setObjectName(QStringLiteral("EditName"));
    // A field that reports no size gets a limit of 30 characters.
    EditName->setMaxLength(name->size() > 0 ? name->size() : 30);
    EditName->selectAll();
    layout->addWidget(EditName, 0, 1);
    CheckBoxYearly = new QCheckBox(QStringLiteral("Ежегодный"));
    CheckBoxYearly->setObjectName(QStringLiteral("CheckBoxYearly"));
    const int d = holidays.fieldByName(QStringLiteral("D"))->asInteger();
    // Empty for 29 February, which has no day in year 1. The box is then unticked and locked, so
    // Finish stores the full date.
    const bool canRecur = YearlyHolidayDay(day).has_value();
    // D must be above 0 before it is tested, so a row without a date starts as a one-off holiday.
    CheckBoxYearly->setChecked(canRecur && d > 0 && IsYearlyHoliday(d));
    CheckBoxYearly->setEnabled(canRecur);
    if (!canRecur)
        CheckBoxYearly->setToolTip(QStringLiteral("29 февраля бывает не каждый год: праздник хранится как разовый"));
    layout->addWidget(CheckBoxYearly, 1, 1);
    auto *types = new QGroupBox(type->displayLabel());
    auto *typesLayout = new QGridLayout(types);
    RadioGroupType = new QButtonGroup(types);
    for (int code = 0; code < holidayTypes; ++code) {
        auto *button = new QRadioButton(GetHolidayTypeName(CommonAppMain, code));
        // The id is the type code, which lets Finish read HTYPE straight from checkedId.
        RadioGroupType->addButton(button, code);
        typesLayout->addWidget(button, 0, code);
    }
    // A stored code without a button, such as 5, gives null here and leaves every button
    // unchecked.
    if (QAbstractButton *current = RadioGroupType->button(type->asInteger()))
        current->setChecked(true);
    layout->addWidget(types, 2, 0, 1, 2);
    // Needs a row to work on, and either an edit already in progress or the right to start one.
    // Finish relies on this state as its permission check.
    GroupProperties->setEnabled((HasRecords(&holidays) || IsInserting(&holidays))
                                && (IsEditing(&holidays) || mayEdit));
    PlaceUnderPrompt(*m_box, GroupProperties);
}

TFormMasterHolidays::~TFormMasterHolidays() = default;

bool TFormMasterHolidays::Run()
{
    BeginGray();
    const auto answer = static_cast<QMessageBox::StandardButton>(m_box->exec());
    EndGray();
    return Finish(answer);
}

bool TFormMasterHolidays::Finish(QMessageBox::StandardButton answer)
{
    // OK on a disabled group counts as a cancel, so a user who may only look cannot post anything.
    if (answer != QMessageBox::Ok || !GroupProperties->isEnabled()) {
        CancelTable(&m_holidays);
        return false;
    }
    if (!IsEditing(&m_holidays))
        m_holidays.edit();
    m_holidays.fieldByName(QStringLiteral("NAME"))->setValue(EditName->text());
    // checkedId is -1 when no button is checked; it is stored as type 0.
    m_holidays.fieldByName(QStringLiteral("HTYPE"))->setValue(qMax(0, RadioGroupType->checkedId()));
    const std::optional<int> yearly = CheckBoxYearly->isChecked() ? YearlyHolidayDay(m_day) : std::nullopt;
    // A ticked 8 March 2024 is stored as the number of 8 March in year 1, an unticked one as the
    // number of 8 March 2024 itself.
    m_holidays.fieldByName(QStringLiteral("D"))->setValue(yearly ? *yearly : GetDayNumber(m_day));
    return PostTable(&m_holidays);
}
