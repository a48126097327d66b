#pragma once
#include "FCustomDataSet.h"
#include "TableIndexDefs.h"

#include <functional>

// The dataset of one table, read directly or through a view. It builds all
// its statements itself: the select from the table (or view), the sort
// fields, a server-side filter and a master condition; the refresh, lock,
// insert, update and delete statements from the table's primary key, read
// from the catalogue. A table without a primary key is keyed by all its
// columns but blobs (TableIndexDefs::wholeRow), compared null-safe; its
// updates and deletes touch one row. Writes always go to the table: view
// columns the table lacks are read-only and never written. Columns left null are left out of
// an insert, so that the table's triggers fill them (ids included); the
// insert returns the primary key so the new row is found again.
//
//   TFTable cards;
//   cards.setDatabase(&db);
//   cards.setTableName("CARDS");   // upper case: names are quoted
//   cards.setViewName("VCARDS");
//   cards.setViewTypes(TFTable::vtView);
//   cards.setIndexFieldNames("NAME1");
//   cards.open();
class TFTable : public TFCustomDataSet
{
    Q_OBJECT
public:
    enum ViewType { vtView = 1, vtQuery = 2 };
    Q_DECLARE_FLAGS(ViewTypes, ViewType)
    // Returns a PLAN clause (empty: none) for the ascending or descending selects.
    using GetPlanTextEvent = std::function<void(DataSet &, QString &)>;

    explicit TFTable(QObject *parent = nullptr);

    // Setting a different table closes the dataset, forgets the sort and
    // reads the table's indexes (at once when the database is connected,
    // else at the open; "Not Correct TableName or Table has no primary key"
    // when the table does not exist). A different view closes the dataset too.
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    QString viewName() const { return m_viewName; }
    void setViewName(const QString &name);
    ViewTypes viewTypes() const { return m_viewTypes; }
    void setViewTypes(ViewTypes types) { m_viewTypes = types; }

    // ";"-separated sort fields (also the detail fields of a master link);
    // the primary key completes every sort. IndexFieldNamesAdd (";PKEY")
    // is appended when an index has exactly the sort fields.
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names);
    QString indexFieldNamesAdd() const { return m_indexFieldNamesAdd; }
    void setIndexFieldNamesAdd(const QString &names);
    int indexFieldCount() const;
    // The field named at that position of IndexFieldNames ("Index Field Missing" when none).
    Field *indexField(int index) const;
    void setIndexField(int index, const QVariant &value) { indexField(index)->setValue(value); }
    // The table's indexes and primary key (read at open).
    const TableIndexDefs &indexDefs() const { return m_indexDefs; }

    // An SQL condition added to the select while filtered (server-side).
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    bool isFiltered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // The master's fields (";"-separated) paired with IndexFieldNames (or
    // the primary key); while the master is open the table shows the rows
    // whose fields equal the master's current values, and new rows take them.
    QString masterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fields);

    GetPlanTextEvent onGetAscPlanText, onGetDescPlanText;

    // A generator definition for a field, on the generator named
    // <table><field>_GENERATOR.
    TGeneratorDef &addGenerator(const QString &fieldName, TGeneratorDef::Type type = TGeneratorDef::gtOnInsert);

protected:
    void internalOpen() override;
    SelectPlans selectPlans() override;
    QVariant getMasterValue(const QString &fieldName) const override;
    void masterChanged(bool disabled) override;
    void doOnNewRecord() override;

private:
    void readIndexDefs();
    QStringList detailFields() const;
    bool masterActive() const;
    QString buildSelect();
    void buildStatements();
    void markViewColumns();
    void rebuild();

    QString m_tableName;
    QString m_viewName;
    ViewTypes m_viewTypes;
    QString m_indexFieldNames;
    QString m_indexFieldNamesAdd;
    QString m_filter;
    bool m_filtered = false;
    QString m_masterFields;
    TableIndexDefs m_indexDefs;
    bool m_indexDefsRead = false;
    bool m_masterWasDisabled = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFTable::ViewTypes)
