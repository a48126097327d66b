#include "TDBEdit.h"

#include "CommonTime.h"
#include "DataSet.h"
#include "Field.h"

#include <utility>

TDBEdit::TDBEdit(QWidget *parent) : TMaskEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (field() && field()->dataSet()->isActive())
            m_typedOn = field()->dataSet()->bookmark();
    });
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::setField(Field *field)
{
    setEditMask(field ? field->editMask() : QString());
    m_link.setField(field);
}

void TDBEdit::updateRecord()
{
    if (!isModified() || isReadOnlyEdit())
        return;
    // Once the record is in edit, a refused value is the edit's to cancel;
    // a record that could not even be edited keeps the text tied to it.
    const Bookmark typedOn = std::exchange(m_typedOn, {});
    try {
        m_link.writeText(editMask().isEmpty() ? text() : GetMaskDate(displayText()));
    } catch (...) {
        if (field()->dataSet()->state() == DataSetState::Browse)
            m_typedOn = typedOn;
        throw;
    }
    setModified(false);
}

void TDBEdit::reset()
{
    // A mask fixes the length itself.
    setMaxLength(editMask().isEmpty() ? TypedLengthLimit(field()) : TypedLengthLimit(nullptr));
    const bool shows = field() && field()->dataSet()->isActive();
    setText(shows ? field()->displayText() : QString());
    setModified(false);
}

// A text typed while the record could not be edited (another operator held
// it) or not yet written is not lost when a refresh brings the record again,
// for instance once the other operator saved: the next save writes it.
void TDBEdit::showChange()
{
    if (!typedOverCurrentRecord())
        reset();
}

bool TDBEdit::typedOverCurrentRecord() const
{
    if (!isModified() || !field() || !m_typedOn.isValid())
        return false;
    const DataSet *dataSet = field()->dataSet();
    return dataSet->isActive() && dataSet->state() == DataSetState::Browse && !dataSet->isEmpty()
        && dataSet->compareBookmarks(m_typedOn, dataSet->bookmark()) == 0;
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    updateRecordOnExit(this);
    TMaskEdit::focusOutEvent(event);
}
