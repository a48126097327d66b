/*
 * Keeps the whole blob in memory and works on that buffer at one position, shared by reading and
 * writing. The constructor copies the field's bytes unless the mode is Write, so later changes to
 * the field do not reach the stream. Each write, and setSize outside Read mode, puts the full
 * buffer back through storeInField. The stream holds a reference to the field, which must outlive
 * it.
 */
#include "TFBlobStream.h"

#include "FBDatabase.h"

namespace {

QByteArray bytesOf(const Field &field)
{
    const QVariant value = field.value();
    // Text is turned into the database's encoding, so sizes and positions count bytes, not
    // characters.
    if (value.userType() == QMetaType::QString) {
        const auto *dataSet = static_cast<const TFCustomDataSet *>(field.dataSet());
        return dataSet->database() ? dataSet->database()->encode(value.toString()) : value.toString().toUtf8();
    }
    return value.toByteArray();
}

} // namespace

TFBlobStream::TFBlobStream(Field &field, TFCustomDataSet::BlobMode mode) : m_field(field), m_mode(mode)
{
    // A write stream replaces the contents.
    if (mode != TFCustomDataSet::BlobMode::Write)
        m_data = bytesOf(field);
}

qint64 TFBlobStream::read(char *data, qint64 maxSize)
{
    // With 10 bytes, position 8 and maxSize 4 this gives 2; past the end the remainder is negative
    // and becomes 0.
    const qint64 count = qBound<qint64>(0, m_data.size() - m_pos, maxSize);
    memcpy(data, m_data.constData() + m_pos, size_t(count));
    m_pos += count;
    return count;
}

QByteArray TFBlobStream::readAll()
{
    const QByteArray rest = m_data.mid(m_pos);
    m_pos = m_data.size();
    return rest;
}

void TFBlobStream::write(const QByteArray &data)
{
    if (m_pos + data.size() > m_data.size())
        m_data.resize(m_pos + data.size());
    memcpy(m_data.data() + m_pos, data.constData(), size_t(data.size()));
    m_pos += data.size();
    m_modified = true;
    storeInField();
}

bool TFBlobStream::seek(qint64 position)
{
    if (position < 0)
        return false;
    m_pos = position;
    return true;
}

void TFBlobStream::setSize(qint64 size)
{
    m_data.resize(size);
    m_pos = qMin(m_pos, size);
    // In Read mode only the stream's own copy is resized.
    if (m_mode != TFCustomDataSet::BlobMode::Read) {
        m_modified = true;
        storeInField();
    }
}

// The field takes the contents at once (raising outside edit and insert),
// so the post writes what the stream holds and a cancel drops it.
void TFBlobStream::storeInField()
{
    if (m_data.isEmpty()) {
        m_field.setValue(QVariant());
        return;
    }
    if (m_field.dataType() == FieldType::Memo) {
        const auto *dataSet = static_cast<const TFCustomDataSet *>(m_field.dataSet());
        m_field.setValue(dataSet->database()->decode(m_data.constData(), int(m_data.size())));
    } else {
        m_field.setValue(m_data);
    }
}
