#pragma once
#include "ReportTable.h"
#include "ReportTemplate.h"

// A cross-tab's rows spread into its matrix and measured: the looks of its
// header and cells, the width of each column and the height of each row
// (mm), ready to be placed on pages.
struct CrossTabMatrix
{
    struct Cell
    {
        QString text;
        QVariant value;  // the cell field's value, for the exports that keep its kind
        qint64 fill = 0; // 0x00BBGGRR, 0 none
        int style = 0;   // FontStyleBit
    };

    ReportObject headerLook, cellLook;
    QStringList captions;
    QList<double> widths;
    double headerHeight = 0;
    QList<QList<Cell>> rows; // a cell for every column
    QList<double> heights;

    // The look of one cell, with its own colour and style.
    ReportObject lookOf(const Cell &cell) const;
    // Columns from the first, split into runs that fit the width.
    QList<QPair<int, int>> columnRuns(double width) const;
};

CrossTabMatrix BuildCrossTab(const ReportObject &object, const ReportTable &table);
