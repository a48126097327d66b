/*
 * Keeps a link registered with one dataset at a time, and turns what a detail's master reports
 * into masterChanged or masterDisabled calls.
 */
#include "DataLink.h"

#include "DataSet.h"

DataLink::~DataLink()
{
    setDataSet(nullptr);
}

void DataLink::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Leaving the old dataset first keeps the link from hearing two datasets.
    if (m_dataSet)
        m_dataSet->removeLink(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addLink(this);
}

bool DataLink::isActive() const
{
    return m_dataSet && m_dataSet->isActive();
}

void MasterDataLink::activeChanged()
{
    if (isActive())
        changed();
    else if (masterDisabled)
        masterDisabled();
}

void MasterDataLink::recordChanged(Field *field)
{
    if (!field || fieldNames.split(';', Qt::SkipEmptyParts).contains(field->fieldName(), Qt::CaseInsensitive))
        changed();
}

void MasterDataLink::changed()
{
    if (isActive() && masterChanged)
        masterChanged();
}
