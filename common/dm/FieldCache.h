#pragma once
#include "RecordCache.h"

class Field;

// The record cache for a blob field of a dataset: the file is keyed by the
// field's table number (its lookup table's for a lookup field), the record
// id and the field's position, and stamped with the given change date. With
// locate, the dataset is moved to the record before its blob is read.

QString GetPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, bool locate,
                          double scale = 0, bool asBitmap = false);
QString GetScaledPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, int boxWidth,
                                int boxHeight, bool thumbnail, bool locate);
QString GetSoundCacheFile(Field *field, int recordId, bool locate, const QDateTime &stamp);
QString GetFieldTextCacheFile(Field *field, int recordId, QStringList *lines, const QDateTime &stamp, bool locate);
