#include "TDBEdit.h"

#include "CommonTime.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

TDBEdit::TDBEdit(QWidget *parent) : TMaskEdit(parent)
{
    // Only the first key marks what the operator typed over: the value a
    // refresh brought under his text meanwhile he has not seen.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!std::exchange(m_typing, true))
            m_link.typingBegins();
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
    m_link.writeText(editMask().isEmpty() ? text() : GetMaskDate(displayText()));
    setModified(false);
    m_typing = false;
}

void TDBEdit::reset()
{
    // A mask fixes the length itself.
    setMaxLength(editMask().isEmpty() ? TypedLengthLimit(field()) : TypedLengthLimit(nullptr));
    const bool shows = field() && field()->dataSet()->isActive();
    setText(shows ? field()->displayText() : QString());
    setModified(false);
    m_typing = false;
}

// What was typed over a record stays when a refresh brings it again.
void TDBEdit::showChange()
{
    if (!isModified() || !m_link.typedOverCurrentRecord())
        reset();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    const bool pasting = event->matches(QKeySequence::Paste) && !isReadOnly() && editMask().isEmpty();
    const int room = maxLength() - int(text().size() - selectedText().size());
    const qsizetype pasted = pasting ? QGuiApplication::clipboard()->text().size() : 0;
    TMaskEdit::keyPressEvent(event);
    if (pasted > room)
        ShowMessageDlg(QStringLiteral("Поле «%1» вмещает не больше %2 знаков: из %3 вставленных знаков в нём "
                                      "остались первые %4.\nПроверьте, то ли вставлено.")
                           .arg(refusalCaption())
                           .arg(maxLength())
                           .arg(pasted)
                           .arg(qMax(0, room)),
                       QMessageBox::Information, QMessageBox::Ok);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    updateRecordOnExit(this);
    TMaskEdit::focusOutEvent(event);
}
