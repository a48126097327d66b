/*
 * Keeps a drop-down list in step with two datasets: the items come from the lookup dataset, the
 * current one from the key held in the record. fillList() stores each row's key as item data,
 * reset() searches that data for the record's key, and pick() writes the chosen item's data into
 * the key fields. Both key lists must name their fields in the same order, as values are matched
 * by position.
 */
#include "TDBLookupComboBox.h"

#include "DataSet.h"
#include "ExceptionHandler.h"
#include "Field.h"

#include <QScopedValueRollback>

namespace {

QStringList names(const QString &fields)
{
    return fields.split(';', Qt::SkipEmptyParts);
}

// The values of ";"-separated fields of a dataset's active record: one value
// for one field, a list for several.
QVariant valuesOf(const DataSet &dataSet, const QString &fields)
{
    QVariantList values;
    for (const QString &name : names(fields))
        values << dataSet.fieldByName(name)->value();
    // A single value is unwrapped so that it has the same form in the item data and in the
    // record's key, which findData() compares: one field gives 5, two give the list 5, 7.
    return values.size() == 1 ? values.first() : QVariant(values);
}

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::pick);
}

void TDBLookupComboBox::setField(Field *field)
{
    m_link.setField(field);
    fillList();
}

void TDBLookupComboBox::showPopup()
{
    fillList();
    emit droppedDown();
    QComboBox::showPopup();
}

void TDBLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

// Reads every row of the lookup dataset; its active record stays.
void TDBLookupComboBox::fillList()
{
    const QScopedValueRollback resetting(m_resetting, true);
    clear();
    DataSet *list = field() ? field()->lookupDataSet : nullptr;
    if (list && list->isActive()) {
        const Bookmark place = list->bookmark();
        list->disableControls();
        try {
            for (list->first(); !list->eof(); list->next())
                addItem(list->fieldByName(field()->lookupResultField)->displayText(),
                        valuesOf(*list, field()->lookupKeyFields));
            if (place.isValid())
                list->gotoBookmark(place);
        } catch (...) {
            list->enableControls();
            throw;
        }
        list->enableControls();
    }
    reset();
}

QVariant TDBLookupComboBox::recordKey() const
{
    return field() && field()->dataSet()->isActive() ? valuesOf(*field()->dataSet(), field()->keyFields) : QVariant();
}

void TDBLookupComboBox::reset()
{
    const QScopedValueRollback resetting(m_resetting, true);
    const QVariant key = recordKey();
    // A null key selects nothing, and so does a key absent from the list, for which findData()
    // gives -1.
    setCurrentIndex(key.isNull() ? -1 : findData(key));
}

void TDBLookupComboBox::pick(int index)
{
    if (m_resetting || !field())
        return;
    // No failure may leave an event handler: it goes to the common handler.
    try {
        if (!isReadOnlyEdit() && index >= 0) {
            DataSet *dataSet = field()->dataSet();
            if (dataSet->state() == DataSetState::Browse)
                dataSet->edit();
            const QStringList keys = names(field()->keyFields);
            const QVariant key = itemData(index);
            // For keys "A;B" and item data 5, 7, A gets 5 and B gets 7; a lone key takes the item
            // data whole.
            const QVariantList values = keys.size() > 1 ? key.toList() : QVariantList{key};
            for (int i = 0; i < keys.size(); ++i)
                dataSet->fieldByName(keys[i])->setValue(values.value(i));
        }
    } catch (const std::exception &error) {
        HandleException(error, field()->dataSet());
    }
    // Also after a read-only or failed pick: the box has already moved to the picked item and must
    // return to the key the record holds.
    reset();
}
