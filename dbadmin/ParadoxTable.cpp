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
