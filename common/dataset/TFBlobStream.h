#pragma once
#include "FCustomDataSet.h"

#include <QByteArray>

// A stream over a blob or memo field of a dataset's active record. A read
// stream holds the field's contents; a write stream starts empty and every
// write becomes the field's new value (empty: null), which the dataset
// writes to the database at its next post. Writing needs the edit or
// insert state.
class TFBlobStream
{
public:
    TFBlobStream(Field &field, TFCustomDataSet::BlobMode mode);

    qint64 read(char *data, qint64 maxSize);
    QByteArray readAll();
    void write(const QByteArray &data);
    bool seek(qint64 position);
    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_data.size(); }
    void setSize(qint64 size);
    bool isModified() const { return m_modified; }

private:
    void storeInField();

    Field &m_field;
    TFCustomDataSet::BlobMode m_mode;
    QByteArray m_data;
    qint64 m_pos = 0;
    bool m_modified = false;
};
