#pragma once
#include "CommDLL.h" // FormatPersonName: one definition, shared with the report and diagnostics libraries

#include <QString>
#include <QVariant>

// Small value routines and text builders of unit Common.

// An ordinal value (integer, boolean or a text holding a whole number) as
// integer; 0 or the default otherwise.
int VarToInt(const QVariant &value);
int VarToIntDef(const QVariant &value, int defaultValue);

// Appends the trimmed item to a separated list. An empty item, or with
// unique an item that already occurs anywhere in the list text, leaves the
// list as it is.
QString AddListItem(const QString &list, const QString &item, const QString &separator, bool unique);

// A duration with its tolerances: "value<both>lower-upper", or with one
// tolerance "value<upperOnly>upper" / "value<lowerOnly>lower". A tolerance
// of under one second is dropped; an empty value text drops the bounds.
QString FormatDurations(const QString &value, const QString &lower, const QString &upper,
                        const QString &both, const QString &upperOnly, const QString &lowerOnly);

// The journal's comment column: the comment type's name (of its low 12 bits)
// and, after a blank, the comment when there is one; empty for events 139 and 140.
QString GetCommentText(int event, int &commentType, const QVariant &comment);

// Whether a rights text holds the entry " a/b/c ".
bool HasStateCode(const QString &rights, int a, int b, int c);

// base, then each after a delimiter: the sub-folder, the user id (when per
// user), the file. The delimiter is '\\' for a registry key (a base holding
// '\\' and no '/'), '/' otherwise.
QString MakePath(const QString &base, const QString &subFolder, const QString &file, bool perUser,
                 int userId);
