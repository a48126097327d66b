#pragma once
#include <QList>
#include <QString>
#include <QVariant>

struct px_doc;

// A field of a Paradox table: its name, pxlib's type code and its length.
struct TParadoxField
{
    QString name;
    int type = 0;
    int length = 0;
};

// A Paradox table (".db") of the older editions, read with pxlib, which also
// reads tables protected by a password. pxlib gives the records; the fields
// are decoded here from Paradox's own encodings, so that an empty field is
// always a null value and text is read as the older editions wrote it
// (Windows-1251), whatever code page the table's header names. Dates, times
// and moments come as QDate, QTime and QDateTime; memo fields from the
// table's ".mb" file beside it.
class TParadoxTable
{
public:
    // Opens the table; throws std::runtime_error when it cannot be read.
    explicit TParadoxTable(const QString &path);
    ~TParadoxTable();
    TParadoxTable(const TParadoxTable &) = delete;
    TParadoxTable &operator=(const TParadoxTable &) = delete;

    const QList<TParadoxField> &Fields() const { return m_fields; }
    // The field's position by its name in any case, or -1.
    int FieldIndex(const QString &name) const;
    int RecordCount() const;
    // The values of a record (0-based) in field order; an empty field is a
    // null QVariant. Throws std::runtime_error for a record that cannot be read.
    QVariantList Record(int index) const;

    // Paradox counts days from 1 January of the year 1 (day 1).
    static QDate DateOfDay(qint64 day);
    static qint64 DayOfDate(const QDate &date);

private:
    QVariant value(const TParadoxField &field, char *data) const;
    QVariant blob(const TParadoxField &field, char *data) const;

    px_doc *m_doc = nullptr;
    QList<TParadoxField> m_fields;
    QList<int> m_offsets;
    int m_recordSize = 0;
};
