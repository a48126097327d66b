#include "CreateAddFields.h"

#include "DataSet.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <QDebug>

namespace {

// The dataset property that lists the fields made here.
constexpr char addFieldsProperty[] = "gardixAddFields";
constexpr int addFieldSize = 255;

QStringList addFieldsOf(const DataSet *dataSet)
{
    return dataSet->property(addFieldsProperty).toStringList();
}

// Display width in characters by the extra field's type: text, number,
// date, list, free text.
int widthOfType(int type, int fallback)
{
    static constexpr int widths[] = {50, 10, 18, 50, 50};
    return type >= 0 && type < int(std::size(widths)) ? widths[type] : fallback;
}

// Closes the dataset once to take or drop fields, keeping its row and
// holding its controls; reopens it when it leaves, also after an error.
class FieldsChange
{
public:
    FieldsChange(DataSet *dataSet, TDBGridEh *grid)
        : m_dataSet(dataSet), m_grid(grid), m_wasOpen(dataSet->isActive())
    {
        m_grid->setUpdatesEnabled(false);
    }
    ~FieldsChange()
    {
        m_grid->setUpdatesEnabled(true);
        if (!m_closed)
            return;
        try {
            OpenTable(m_dataSet);
            RestorePosition(m_dataSet);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Extra fields: reopening failed:" << error.what();
        }
        m_dataSet->enableControls();
    }
    void close()
    {
        if (m_closed || !m_wasOpen)
            return;
        m_dataSet->disableControls();
        SavePosition(m_dataSet);
        m_dataSet->close();
        m_closed = true;
    }

private:
    DataSet *m_dataSet;
    TDBGridEh *m_grid;
    bool m_wasOpen;
    bool m_closed = false;
};

Field *provideField(DataSet *dataSet, const QString &name, FieldsChange &change)
{
    if (Field *field = dataSet->findField(name))
        return field;
    change.close();
    Field *field = dataSet->addField(name, FieldType::String, FieldKind::Calculated, addFieldSize);
    dataSet->setProperty(addFieldsProperty, addFieldsOf(dataSet) << name);
    return field;
}

// Reads the extra fields table into the dataset's fields; returns the names listed.
QStringList takeFields(DataSet *dataSet, TFTable *tableFields, FieldsChange &change)
{
    QStringList listed;
    // The shared table keeps its row: its grids and details see nothing of the walk.
    ForEachRecord(tableFields, [&](DataSet &row) {
        const QString name = AddFieldName(row.fieldValue(QStringLiteral("ID")).toInt());
        Field *field = provideField(dataSet, name, change);
        field->setDisplayLabel(row.fieldValue(QStringLiteral("NAME")).toString());
        field->setDisplayWidth(widthOfType(row.fieldValue(QStringLiteral("FTYPE")).toInt(), field->displayWidth()));
        listed << name;
    });
    return listed;
}

// Fields made here whose rows are gone leave the dataset; returns their names.
QStringList dropStaleFields(DataSet *dataSet, const QStringList &listed, FieldsChange &change)
{
    QStringList kept, stale;
    for (const QString &name : addFieldsOf(dataSet))
        (listed.contains(name) ? kept : stale) << name;
    for (const QString &name : std::as_const(stale)) {
        change.close();
        if (Field *field = dataSet->findField(name))
            dataSet->removeField(field);
    }
    dataSet->setProperty(addFieldsProperty, kept);
    return stale;
}

// Columns of dropped fields go, and, while the dataset's fields are known
// (it is open), every column without a field. A listed field the grid did
// not show before gets a hidden column; the others take their field's
// label as title.
void arrangeColumns(DataSet *dataSet, TDBGridEh *grid, const QStringList &listed, const QStringList &stale,
                    const QStringList &shownBefore)
{
    for (TColumnEh *column : grid->columns())
        if (stale.contains(column->fieldName(), Qt::CaseInsensitive) || (dataSet->isActive() && !column->field()))
            grid->removeColumn(column);
    const bool designed = !grid->columns().isEmpty() && grid->columns().first()->isDesigned();
    for (const QString &name : listed) {
        TColumnEh *column = grid->columnByField(name);
        if (!column && designed)
            column = grid->addColumn(name);
        if (!column)
            continue; // columns made from the fields appear when the dataset opens
        column->setTitleCaption(dataSet->fieldByName(name)->displayLabel());
        if (!shownBefore.contains(name))
            column->setVisible(false);
    }
}

QStringList columnFields(const TDBGridEh *grid)
{
    QStringList names;
    for (const TColumnEh *column : grid->columns())
        names << column->fieldName().toLower();
    return names;
}

} // namespace

QString AddFieldName(int id)
{
    return QStringLiteral("%1").arg(uint(id), 8, 16, QLatin1Char('0'));
}

bool IsAddField(const DataSet *dataSet, const QString &fieldName)
{
    return addFieldsOf(dataSet).contains(fieldName, Qt::CaseInsensitive);
}

bool CreateAddFields(DataSet *toDataSet, TDBGridEh *toDBGrid, TFTable *tableFields)
{
    if (!toDataSet || !toDBGrid || !tableFields)
        return true;
    const QStringList shownBefore = columnFields(toDBGrid);
    try {
        QStringList listed, stale;
        {
            FieldsChange change(toDataSet, toDBGrid); // reopens the dataset when it leaves
            listed = takeFields(toDataSet, tableFields, change);
            stale = dropStaleFields(toDataSet, listed, change);
        }
        arrangeColumns(toDataSet, toDBGrid, listed, stale, shownBefore);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Extra fields:" << error.what();
        return false;
    }
    return true;
}
