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
    if (!m_values.isEmpty())
        return; // a pick of a fixed value is stored at once
    if (isReadOnlyEdit()) {
        reset();
        return;
    }
    // Leaving the box, the combo box "picks" the item that its text names;
    // the field's own text picked so is no change, or every visit of the
    // box would put the row into edit.
    if (!m_modified && currentText() == m_shown)
        return;
    if (!m_modified)
        m_link.typingBegins();
    m_modified = true;
    emit changed();
}

void TDBComboBox::setValueItems(const QList<TValueItem> &items)
{
    setEditable(false);
    // The values first: adding an item shows the field's value again.
    m_values.clear();
    for (const TValueItem &item : items)
        m_values << item.value;
    const QSignalBlocker blocker(this);
    clear();
    for (const TValueItem &item : items)
        addItem(item.text);
    connect(this, &QComboBox::activated, this, &TDBComboBox::valuePicked, Qt::UniqueConnection);
    reset();
}

void TDBComboBox::valuePicked(int index)
{
    if (isReadOnlyEdit() || index < 0 || index >= m_values.size()) {
        reset();
        return;
    }
    if (field()->isNull() || field()->asInteger() != m_values[index]) {
        m_link.write(m_values[index]);
        emit changed();
    }
}

void TDBComboBox::reset()
{
    const bool shows = field() && field()->dataSet()->isActive();
    m_modified = false;
    if (!m_values.isEmpty()) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(shows && !field()->isNull() ? int(m_values.indexOf(field()->asInteger())) : -1);
        return;
    }
    lineEdit()->setMaxLength(TypedLengthLimit(field()));
    m_shown = shows ? field()->displayText() : QString();
    setEditText(m_shown);
    lineEdit()->setReadOnly(isReadOnlyEdit());
}

void TDBComboBox::updateRecord()
{
    if (!m_modified || isReadOnlyEdit() || !m_values.isEmpty())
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
