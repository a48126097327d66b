#include "TDBEdit.h"

#include "CommonTime.h"
#include "DataSet.h"
#include "ExceptionHandler.h"
#include "Field.h"

TDBEdit::TDBEdit(QWidget *parent) : TMaskEdit(parent) {}

TDBEdit::~TDBEdit() = default;

void TDBEdit::setField(Field *field)
{
    m_field = field;
    m_link.setDataSet(field ? field->dataSet() : nullptr);
    setEditMask(field ? field->editMask() : QString());
    reset();
}

bool TDBEdit::isReadOnlyEdit() const
{
    return isReadOnly() || !m_field || m_field->isReadOnly() || !m_field->dataSet()->canModify();
}

void TDBEdit::updateRecord()
{
    if (!m_field || !isModified() || isReadOnlyEdit())
        return;
    DataSet *dataSet = m_field->dataSet();
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
    m_field->setText(editMask().isEmpty() ? text() : GetMaskDate(displayText()));
    setModified(false);
}

void TDBEdit::reset()
{
    const bool shows = m_field && m_field->dataSet()->isActive();
    setText(shows ? m_field->displayText() : QString());
    setModified(false);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    // No failure may leave an event handler: it goes to the common handler.
    try {
        updateRecord();
    } catch (const std::exception &error) {
        HandleException(error, m_field->dataSet());
    }
    TMaskEdit::focusOutEvent(event);
}

void TDBEdit::Link::recordChanged(Field *field)
{
    if (!field || field == m_edit->m_field)
        m_edit->reset();
}
