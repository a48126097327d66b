#pragma once
// Reading the portable reader that stands on the base (commands 10, 11 and
// 15 of a type-7 line): its settings (the mode byte kept in the panel's
// PAR2), and its stored key touches, journaled in the order of their
// moments. Nothing the reader claims (the owner number of its settings)
// becomes the acting user: the rows carry the user who asked.
#include "JournalRows.h"
#include "PortableReader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariant>

#include <optional>

class TPortableReaderReading
{
public:
    TPortableReaderReading(TPortableReader &reader, TServerCore &core, TDM &dm);

    // The queue's result: 1 (try again) when no reader answered and misc is
    // not 0, else 0; information rows tell the clients how it went.
    // misc below 0 reads up to 1000 events whatever the reader counts.
    int Read(int command, int pObject, int info, int misc);

    // Journals the touches the reader holds (params: its settings as read)
    // and leaves them on it; false when a read failed.
    bool JournalHeld(const TPortableReader::TFound &found, const TReaderParams &params, int misc);

    // A stored key touch: its number on the reader, its moment, the key.
    struct TEvent
    {
        int number = 0;
        QDateTime time;
        quint32 key = 0;
    };
    // The touches in the order they happened (equal moments keep the reader's order).
    static void SortByTime(QList<TEvent> &events);

private:
    struct TKey
    {
        int id = 0;
        QVariant card;
        bool stop = false;
        int use = 0;
    };

    bool readSettings(const TPortableReader::TFound &found, TReaderParams &params);
    void keepMode(const TPortableReader::TFound &found, const TReaderParams &params);
    bool readEvents(const TPortableReader::TFound &found, const TReaderParams &params, int misc);
    void loadKeys();
    std::optional<TKey> key(quint32 code) const;
    TKey addKey(quint32 code, const QString &name, const QVariant &use);
    int ownerCard(const TReaderParams &params);
    bool collect(const TPortableReader::TFound &found, const TReaderParams &params, int misc, QList<TEvent> &events);
    void journal(const TPortableReader::TFound &found, const TReaderParams &params, const QList<TEvent> &events);
    void loadJournaled(const QDateTime &from, const QDateTime &to);
    void journalRow(int commentType, const TPortableReader::TFound &found, const QDateTime &time, int key, int card,
                    const QVariant &comment);
    bool isNewRow(int commentType, const QVariant &object, int key, const QDateTime &time) const;
    bool resetMemory(const TPortableReader::TFound &found, const TReaderParams &params);

    TPortableReader &m_reader;
    TServerCore &m_core;
    TDM &m_dm;
    QHash<int, TKey> m_keys; // by the code as KEYS holds it
    QList<TJournalRow> m_journaled; // around the touches of the reading under way
    int m_ownerCard = 0;
    int m_info = 0;
};
