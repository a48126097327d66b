#pragma once
#include <QString>

class DataSet;
class TDBGridEh;
class TFTable;

// The name of the field that holds the extra card field with that id:
// eight lower-case hexadecimal digits ("0000001a").
QString AddFieldName(int id);

// Gives the dataset one calculated text field (size 255) per row of the
// extra fields table (fields ID, NAME, FTYPE), named by AddFieldName, labelled
// with the row's name and as wide as its type asks; the grid gets a hidden
// column for each field it does not show yet. The host's calculated-fields
// handler fills the values. Fields made here for rows that are gone leave
// the dataset and the grid, and so does every grid column without a field
// (judged while the dataset is open). An open dataset is closed to take or
// drop fields and reopened on its row.
// False when an error occurred (the grid and dataset are restored); true
// otherwise, also when the dataset or grid is none.
bool CreateAddFields(DataSet *toDataSet, TDBGridEh *toDBGrid, TFTable *tableFields);

// Whether the field was made by CreateAddFields.
bool IsAddField(const DataSet *dataSet, const QString &fieldName);
