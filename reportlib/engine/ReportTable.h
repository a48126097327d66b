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

    // Index of a field (case-insensitive), or -1.
    int fieldIndex(const QString &field) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};
