#pragma once
#include "RecordCache.h"

class Field;
class TFTable;

// The record cache for a blob field of a dataset: the file is keyed by the
// field's table number (its lookup table's for a lookup field), the record
// id and the field's position, and stamped with the given change date. With
// locate, the dataset is moved to the record before its blob is read.

QString GetPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, bool locate,
                          double scale = 0, bool asBitmap = false);
QString GetScaledPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, int boxWidth,
                                int boxHeight, bool thumbnail, bool locate);
QString GetSoundCacheFile(Field *field, int recordId, bool locate, const QDateTime &stamp);
// The sound of a row read by a statement of its own, leaving the dataset
// where it is, under the key of the table's SOUND field (so the programs
// share the file); empty when the table has no such field.
QString GetRowSoundCacheFile(TFTable &table, const QString &tableName, int recordId, const QDateTime &stamp);
QString GetFieldTextCacheFile(Field *field, int recordId, QStringList *lines, const QDateTime &stamp, bool locate);
