#pragma once
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <QImage>

// A cross-tab's rows spread into its matrix and measured: the looks of its
// header and cells, the width of each column and the height of each row
// (mm), ready to be placed on pages. A picture cell is as high as its
// picture at the column's width, up to maxPictureHeight.
struct CrossTabMatrix
{
    struct Cell
    {
        QString text;
        QVariant value;  // the cell field's value, for the exports that keep its kind
        QImage image;    // the cell field's value when it is a picture (no text then)
        qint64 fill = 0; // 0x00BBGGRR, 0 none
        int style = 0;   // FontStyleBit
    };

    ReportObject headerLook, cellLook;
    QStringList captions;
    QList<double> widths;
    double headerHeight = 0;
    QList<QList<Cell>> rows; // a cell for every column
    QList<double> heights;

    static constexpr double maxPictureHeight = 40; // mm

    // The look of one cell, with its own colour and style (a picture's when it holds one).
    ReportObject lookOf(const Cell &cell) const;
    // Columns from the first, split into runs that fit the width.
    QList<QPair<int, int>> columnRuns(double width) const;
};

// The room is the width the cross-tab may take on its page: with the
// cross-tab's fitWidth, wider columns are shrunk into it.
CrossTabMatrix BuildCrossTab(const ReportObject &object, const ReportTable &table, double room);
