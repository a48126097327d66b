/*
 * Keeps a check box in step with a field. A click writes the opposite value through m_link and
 * then calls reset, so the tick shows what the field holds, even after a failed write.
 */
#include "TDBCheckBox.h"

#include "DataSet.h"
#include "ExceptionHandler.h"
#include "Field.h"

namespace {

bool matches(const QString &text, const QString &values)
{
    return values.split(';').contains(text, Qt::CaseInsensitive);
}

} // namespace

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent) {}

void TDBCheckBox::setValueChecked(const QString &values)
{
    m_valueChecked = values;
    reset();
}

void TDBCheckBox::setValueUnchecked(const QString &values)
{
    m_valueUnchecked = values;
    reset();
}

void TDBCheckBox::reset()
{
    const QVariant value = m_link.value();
    const bool boolean = field() && field()->dataType() == FieldType::Boolean;
    // A null value shows unticked. setChecked does not pass through nextCheckState, so showing a
    // value does not write it back.
    setChecked(!value.isNull() && (boolean ? value.toBool() : matches(value.toString().trimmed(), m_valueChecked)));
}

QVariant TDBCheckBox::valueFor(bool checked) const
{
    if (field()->dataType() == FieldType::Boolean)
        return checked;
    // With "Y;1" as checked values, either one ticks the box, but a click writes "Y".
    return (checked ? m_valueChecked : m_valueUnchecked).section(';', 0, 0);
}

void TDBCheckBox::nextCheckState()
{
    if (isReadOnlyEdit())
        return;
    // No failure may leave an event handler: it goes to the common handler.
    try {
        m_link.write(valueFor(!isChecked()));
    } catch (const std::exception &error) {
        HandleException(error, field()->dataSet());
    }
    reset();
}
