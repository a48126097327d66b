#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows of one dataset a report walks, read in full before the report is
// laid out: both passes of the layout see the same rows.
struct ReportTable
{
    QString name;
    QStringList fields;
    QList<QVariantList> rows;
    // By field: the decimals a scaled number prints with, as its column
    // gives them (NUMERIC(18,1): 12,0, not 12); -1 or none: as the value comes.
    QList<int> decimals = {};

    // Index of a field (case-insensitive), or -1.
    int fieldIndex(const QString &field) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};
