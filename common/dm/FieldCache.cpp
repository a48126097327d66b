/*
 * Turns a dataset field and a record id into a record-cache key, a reader for the value and, for
 * pictures, a hint whether there is content, then hands these to the cache functions. The readers
 * are closures, so the dataset is moved or queried when a reader is called, not when it is built.
 */
#include "FieldCache.h"

#include "DataSet.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FBStatement.h"
#include "Field.h"
#include "FTable.h"
#include "TableState.h"

#include <cmath>

namespace {

// One picture is cached once, whichever copy of a table shows it: a lookup
// field counts as the field of the table it looks up.
TCacheKey keyOf(const Field *field, int recordId)
{
    const DataSet *owner = field->lookupDataSet ? field->lookupDataSet : field->dataSet();
    int index = int(field->dataSet()->fields().indexOf(const_cast<Field *>(field)));
    if (field->lookupDataSet) {
        // The first listed table with the same tag, sign aside, that has the result field supplies
        // the position. If none has it, the lookup field's position in its own dataset stays.
        for (const TFTable *table : TableState().TableList) {
            if (std::abs(table->tag()) != std::abs(owner->tag()))
                continue;
            if (const Field *result = table->findField(field->lookupResultField)) {
                index = int(table->fields().indexOf(const_cast<Field *>(result)));
                break;
            }
        }
    }
    // Tags 5 and -5 give the same key: record 12 with its field at position 3 is {5, 12, 3} for
    // both.
    return {std::abs(owner->tag()), recordId, index};
}

// Reads the field's value, after moving its dataset to the record when asked.
std::optional<QVariant> readField(Field *field, int recordId, bool locate)
{
    DataSet *dataSet = field->dataSet();
    // A record being inserted is read as it stands, without a move. Otherwise the dataset moves
    // only when it is not already on the wanted ID.
    if (locate && dataSet->state() != DataSetState::Insert) {
        const Field *id = dataSet->findField(QStringLiteral("ID"));
        if (!id || id->value().toInt() != recordId)
            if (!LocateRecord(dataSet, QStringLiteral("ID"), recordId))
                return std::nullopt;
    }
    return field->value();
}

BlobReader blobReader(Field *field, int recordId, bool locate)
{
    // The reader holds the bare field pointer, so the field must outlive it. No value means the
    // record was not reached; an empty array means the blob is NULL.
    return [=]() -> std::optional<QByteArray> {
        const auto value = readField(field, recordId, locate);
        if (!value)
            return std::nullopt;
        return value->isNull() ? QByteArray() : value->toByteArray();
    };
}

// Whether a blob is there is known without reading it (the record holds
// its identifier) when the dataset stands on the record.
TBlobContent contentOf(Field *field, int recordId, bool locate)
{
    const DataSet *dataSet = field->dataSet();
    const Field *id = dataSet->findField(QStringLiteral("ID"));
    const bool onRecord = !locate || (id && id->value().toInt() == recordId);
    // Without locate the current record is taken to be the right one. A NULL here also yields
    // Unknown, so this hint never claims that a blob is absent.
    return onRecord && !dataSet->fieldValue(*field).isNull() ? TBlobContent::NotEmpty : TBlobContent::Unknown;
}

} // namespace

QString GetPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, bool locate,
                          double scale, bool asBitmap)
{
    return MakePhotoCacheFile(keyOf(field, recordId), stamp, scale, asBitmap, blobReader(field, recordId, locate),
                              picture, contentOf(field, recordId, locate));
}

QString GetScaledPhotoCacheFile(Field *field, int recordId, TPicture *picture, const QDateTime &stamp, int boxWidth,
                                int boxHeight, bool thumbnail, bool locate)
{
    return GetScaledPhotoCacheFile(keyOf(field, recordId), stamp, boxWidth, boxHeight, thumbnail,
                                   blobReader(field, recordId, locate), picture, contentOf(field, recordId, locate));
}

QString GetSoundCacheFile(Field *field, int recordId, bool locate, const QDateTime &stamp)
{
    return MakeSoundCacheFile(keyOf(field, recordId), stamp, blobReader(field, recordId, locate));
}

QString GetRowSoundCacheFile(TFTable &table, const QString &tableName, int recordId, const QDateTime &stamp)
{
    Field *sound = table.findField(QStringLiteral("SOUND"));
    if (!sound)
        return {};
    // The table is captured by reference and must still exist when the reader runs. A missing row
    // and a NULL sound both come back as an empty array, never as no value.
    return MakeSoundCacheFile(keyOf(sound, recordId), stamp, [&table, tableName, recordId]() -> std::optional<QByteArray> {
        QByteArray blob;
        RunOneOff(table.database(), QStringLiteral("SELECT SOUND FROM %1 WHERE ID=?").arg(tableName), {recordId},
                  [&](FBStatement &row) { blob = row.isNull(0) ? QByteArray() : row.asBlob(0); });
        return blob;
    });
}

QString GetFieldTextCacheFile(Field *field, int recordId, QStringList *lines, const QDateTime &stamp, bool locate)
{
    const TextReader read = [=]() -> std::optional<QString> {
        const auto value = readField(field, recordId, locate);
        if (!value)
            return std::nullopt;
        // A NULL field becomes an empty string; only a record that cannot be located gives no
        // value.
        return value->toString();
    };
    return GetTextCacheFile(keyOf(field, recordId), stamp, read, lines);
}
