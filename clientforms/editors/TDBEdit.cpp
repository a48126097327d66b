#include "TDBEdit.h"

#include "CommonTime.h"
#include "DataSet.h"
#include "Field.h"

namespace {

constexpr int unlimitedLength = 32767; // QLineEdit's own default

} // namespace

TDBEdit::TDBEdit(QWidget *parent) : TMaskEdit(parent) {}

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
    m_link.writeText(editMask().isEmpty() ? text() : GetMaskDate(displayText()));
    setModified(false);
}

void TDBEdit::reset()
{
    // A text column takes no more characters than it holds: the rest is
    // never typed, instead of being refused by the database at the save. A
    // column shown through a converter ("Да" for 'T') shows other text.
    const Field *f = field();
    const bool text = f && f->kind() == FieldKind::Data && f->dataType() == FieldType::String && f->size() > 0
                      && !f->onGetText && !f->onSetText;
    setMaxLength(text && editMask().isEmpty() ? f->size() : unlimitedLength);
    const bool shows = field() && field()->dataSet()->isActive();
    setText(shows ? field()->displayText() : QString());
    setModified(false);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    updateRecordReported();
    TMaskEdit::focusOutEvent(event);
}
