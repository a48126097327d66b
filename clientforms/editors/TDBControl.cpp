#include "TDBControl.h"

#include "DataSet.h"
#include "ExceptionHandler.h"
#include "Field.h"

void TDBControl::updateRecordReported()
{
    try {
        updateRecord();
    } catch (const std::exception &error) {
        HandleException(error, field() ? field()->dataSet() : nullptr);
    }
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
    DataSet *dataSet = m_field->dataSet();
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
    m_field->setValue(value);
}

void FieldDataLink::writeText(const QString &text)
{
    DataSet *dataSet = m_field->dataSet();
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
    m_field->setText(text);
}

void FieldDataLink::recordChanged(Field *field)
{
    // A lookup field changes with its key fields.
    const bool key = field && m_field && m_field->kind() == FieldKind::Lookup
        && m_field->keyFields.split(';', Qt::SkipEmptyParts).contains(field->fieldName(), Qt::CaseInsensitive);
    if (!field || field == m_field || key)
        m_show();
}
