#include "ReportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString dateFormat = QStringLiteral("dd.MM.yyyy");

bool takesValue(const ReportDialogControl &control)
{
    return !control.name.isEmpty() && control.kind != DialogControlKind::Label && control.kind != DialogControlKind::Button;
}

QVariant initialValue(const ReportDialogControl &control)
{
    switch (control.kind) {
    case DialogControlKind::DateEdit: {
        const QDate date = QDate::fromString(control.text.trimmed(), dateFormat);
        return date.isValid() ? date : QDate::currentDate();
    }
    case DialogControlKind::ComboBox: return control.text.isEmpty() ? control.items.value(0) : control.text;
    case DialogControlKind::CheckBox: return control.checked;
    default: return control.text;
    }
}

QWidget *makeControl(const ReportDialogControl &control, const QVariant &value, QDialog *dialog)
{
    switch (control.kind) {
    case DialogControlKind::Label: return new QLabel(control.text, dialog);
    case DialogControlKind::Edit: return new QLineEdit(value.toString(), dialog);
    case DialogControlKind::DateEdit: {
        auto *edit = new QDateEdit(value.toDate(), dialog);
        edit->setDisplayFormat(dateFormat);
        edit->setCalendarPopup(true);
        return edit;
    }
    case DialogControlKind::ComboBox: {
        auto *box = new QComboBox(dialog);
        box->addItems(control.items);
        box->setEditable(!control.items.contains(value.toString()));
        box->setCurrentText(value.toString());
        return box;
    }
    case DialogControlKind::CheckBox: {
        auto *box = new QCheckBox(control.text, dialog);
        box->setChecked(value.toBool());
        return box;
    }
    case DialogControlKind::Button: {
        auto *button = new QPushButton(control.text, dialog);
        QObject::connect(button, &QPushButton::clicked, dialog, control.cancel ? &QDialog::reject : &QDialog::accept);
        button->setDefault(!control.cancel);
        return button;
    }
    }
    return nullptr;
}

} // namespace

ReportDialogWindow::ReportDialogWindow(const ReportDialogPage &page, const QVariantMap &values, QWidget *parent)
    : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("ReportDialogPage"));
    setWindowTitle(page.caption.isEmpty() ? page.name : page.caption);
    bool buttons = false;
    for (const ReportDialogControl &control : page.controls) {
        QWidget *widget = makeControl(control, values.value(control.name, initialValue(control)), this);
        widget->setObjectName(control.name);
        widget->setGeometry(control.left, control.top, control.width, control.height);
        buttons |= control.kind == DialogControlKind::Button;
    }
    int height = page.height;
    if (!buttons) {
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
        if (!takesValue(control))
            continue;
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

QVariantMap DialogDefaults(const ReportTemplate &report, const QVariantMap &given)
{
    QVariantMap values;
    for (const ReportDialogPage &page : report.dialogs)
        for (const ReportDialogControl &control : page.controls)
            if (takesValue(control))
                values.insert(control.name, given.value(control.name, initialValue(control)));
    return values;
}

std::optional<QVariantMap> AskDialogPages(const ReportTemplate &report, const QVariantMap &given, QWidget *owner,
                                          const std::function<int(QDialog &)> &run)
{
    QVariantMap values = DialogDefaults(report, given);
    for (const ReportDialogPage &page : report.dialogs) {
        const bool allGiven = std::all_of(page.controls.begin(), page.controls.end(), [&](const ReportDialogControl &c) {
            return !takesValue(c) || given.contains(c.name);
        });
        if (allGiven)
            continue;
        ReportDialogWindow window(page, values, owner);
        if ((run ? run(window) : window.exec()) != QDialog::Accepted)
            return std::nullopt;
        values.insert(window.values());
    }
    return values;
}
