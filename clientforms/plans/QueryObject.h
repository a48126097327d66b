#pragma once
#include <QString>

class TDBGridEh;

// The stored form of a query object (object kind 29): IMAGE of its OIMAGES
// row is the comma text of two items, the SQL text as typed and the layout
// of the grid that shows the result. The layout is the comma text of the
// lines of the ini text a memory registry holds after the grid's settings
// were written into it under an empty key; the monitor reads it the same
// way to show the grid on its plans.

constexpr int QueryObjectKind = 29;

struct TQueryObject
{
    QString sql;
    QString layout; // the ini text; empty when IMAGE has no layout
};

TQueryObject ReadQueryObject(const QString &image);
QString QueryObjectText(const TQueryObject &query);

// The grid's settings as layout text, and the grid restored from one (the
// default layout for an empty text).
QString GridLayoutText(TDBGridEh *grid);
void ApplyGridLayout(TDBGridEh *grid, const QString &layout);

// A query object's text may only read: one SELECT (or WITH ... SELECT),
// without a lock clause. Returns the reason for refusing it, empty when it
// may run. The database's own judgement of the statement's type, and the
// read-only transaction it runs in, stand behind this check.
QString CheckQueryText(const QString &sql);

// The most rows a query object's grid reads.
constexpr int QueryRowLimit = 10000;
// The select the grid's dataset runs: the query's rows numbered in the
// column QueryRowField, at most QueryRowLimit of them.
extern const char *const QueryRowField;
QString QueryDataSetSelect(const QString &sql);
