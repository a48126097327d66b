/*
 * Converts between QVariants and the raw variables of Firebird's XSQLDA, and owns the memory those
 * variables point at. For results, a description fills the XSQLDA, allocateOutputs() attaches
 * buffers, and ReadVariable() decodes each one after a fetch. For parameters, rememberDescribed()
 * must run before setInput(), which goes back to the described type and then lets the value
 * dictate the type sent, leaving the final conversion to the engine. In sqltype the lowest bit
 * means nullable, hence the masking with ~1 before types are compared.
 */
#include "FBVariable.h"

#include "EFBError.h"
#include "FBBlob.h"
#include "FBDatabase.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace {

// Firebird counts days from 17 November 1858 (the modified Julian day).
const qint64 mjdOffset = 2400001;
const int charsetOctets = 1;
const int charsetUtf8 = 4;

// Copies the bytes instead of casting the pointer, because a plain byte buffer promises no
// alignment for T.
template <typename T> T load(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

double power10(int exponent)
{
    return std::pow(10.0, exponent);
}

QVariant readNumber(const XSQLVAR &var, qint64 raw)
{
    // The scale is a power of ten, negative for decimals: raw 12345 with scale -2 becomes the
    // double 123.45. Unscaled values stay integers, and only SQL_INT64 needs the 64-bit form.
    if (var.sqlscale == 0)
        return (var.sqltype & ~1) == SQL_INT64 ? QVariant(raw) : QVariant(int(raw));
    return double(raw) * power10(var.sqlscale);
}

QVariant readText(const XSQLVAR &var, const FBDatabase &database)
{
    const char *data = var.sqldata;
    int length = var.sqllen;
    // A VARYING buffer starts with a two-byte length of the actual text; sqllen is only the
    // maximum.
    if ((var.sqltype & ~1) == SQL_VARYING) {
        length = load<short>(data);
        data += 2;
    }
    // The low byte of the sub-type is the character set and the collation sits above it, so it is
    // masked. OCTETS is binary data and is returned undecoded.
    if ((var.sqlsubtype & 0xFF) == charsetOctets)
        return QByteArray(data, length);
    QString text = database.decode(data, length);
    // A CHAR in a multi-byte connection is padded to its byte length; keep
    // the declared number of characters.
    if ((var.sqltype & ~1) == SQL_TEXT && (var.sqlsubtype & 0xFF) == charsetUtf8)
        text.truncate(var.sqllen / 4);
    return text;
}

QByteArray bytesOf(const void *data, int size)
{
    return QByteArray(static_cast<const char *>(data), size);
}

} // namespace

QDate FromIscDate(ISC_DATE date)
{
    return QDate::fromJulianDay(qint64(date) + mjdOffset);
}

QTime FromIscTime(ISC_TIME time)
{
    // Firebird counts time in ten-thousandths of a second, Qt in milliseconds: 36000000 becomes
    // 3600000, which is 01:00. The last digit is dropped.
    return QTime::fromMSecsSinceStartOfDay(int(time / 10));
}

ISC_DATE ToIscDate(const QDate &date)
{
    return ISC_DATE(date.toJulianDay() - mjdOffset);
}

ISC_TIME ToIscTime(const QTime &time)
{
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

FBSqlda::FBSqlda(int count)
{
    resize(count);
}

void FBSqlda::resize(int count)
{
    count = qMax(count, 1);
    // Zeroed memory also makes sqld 0, so count() is 0 until a describe call fills it, whereas
    // sqln holds the capacity. Buffers attached earlier are released here and have to be allocated
    // again.
    m_memory.assign(XSQLDA_LENGTH(count), 0);
    get()->version = SQLDA_VERSION1;
    get()->sqln = short(count);
    m_buffers.assign(count, QByteArray());
    m_nullFlags.assign(count, 0);
}

FBColumn FBSqlda::column(int i) const
{
    // An input's variable takes the type of the value bound last; its
    // column is what the database described.
    const XSQLVAR &v = m_described.empty() ? var(i) : m_described.at(i);
    FBColumn c;
    c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
    c.field = QString::fromUtf8(v.sqlname, v.sqlname_length);
    c.relation = QString::fromUtf8(v.relname, v.relname_length);
    c.sqlType = short(v.sqltype & ~1);
    c.subType = v.sqlsubtype;
    c.scale = v.sqlscale;
    c.length = v.sqllen;
    c.nullable = v.sqltype & 1;
    return c;
}

void FBSqlda::rememberDescribed()
{
    m_described.assign(get()->sqlvar, get()->sqlvar + count());
}

void FBSqlda::allocateOutputs()
{
    for (int i = 0; i < count(); ++i) {
        XSQLVAR &v = var(i);
        // VARYING needs two bytes more for its length prefix: a described length of 20 takes a
        // buffer of 22.
        const int size = (v.sqltype & ~1) == SQL_VARYING ? v.sqllen + 2 : v.sqllen;
        m_buffers[i] = QByteArray(qMax(size, 1), '\0');
        v.sqldata = m_buffers[i].data();
        v.sqlind = &m_nullFlags[i];
    }
}

void FBSqlda::setInput(int i, const QVariant &value, FBDatabase &database, FBTransaction &transaction)
{
    XSQLVAR &v = var(i);
    v = m_described.at(i); // a value set before may have coerced the type
    const short target = short(v.sqltype & ~1);
    const short targetSubType = v.sqlsubtype;
    v.sqlind = &m_nullFlags[i];
    // Values are sent unscaled. With a described scale of -2 left in place, the integer 10 would
    // be taken as 0.10.
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    QByteArray &buffer = m_buffers[i];
    // Stores the bytes and points the variable at them. Calling data() detaches the buffer from
    // the caller's shared copy, so sqldata refers to memory this object owns.
    auto set = [&](short type, const QByteArray &bytes) {
        buffer = bytes;
        v.sqltype = short(type | 1);
        v.sqllen = short(bytes.size());
        v.sqldata = buffer.data();
        m_nullFlags[i] = 0;
    };
    if (value.isNull() || !value.isValid()) {
        // A null keeps the described type and length, with room for a VARYING prefix, and the -1
        // indicator makes it NULL. SQL_NULL has no data type of its own and goes in as text.
        buffer = QByteArray(v.sqllen + 2, '\0');
        v.sqltype = short((target == SQL_NULL ? SQL_TEXT : target) | 1);
        v.sqlsubtype = targetSubType;
        v.sqldata = buffer.data();
        m_nullFlags[i] = -1;
        return;
    }
    // An existing blob id is bound as it is; no new blob is created.
    if (value.canConvert<FBBlobId>() && value.userType() == qMetaTypeId<FBBlobId>()) {
        const ISC_QUAD quad = value.value<FBBlobId>().quad;
        set(SQL_BLOB, bytesOf(&quad, sizeof quad));
        return;
    }
    if (target == SQL_BLOB) {
        const QByteArray data = value.userType() == QMetaType::QByteArray ? value.toByteArray()
                                                                          : database.encode(value.toString());
        // The contents go into a new blob within the given transaction, and only its id is bound,
        // so the statement has to run in that same transaction.
        const ISC_QUAD quad = FBBlob::create(database, transaction, data).quad;
        set(SQL_BLOB, bytesOf(&quad, sizeof quad));
        return;
    }
    switch (value.userType()) {
    case QMetaType::Bool:
        if (target == SQL_BOOLEAN) {
            const char flag = value.toBool() ? 1 : 0;
            set(SQL_BOOLEAN, QByteArray(1, flag));
            return;
        }
        // For a target other than BOOLEAN, true is sent as the integer 1 and false as 0.
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 number = value.toLongLong();
        set(SQL_INT64, bytesOf(&number, sizeof number));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        set(SQL_DOUBLE, bytesOf(&number, sizeof number));
        return;
    }
    case QMetaType::QDateTime: {
        // Date and time are taken as the value shows them, with no shift to UTC; Firebird's
        // TIMESTAMP carries no zone.
        const QDateTime moment = value.toDateTime();
        const ISC_TIMESTAMP stamp{ToIscDate(moment.date()), ToIscTime(moment.time())};
        set(SQL_TIMESTAMP, bytesOf(&stamp, sizeof stamp));
        return;
    }
    case QMetaType::QDate: {
        const ISC_DATE date = ToIscDate(value.toDate());
        set(SQL_TYPE_DATE, bytesOf(&date, sizeof date));
        return;
    }
    case QMetaType::QTime: {
        const ISC_TIME time = ToIscTime(value.toTime());
        set(SQL_TYPE_TIME, bytesOf(&time, sizeof time));
        return;
    }
    case QMetaType::QByteArray:
        set(SQL_TEXT, value.toByteArray());
        // Marks the bytes as binary so that the engine does not treat them as text in some
        // character set.
        v.sqlsubtype = charsetOctets;
        return;
    default:
        // Text (and anything else as text): the engine converts it to the
        // parameter's type and rejects what does not fit.
        set(SQL_TEXT, database.encode(value.toString()));
        // Text for a text parameter keeps the described character set; for other targets the
        // sub-type stays 0.
        if (target == SQL_TEXT || target == SQL_VARYING)
            v.sqlsubtype = targetSubType;
        return;
    }
}

bool IsNullVariable(const XSQLVAR &var)
{
    // The indicator counts only when the nullable bit is set; without it the value is read as
    // present.
    return (var.sqltype & 1) && var.sqlind && *var.sqlind == -1;
}

QVariant ReadVariable(const XSQLVAR &var, const FBDatabase &database)
{
    if (IsNullVariable(var))
        return QVariant();
    const char *data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
        return readText(var, database);
    case SQL_SHORT:
        return readNumber(var, load<short>(data));
    case SQL_LONG:
        return readNumber(var, load<ISC_LONG>(data));
    case SQL_INT64:
        return readNumber(var, load<ISC_INT64>(data));
    case SQL_FLOAT:
        return double(load<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(data);
    case SQL_TIMESTAMP: {
        const auto stamp = load<ISC_TIMESTAMP>(data);
        return QDateTime(FromIscDate(stamp.timestamp_date), FromIscTime(stamp.timestamp_time));
    }
    case SQL_TYPE_DATE:
        return FromIscDate(load<ISC_DATE>(data));
    case SQL_TYPE_TIME:
        return FromIscTime(load<ISC_TIME>(data));
    case SQL_BLOB:
        // Only the id is returned; the contents have to be read separately.
        return QVariant::fromValue(FBBlobId{load<ISC_QUAD>(data)});
    case SQL_BOOLEAN:
        return bool(data[0]);
    default:
        return QVariant(); // arrays and types this layer does not read
    }
}
