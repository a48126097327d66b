#include "ParadoxTable.h"

#include "Win1251.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

// pxlib declares its functions for C only.
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// The serial (Julian) day number of Paradox's day 0.
constexpr qint64 paradoxDayZero = 1721425;
constexpr double msPerDay = 86400000.0;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// pxlib reports errors through a handler; the reader raises its own errors
// from the return codes, so the messages are only kept quiet.
void quietErrors(pxdoc_t *, int, const char *, void *) {}

bool allZero(const char *data, int length)
{
    for (int i = 0; i < length; ++i)
        if (data[i])
            return false;
    return true;
}

// Integers are stored big-endian with the sign bit flipped; all zero bytes
// mean an empty field (pxlib 0.6.8 reads those as a present LONG_MIN).
std::optional<qint64> storedInteger(const char *data, int length)
{
    if (allZero(data, length))
        return std::nullopt;
    quint64 raw = 0;
    for (int i = 0; i < length; ++i)
        raw = (raw << 8) | quint8(data[i]);
    const quint64 sign = quint64(1) << (length * 8 - 1);
    raw ^= sign;
    // Sign-extend the field's width.
    const qint64 value = (raw & sign) ? qint64(raw | ~((sign << 1) - 1)) : qint64(raw);
    return value;
}

// Doubles are stored big-endian; a positive one with the sign bit set, a
// negative one with every bit inverted.
std::optional<double> storedDouble(const char *data)
{
    if (allZero(data, 8))
        return std::nullopt;
    unsigned char bytes[8];
    std::memcpy(bytes, data, 8);
    if (bytes[0] & 0x80)
        bytes[0] &= 0x7f;
    else
        for (unsigned char &byte : bytes)
            byte = ~byte;
    quint64 raw = 0;
    for (unsigned char byte : bytes)
        raw = (raw << 8) | byte;
    double value;
    std::memcpy(&value, &raw, 8);
    return value;
}

QDateTime fromParadoxMoment(double ms)
{
    const double days = std::floor(ms / msPerDay);
    return QDateTime(TParadoxTable::DateOfDay(qint64(days)),
                     QTime::fromMSecsSinceStartOfDay(int(std::llround(ms - days * msPerDay))));
}

// The memo file beside a table: same name, ".mb" in either case.
QString memoFileOf(const QString &path)
{
    const QFileInfo info(path);
    for (const char *suffix : {".mb", ".MB", ".Mb"}) {
        const QString memo = info.path() + '/' + info.completeBaseName() + QLatin1String(suffix);
        if (QFile::exists(memo))
            return memo;
    }
    return QString();
}

// The fixed part of a data table's header, little-endian, as the older
// editions wrote it.
namespace header {
constexpr int recordSize = 0x00;
constexpr int headerSize = 0x02;
constexpr int fileType = 0x04;
constexpr int maxTableSize = 0x05;
constexpr int numRecords = 0x06;
constexpr int fileBlocks = 0x0C;
constexpr int firstBlock = 0x0E;
constexpr int numFields = 0x21;
constexpr int encryption = 0x25;        // before version 4
constexpr int encryptionOfNewer = 0x5C; // from version 4 on
constexpr int fileVersion = 0x39;
constexpr int fieldsOfOlder = 0x58; // field types and lengths before version 4
constexpr int fieldsOfNewer = 0x78;
constexpr int blockHeader = 6;      // next block, previous block, last record's offset
} // namespace header

int le16(const QByteArray &bytes, int at)
{
    return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8;
}

qint64 le32(const QByteArray &bytes, int at)
{
    return qint64(le16(bytes, at)) | qint64(le16(bytes, at + 2)) << 16;
}

// The length that a field type always has; 0 for types of any length.
int fixedLength(int type)
{
    switch (type) {
    case pxfLogical:
        return 1;
    case pxfShort:
        return 2;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
        return 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return 8;
    case pxfBCD:
        return 17; // its length byte holds the decimal places
    default:
        return 0;
    }
}

// Checks every header value that the reading relies on before pxlib sees the
// file: a damaged header otherwise sends it past its buffers or round a
// cycle of data blocks for ever. Throws with what is wrong.
void checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось открыть таблицу %1").arg(path));
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(header::fieldsOfNewer);
    const auto damaged = [&path](const QString &what) {
        fail(QStringLiteral("Таблица %1 повреждена: %2").arg(path, what));
    };
    if (head.size() < header::fieldsOfNewer)
        damaged(QStringLiteral("файл короче заголовка"));
    const int recordSize = le16(head, header::recordSize);
    const int headerSize = le16(head, header::headerSize);
    const int type = quint8(head[header::fileType]);
    const int blockKb = quint8(head[header::maxTableSize]);
    const int fields = le16(head, header::numFields);
    const int version = quint8(head[header::fileVersion]);
    if (type != pxfFileTypIndexDB && type != pxfFileTypNonIndexDB)
        damaged(QStringLiteral("неизвестный тип файла %1").arg(type));
    if (blockKb < 1 || blockKb > 32)
        damaged(QStringLiteral("размер блока %1 КБ").arg(blockKb));
    const int blockSize = blockKb * 1024;
    if (fields < 1 || fields > 255)
        damaged(QStringLiteral("число полей %1").arg(fields));
    const int fieldsAt = version >= 5 ? header::fieldsOfNewer : header::fieldsOfOlder;
    if (headerSize < fieldsAt + 2 * fields || headerSize > fileSize)
        damaged(QStringLiteral("размер заголовка %1").arg(headerSize));
    if (recordSize < 1 || recordSize > blockSize - header::blockHeader)
        damaged(QStringLiteral("размер записи %1").arg(recordSize));
    file.seek(fieldsAt);
    const QByteArray types = file.read(2 * fields);
    int total = 0;
    for (int i = 0; i < fields; ++i) {
        const int type = quint8(types[2 * i]);
        const int length = quint8(types[2 * i + 1]);
        const int fixed = fixedLength(type);
        if (type == pxfBCD ? length > 32 : length < 1 || (fixed && length != fixed))
            damaged(QStringLiteral("длина поля %1 (%2)").arg(i + 1).arg(length));
        total += fixed ? fixed : length;
    }
    if (total != recordSize)
        damaged(QStringLiteral("сумма длин полей %1 не равна размеру записи %2").arg(total).arg(recordSize));
    const qint64 blocks = le16(head, header::fileBlocks);
    if (headerSize + blocks * blockSize > fileSize)
        damaged(QStringLiteral("число блоков %1 больше, чем вмещает файл").arg(blocks));
    // The data blocks of a table protected by a password are stored
    // encrypted, their chain pointers too: only the library reads those.
    const bool encrypted =
        le32(head, fieldsAt == header::fieldsOfNewer ? header::encryptionOfNewer : header::encryption) != 0;
    const qint64 records = le32(head, header::numRecords);
    if (encrypted) {
        if (records < 0 || records > blocks * ((blockSize - header::blockHeader) / recordSize))
            damaged(QStringLiteral("число записей %1 больше, чем вмещают блоки данных").arg(records));
        return;
    }
    // The chain of data blocks: each within the file and visited once.
    qint64 capacity = 0;
    QList<bool> visited(blocks + 1, false);
    for (int block = le16(head, header::firstBlock); block != 0;) {
        if (block > blocks || visited[block])
            damaged(QStringLiteral("цепочка блоков данных нарушена (блок %1)").arg(block));
        visited[block] = true;
        file.seek(headerSize + qint64(block - 1) * blockSize);
        const QByteArray next = file.read(header::blockHeader);
        if (next.size() < header::blockHeader)
            damaged(QStringLiteral("блок %1 за концом файла").arg(block));
        capacity += (blockSize - header::blockHeader) / recordSize;
        block = le16(next, 0);
    }
    if (records < 0 || records > capacity)
        damaged(QStringLiteral("число записей %1 больше, чем вмещают блоки данных").arg(records));
}

} // namespace

QDate TParadoxTable::DateOfDay(qint64 day)
{
    return QDate::fromJulianDay(day + paradoxDayZero);
}

qint64 TParadoxTable::DayOfDate(const QDate &date)
{
    return date.toJulianDay() - paradoxDayZero;
}

TParadoxTable::TParadoxTable(const QString &path)
{
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
    checkHeader(path);
    m_doc = PX_new2(quietErrors, nullptr, nullptr, nullptr);
    if (!m_doc)
        fail(QStringLiteral("Не удалось открыть таблицу %1").arg(path));
    if (PX_open_file(m_doc, QFile::encodeName(path).constData()) < 0) {
        PX_delete(m_doc);
        m_doc = nullptr;
        fail(QStringLiteral("Не удалось открыть таблицу %1").arg(path));
    }
    const QString memo = memoFileOf(path);
    if (!memo.isEmpty())
        PX_set_blob_file(m_doc, QFile::encodeName(memo).constData());
    const pxfield_t *fields = PX_get_fields(m_doc);
    const int count = PX_get_num_fields(m_doc);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        m_fields << TParadoxField{QString::fromLatin1(fields[i].px_fname), fields[i].px_ftype, fields[i].px_flen};
        m_offsets << offset;
        offset += fields[i].px_flen;
    }
    m_recordSize = PX_get_recordsize(m_doc);
    // The fields are decoded at these offsets inside a record of this size.
    if (offset != m_recordSize) {
        PX_close(m_doc);
        PX_delete(m_doc);
        m_doc = nullptr;
        fail(QStringLiteral("Таблица %1 повреждена: сумма длин полей %2 не равна размеру записи %3")
                 .arg(path).arg(offset).arg(m_recordSize));
    }
}

TParadoxTable::~TParadoxTable()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
    }
}

int TParadoxTable::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TParadoxTable::RecordCount() const
{
    return PX_get_num_records(m_doc);
}

QVariantList TParadoxTable::Record(int index) const
{
    QByteArray data(m_recordSize, '\0');
    if (!PX_get_record(m_doc, index, data.data()))
        fail(QStringLiteral("Не удалось прочитать запись %1").arg(index + 1));
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i)
        values << value(m_fields[i], data.data() + m_offsets[i]);
    return values;
}

QVariant TParadoxTable::value(const TParadoxField &field, char *data) const
{
    const auto integer = [&](auto convert) -> QVariant {
        const auto stored = storedInteger(data, field.length);
        return stored ? convert(*stored) : QVariant();
    };
    switch (field.type) {
    case pxfAlpha: {
        const QByteArray bytes(data, int(qstrnlen(data, uint(field.length))));
        return bytes.isEmpty() ? QVariant() : QVariant(fromWin1251(bytes));
    }
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return integer([](qint64 v) { return QVariant(int(v)); });
    case pxfDate:
        return integer([](qint64 v) { return QVariant(DateOfDay(v)); });
    case pxfTime:
        return integer([](qint64 v) { return QVariant(QTime::fromMSecsSinceStartOfDay(int(v))); });
    case pxfCurrency:
    case pxfNumber: {
        const auto stored = storedDouble(data);
        return stored ? QVariant(*stored) : QVariant();
    }
    case pxfTimestamp: {
        const auto stored = storedDouble(data);
        return stored ? QVariant(fromParadoxMoment(*stored)) : QVariant();
    }
    case pxfLogical:
        return data[0] ? QVariant((data[0] & 0x7f) != 0) : QVariant();
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE:
        return blob(field, data);
    default:
        return allZero(data, field.length) ? QVariant() : QVariant(QByteArray(data, field.length));
    }
}

QVariant TParadoxTable::blob(const TParadoxField &field, char *data) const
{
    int mod = 0;
    int size = 0;
    char *buffer = nullptr;
    if (PX_get_data_blob(m_doc, data, field.length, &mod, &size, &buffer) <= 0 || !buffer)
        return QVariant();
    const QByteArray bytes(buffer, size);
    m_doc->free(m_doc, buffer);
    // Memo text stays in the table's code page: the older editions wrote Windows-1251.
    if (field.type == pxfMemoBLOb || field.type == pxfFmtMemoBLOb)
        return fromWin1251(bytes);
    return bytes;
}
