#include "TDBComboBox.h"

#include "ControlStates.h"
#include "DataSet.h"
#include "Field.h"

#include <QLineEdit>

TDBComboBox::TDBComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Only what the user types or picks changes the field; the text Qt
    // puts in by itself (the first item added) is the field's again.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBox::userChanged);
    connect(this, &QComboBox::activated, this, &TDBComboBox::userChanged);
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_modified)
            reset();
    });
}

void TDBComboBox::userChanged()
{
    if (isReadOnlyEdit()) {
        reset();
        return;
    }
    // Leaving the box, the combo box "picks" the item that its text names;
    // the field's own text picked so is no change, or every visit of the
    // box would put the row into edit.
    if (!m_modified && currentText() == m_shown)
        return;
    m_modified = true;
    emit changed();
}

void TDBComboBox::reset()
{
    lineEdit()->setMaxLength(TypedLengthLimit(field()));
    const bool shows = field() && field()->dataSet()->isActive();
    m_shown = shows ? field()->displayText() : QString();
    setEditText(m_shown);
    lineEdit()->setReadOnly(isReadOnlyEdit());
    m_modified = false;
}

void TDBComboBox::updateRecord()
{
    if (!m_modified || isReadOnlyEdit())
        return;
    m_link.writeText(currentText());
    m_modified = false;
}

void TDBComboBox::focusOutEvent(QFocusEvent *event)
{
    updateRecordOnExit(this);
    QComboBox::focusOutEvent(event);
}

void SetDBComboBoxItems(QWidget *control, const QStringList &texts)
{
    auto *combo = qobject_cast<TDBComboBox *>(control);
    if (combo && SetStringsItems(combo, texts))
        combo->setField(combo->field());
}
