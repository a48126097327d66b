#pragma once
// Loading the settings of a reader panel into the portable reader on the
// base (commands 16 and 34 of a type-7 line): its note and mode, the user
// who asked as its owner, the owner's key or card, a fresh date and the
// controller's time. The new settings empty the reader, so the touches it
// still holds are journaled first.
#include "PortableReader.h"

class TPortableReaderWriting
{
public:
    TPortableReaderWriting(TPortableReader &reader, TServerCore &core, TDM &dm);

    // pObject: the reader panel (0: the panel of the reader present). misc
    // chooses the owner's key: 0 keeps it, above 0 a card number, below 0
    // minus a key ID. The queue's result as for reading.
    int Write(int pObject, int info, int misc);

private:
    // The reader panel's row: its name (the note), mode (PAR2) and serial words.
    struct TReaderPanel
    {
        int id = 0;
        QString name;
        int mode = 0, sn0 = 0, sn1 = 0;
    };

    void buildSettings(const TReaderPanel &panel, bool samePanel, TReaderParams &params);
    int ownerKey(TReaderParams &params, int misc);
    bool load(const TPortableReader::TFound &found, TReaderParams &params, int ownerKeyId, int misc);
    void failed(const TPortableReader::TFound &found);

    TPortableReader &m_reader;
    TServerCore &m_core;
    TDM &m_dm;
    int m_info = 0;
};
