/*
 * Keeps the stored mask and gives Qt its ToInputMask form.
 */
#include "TMaskEdit.h"

#include "EditMasks.h"

TMaskEdit::TMaskEdit(QWidget *parent) : QLineEdit(parent) {}

void TMaskEdit::setEditMask(const QString &mask)
{
    m_editMask = mask;
    setInputMask(ToInputMask(mask));
}
