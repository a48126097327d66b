#pragma once
// Paradox tables written by the tests through pxlib, field by field in
// Paradox's own encodings (text in Windows-1251, as the older editions wrote it).
#include "ParadoxTable.h"
#include "Win1251.h"

#include <QDateTime>
#include <QFile>

extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <stdexcept>

struct PxColumn
{
    const char *name;
    int type; // pxfAlpha, pxfLong, pxfShort, pxfDate, pxfTimestamp, pxfLogical
    int length;
};

inline void PxEncode(char *at, const PxColumn &column, const QVariant &value)
{
    if (value.isNull())
        return; // all zero bytes: an empty field
    const auto bigEndian = [&](quint64 raw, int length) {
        for (int i = length - 1; i >= 0; --i, raw >>= 8)
            at[i] = char(raw & 0xff);
    };
    switch (column.type) {
    case pxfAlpha: {
        const QByteArray bytes = toWin1251(value.toString()).left(column.length);
        std::memcpy(at, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case pxfShort:
        bigEndian(quint16(value.toInt()) ^ 0x8000u, 2);
        break;
    case pxfLong:
        bigEndian(quint32(value.toInt()) ^ 0x80000000u, 4);
        break;
    case pxfDate:
        bigEndian(quint32(TParadoxTable::DayOfDate(value.toDate())) ^ 0x80000000u, 4);
        break;
    case pxfTimestamp: {
        const QDateTime moment = value.toDateTime();
        const double ms = double(TParadoxTable::DayOfDate(moment.date())) * 86400000.0 + moment.time().msecsSinceStartOfDay();
        quint64 raw;
        std::memcpy(&raw, &ms, 8);
        bigEndian(raw | (quint64(1) << 63), 8);
        break;
    }
    case pxfLogical:
        at[0] = char(0x80 | (value.toBool() ? 1 : 0));
        break;
    }
}

// Writes "<folder>/<name>.db" with the columns and rows (a null QVariant is
// an empty field), protected by the password when one is given.
inline void WriteParadoxTable(const QString &folder, const QString &name, const QList<PxColumn> &columns,
                              const QList<QVariantList> &rows, const char *password = nullptr)
{
    pxdoc_t *doc = PX_new();
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, int(columns.size() * sizeof(pxfield_t)), "fields"));
    for (int i = 0; i < columns.size(); ++i) {
        char *fieldName = PX_strdup(doc, columns[i].name);
        fields[i] = {fieldName, char(columns[i].type), columns[i].length, 0};
    }
    const QByteArray path = QFile::encodeName(folder + '/' + name + QStringLiteral(".db"));
    if (PX_create_file(doc, fields, int(columns.size()), path.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("pxlib cannot create the table");
    if (password && PX_set_parameter(doc, "password", password) < 0)
        throw std::runtime_error("pxlib cannot protect the table");
    for (const QVariantList &row : rows) {
        QByteArray data(PX_get_recordsize(doc), '\0');
        int offset = 0;
        for (int i = 0; i < columns.size(); ++i) {
            PxEncode(data.data() + offset, columns[i], row.value(i));
            offset += columns[i].length;
        }
        PX_put_record(doc, data.data());
    }
    PX_close(doc);
    PX_delete(doc);
}
