#include "TDBControl.h"

#include <utility>

#include "DataSet.h"
#include "EInputError.h"
#include "ExceptionHandler.h"
#include "Field.h"
#include "ProgramState.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

QString TDBControl::refusalCaption() const
{
    return field() ? CaptionAsLine(field()->displayLabel()).trimmed() : QString();
}

bool TDBControl::updateRecordReported()
{
    // The message of a refused write takes the focus from the control: that
    // focus-out must not write (and be refused and told) once more.
    if (m_reportingRefusal)
        return false;
    try {
        updateRecord();
        return true;
    } catch (const std::exception &error) {
        // A program that is ending closes its windows, and the focus leaves
        // the control on the way: a refused text is not stored, and no
        // question may hold up the end, which nobody is there to answer.
        if (IsTerminating()) {
            qWarning("%s", error.what());
            return false;
        }
        const QScopedValueRollback reporting(m_reportingRefusal, true);
        HandleException(error, field() ? field()->dataSet() : nullptr);
    }
    return false;
}

bool WriteFocusedControl()
{
    // An editable combo box's typing goes into a line edit inside it.
    for (QWidget *widget = QApplication::focusWidget(); widget && !widget->isWindow(); widget = widget->parentWidget())
        if (auto *control = dynamic_cast<TDBControl *>(widget))
            return control->updateRecordReported();
    return true;
}

void TDBControl::updateRecordOnExit(QWidget *control)
{
    if (updateRecordReported() || IsTerminating())
        return;
    // Queued: the focus is still moving to the widget that took it.
    QTimer::singleShot(0, control, [control] {
        if (!control->isVisible())
            return;
        // The message's window has just closed: the control's own window is
        // made active first, so that the focus really arrives (and with it
        // the table tools, which offer the cancel of the refused text).
        control->activateWindow();
        control->setFocus(Qt::OtherFocusReason);
        auto *edit = qobject_cast<QLineEdit *>(control);
        if (!edit)
            edit = control->findChild<QLineEdit *>(); // an editable combo box's
        if (edit)
            edit->selectAll();
    });
}

int TypedLengthLimit(const Field *field)
{
    constexpr int unlimited = 32767; // QLineEdit's own default
    const bool text = field && field->kind() == FieldKind::Data && field->dataType() == FieldType::String
                      && field->size() > 0 && !field->onGetText && !field->onSetText;
    return text ? field->size() : unlimited;
}

void FieldDataLink::setField(Field *field)
{
    m_field = field;
    m_fieldName = field ? field->fieldName() : QString();
    setDataSet(field ? field->dataSet() : nullptr);
    m_show();
}

void FieldDataLink::activeChanged()
{
    m_field = dataSet() && !m_fieldName.isEmpty() ? dataSet()->findField(m_fieldName) : nullptr;
    m_show();
}

bool FieldDataLink::isReadOnly(bool readOnly) const
{
    return readOnly || !m_field || m_field->isReadOnly() || !m_field->dataSet()->canModify();
}

QVariant FieldDataLink::value() const
{
    return m_field && m_field->dataSet()->isActive() ? m_field->value() : QVariant();
}

void FieldDataLink::write(const QVariant &value)
{
    writeKept([&] { m_field->setValue(value); });
}

void FieldDataLink::writeText(const QString &text)
{
    writeKept([&] { m_field->setText(text); });
}

void FieldDataLink::typingBegins()
{
    if (!m_field || !m_field->dataSet()->isActive())
        return;
    m_typedOn = m_field->dataSet()->bookmark();
    m_typedOver = m_field->value();
}

bool FieldDataLink::typedOverCurrentRecord() const
{
    if (!m_field || !m_typedOn.isValid())
        return false;
    const DataSet *dataSet = m_field->dataSet();
    return dataSet->isActive() && dataSet->state() == DataSetState::Browse && !dataSet->isEmpty()
        && dataSet->compareBookmarks(m_typedOn, dataSet->bookmark()) == 0;
}

void FieldDataLink::writeKept(const std::function<void()> &write)
{
    DataSet *dataSet = m_field->dataSet();
    // Once the record is in edit, a refused value is the edit's to cancel; a
    // record that could not even be edited keeps the typing tied to it.
    const Bookmark typedOn = std::exchange(m_typedOn, {});
    if (dataSet->state() == DataSetState::Browse) {
        try {
            dataSet->edit();
        } catch (...) {
            m_typedOn = typedOn;
            throw;
        }
        if (typedOn.isValid())
            refuseIfChangedUnderTyping();
    }
    const QVariant before = m_field->value();
    try {
        // Shown once the value stood: a refused one leaves the operator's text.
        {
            const QScopedValueRollback quiet(m_quiet, true);
            write();
        }
        m_show();
    } catch (EInputError &error) {
        if (!m_caption.isEmpty())
            error.setFieldName(m_caption);
        restore(before);
        throw;
    } catch (...) {
        restore(before);
        throw;
    }
}

// The edit has read the row again under its lock: a value of the field
// other than the one the operator typed over was stored by another operator
// meanwhile. Writing over it unasked would lose that edit without a word.
void FieldDataLink::refuseIfChangedUnderTyping()
{
    const QVariant seen = std::exchange(m_typedOver, m_field->value());
    if (seen == m_field->value())
        return;
    EInputError changed(QStringLiteral("пока вы вводили, другой пользователь сохранил здесь «%1». Ваше значение "
                                       "оставлено в поле: сохраните его ещё раз или отмените (Esc), чтобы оставить "
                                       "сохранённое.")
                            .arg(m_field->displayText()));
    changed.setFieldName(m_caption.isEmpty() ? m_field->displayLabel() : m_caption);
    throw changed;
}

// A value refused after it reached the field (a lookup or a calculation on
// it failed) must not stay there to be posted; the control keeps what the
// operator typed.
void FieldDataLink::restore(const QVariant &before)
{
    const QScopedValueRollback quiet(m_quiet, true);
    if (m_field->value() != before)
        m_field->setValue(before);
}

void FieldDataLink::recordChanged(Field *field)
{
    // A lookup field changes with its key fields.
    const bool key = field && m_field && m_field->kind() == FieldKind::Lookup
        && m_field->keyFields.split(';', Qt::SkipEmptyParts).contains(field->fieldName(), Qt::CaseInsensitive);
    if ((!field || field == m_field || key) && !m_quiet)
        m_show();
}
