/*
 * Turns the dialog pages of a report template into windows and collects the answers in a map from
 * control name to value. AskDialogPages starts from the defaults, shows the pages in order and
 * merges what each window returns; AnswerDialogPagesUnattended builds the same kind of map without
 * a window and throws where a value is missing. DialogValuesFromAssignments makes typed values out
 * of NAME=VALUE texts, in a form both accept as their given values. Given values are looked up by
 * the control's exact name and come before the template's defaults.
 */
#include "ReportDialog.h"

#include "ReportError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used both to read a date default from the template and to display the date edit, so changing it
// also changes which template texts count as dates.
const QString dateFormat = QStringLiteral("dd.MM.yyyy");

// The value the template itself gives the control, if any.
std::optional<QVariant> templateValue(const ReportDialogControl &control)
{
    // An empty result means the template leaves the control open: DialogControlDefault then
    // supplies a fallback, while the unattended run refuses. A check box is never open, because
    // unchecked is a value too.
    switch (control.kind) {
    case DialogControlKind::DateEdit: {
        const QDate date = QDate::fromString(control.text.trimmed(), dateFormat);
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    case DialogControlKind::ComboBox:
        // Both must be empty to give up here; this also guarantees that first() below is not
        // called on an empty list.
        if (control.text.isEmpty() && control.items.isEmpty())
            return std::nullopt;
        // The text wins over the list: items A, B with text B give B, with no text they give A.
        // The text need not be one of the items.
        return control.text.isEmpty() ? control.items.first() : control.text;
    case DialogControlKind::CheckBox: return control.checked;
    default: return control.text.isEmpty() ? std::nullopt : std::optional<QVariant>(control.text);
    }
}

// A date as a person types it: 1.3.2024, 01.03.2024 or 2024-03-01.
QDate typedDate(const QString &text)
{
    // Single d and M also accept two digits, so 1.3.2024 and 01.03.2024 both give 1 March 2024. If
    // neither this nor the ISO form fits, the returned date is invalid and the caller has to test
    // it.
    const QDate date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return date.isValid() ? date : QDate::fromString(text, Qt::ISODate);
}

// Three outcomes: checked, unchecked, or no value for any other word, including empty text, so
// that a typing error is reported instead of being read as unchecked.
std::optional<bool> typedCheck(const QString &text)
{
    static const QStringList yes{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("да")};
    static const QStringList no{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("нет")};
    if (yes.contains(text, Qt::CaseInsensitive))
        return true;
    if (no.contains(text, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// Converts to the type the control's widget would deliver: a date, a bool or a string. Text for
// edit and combo boxes is kept as it is, spaces included, and a combo box value is not compared
// with the items.
QVariant typedValue(const ReportDialogControl &control, const QString &text)
{
    switch (control.kind) {
    case DialogControlKind::DateEdit:
        if (const QDate date = typedDate(text.trimmed()); date.isValid())
            return date;
        throw ReportError(QStringLiteral("Поле диалога «%1»: «%2» не дата; нужна дата вида ДД.ММ.ГГГГ").arg(control.name, text));
    case DialogControlKind::CheckBox:
        if (const std::optional<bool> checked = typedCheck(text.trimmed()))
            return *checked;
        throw ReportError(QStringLiteral("Поле диалога «%1» — флажок: нужно 1 или 0, а не «%2»").arg(control.name, text));
    default: return text;
    }
}

// Ignores case and returns the first match in page order. The pointer leads into the report's own
// lists, so it holds only while the report lives unchanged.
const ReportDialogControl *inputControl(const ReportTemplate &report, const QString &name)
{
    for (const ReportDialogPage &page : report.dialogs)
        for (const ReportDialogControl &control : page.controls)
            if (TakesDialogValue(control) && control.name.compare(name, Qt::CaseInsensitive) == 0)
                return &control;
    return nullptr;
}

} // namespace

// The one test of which controls appear in the value maps. A control without a name has no key to
// be stored under, so it is shown but its content is not collected.
bool TakesDialogValue(const ReportDialogControl &control)
{
    return !control.name.isEmpty() && control.kind != DialogControlKind::Label && control.kind != DialogControlKind::Button;
}

// The fallback for an interactive run, where the user can still correct it: today for a date, an
// empty string for the rest.
QVariant DialogControlDefault(const ReportDialogControl &control)
{
    if (const std::optional<QVariant> value = templateValue(control))
        return *value;
    return control.kind == DialogControlKind::DateEdit ? QVariant(QDate::currentDate()) : QVariant(QString());
}

QWidget *MakeDialogControl(const ReportDialogControl &control, const QVariant &value, QWidget *parent)
{
    switch (control.kind) {
    case DialogControlKind::Label: return new QLabel(control.text, parent);
    case DialogControlKind::Edit: return new QLineEdit(value.toString(), parent);
    case DialogControlKind::DateEdit: {
        auto *edit = new QDateEdit(value.toDate(), parent);
        edit->setDisplayFormat(dateFormat);
        edit->setCalendarPopup(true);
        return edit;
    }
    case DialogControlKind::ComboBox: {
        auto *box = new QComboBox(parent);
        box->addItems(control.items);
        // A value outside the list can only be shown in an editable box, so this must come before
        // setCurrentText; a box that is not editable would ignore such a text. With a listed value
        // the user can only pick from the items.
        box->setEditable(!control.items.contains(value.toString()));
        box->setCurrentText(value.toString());
        return box;
    }
    case DialogControlKind::CheckBox: {
        auto *box = new QCheckBox(control.text, parent);
        box->setChecked(value.toBool());
        return box;
    }
    case DialogControlKind::Button: {
        auto *button = new QPushButton(control.text, parent);
        // Enter presses the default button, so a cancelling button is left out.
        button->setDefault(!control.cancel);
        return button;
    }
    }
    return nullptr;
}

// Places the controls at the template's pixel positions, without a layout. A control missing from
// the values starts with its own default.
ReportDialogWindow::ReportDialogWindow(const ReportDialogPage &page, const QVariantMap &values, QWidget *parent)
    : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("ReportDialogPage"));
    setWindowTitle(page.caption.isEmpty() ? page.name : page.caption);
    bool buttons = false;
    for (const ReportDialogControl &control : page.controls) {
        QWidget *widget = MakeDialogControl(control, values.value(control.name, DialogControlDefault(control)), this);
        // values() finds the widget again by this name.
        widget->setObjectName(control.name);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            connect(button, &QPushButton::clicked, this, control.cancel ? &QDialog::reject : &QDialog::accept);
        widget->setGeometry(control.left, control.top, control.width, control.height);
        buttons |= control.kind == DialogControlKind::Button;
    }
    // A page with no button of its own gets an Ok and Cancel row below its area. For a page of 400
    // by 300 and a row of 160 by 25, the row stands at x = 400 - 160 - 8 = 232, y = 300, and the
    // window becomes 333 high.
    int height = page.height;
    if (!buttons) {
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Gives the row its real size before its width and height are used below.
        box->adjustSize();
        box->move(std::max(0, page.width - box->width() - 8), page.height);
        height += box->height() + 8;
    }
    setFixedSize(page.width, height);
}

QVariantMap ReportDialogWindow::values() const
{
    QVariantMap result;
    for (const ReportDialogControl &control : m_page.controls) {
        if (!TakesDialogValue(control))
            continue;
        // Only direct children are searched, since date edits and combo boxes hold inner widgets
        // of their own.
        const QWidget *widget = findChild<QWidget *>(control.name, Qt::FindDirectChildrenOnly);
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            result.insert(control.name, edit->text());
        else if (const auto *date = qobject_cast<const QDateEdit *>(widget))
            result.insert(control.name, date->date());
        else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            result.insert(control.name, combo->currentText());
        else if (const auto *check = qobject_cast<const QCheckBox *>(widget))
            result.insert(control.name, check->isChecked());
    }
    return result;
}

// The result has a key for each input control of the template; given names that match none are
// dropped. If two controls share a name, the later one's value stays.
QVariantMap DialogDefaults(const ReportTemplate &report, const QVariantMap &given)
{
    QVariantMap values;
    for (const ReportDialogPage &page : report.dialogs)
        for (const ReportDialogControl &control : page.controls)
            if (TakesDialogValue(control))
                values.insert(control.name, given.value(control.name, DialogControlDefault(control)));
    return values;
}

// Returns no map as soon as one page is rejected, dropping the answers of earlier pages. A run
// function replaces exec() and must return the dialog's result code.
std::optional<QVariantMap> AskDialogPages(const ReportTemplate &report, const QVariantMap &given, QWidget *owner,
                                          const std::function<int(QDialog &)> &run)
{
    QVariantMap values = DialogDefaults(report, given);
    for (const ReportDialogPage &page : report.dialogs) {
        // A page is skipped when nothing on it is left to ask, which includes a page of labels
        // only. If even one value is missing, the whole page is shown with the given values filled
        // in.
        const bool allGiven = std::all_of(page.controls.begin(), page.controls.end(), [&](const ReportDialogControl &c) {
            return !TakesDialogValue(c) || given.contains(c.name);
        });
        if (allGiven)
            continue;
        ReportDialogWindow window(page, values, owner);
        if ((run ? run(window) : window.exec()) != QDialog::Accepted)
            return std::nullopt;
        // Overwrites the defaults, so a later page with a control of the same name opens with this
        // answer.
        values.insert(window.values());
    }
    return values;
}

QVariantMap DialogValuesFromAssignments(const ReportTemplate &report, const QStringList &assignments)
{
    QVariantMap values;
    for (const QString &assignment : assignments) {
        // Splits at the first equals sign: filter=a=b gives the name filter and the value a=b. A
        // text without the sign, or starting with it, is refused.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw ReportError(QStringLiteral("«%1»: значение поля диалога задаётся как ИМЯ=ЗНАЧЕНИЕ").arg(assignment));
        const QString name = assignment.left(equals).trimmed();
        const ReportDialogControl *control = inputControl(report, name);
        if (!control)
            throw ReportError(QStringLiteral("В диалогах шаблона нет поля «%1»").arg(name));
        // Stored under the template's spelling, because later lookups of given values respect
        // case. A name assigned twice keeps the last value.
        values.insert(control->name, typedValue(*control, assignment.mid(equals + 1)));
    }
    return values;
}

QVariantMap AnswerDialogPagesUnattended(const ReportTemplate &report, const QVariantMap &given)
{
    QVariantMap values;
    for (const ReportDialogPage &page : report.dialogs)
        for (const ReportDialogControl &control : page.controls) {
            if (!TakesDialogValue(control))
                continue;
            // Asks templateValue and not DialogControlDefault, so an open date or text raises an
            // error instead of silently becoming today or an empty string. A given value counts
            // even when it is empty.
            std::optional<QVariant> value = given.contains(control.name) ? given.value(control.name) : templateValue(control);
            if (!value)
                throw ReportError(QStringLiteral("Поле «%1» диалога «%2» не получило значения, а в шаблоне у него нет "
                                                 "значения по умолчанию: передайте его как %1=ЗНАЧЕНИЕ")
                                      .arg(control.name, page.caption.isEmpty() ? page.name : page.caption));
            values.insert(control.name, *value);
        }
    return values;
}
