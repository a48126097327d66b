#pragma once
// A key presented at a desk reader or at this workstation's scan reader:
// the card file fills the key or issue row being edited, registers an
// unknown key, or shows the owner of an issued key.
#include "CommonKeys.h"

#include <QString>

#include <functional>

class TDM;
class TFTable;

class TCardKeyScan
{
public:
    struct Tables
    {
        TFTable *keys;     // the key list as the card file shows it
        TFTable *cards;    // the owners
        TFTable *cardKeys; // the issues of the current owner
    };
    // What the scan asks of the main window.
    struct Host
    {
        std::function<void(const QString &text)> showStatus; // empty text clears
        std::function<bool()> mayCreateKeys;                 // the right to add keys
        std::function<bool()> isKeyPickerOpen;
    };
    TCardKeyScan(TDM &dm, const Tables &tables, Host host) : m_dm(dm), m_tables(tables), m_host(std::move(host)) {}

    // key: the reader's code; keyStr gets the key's text (empty for no
    // reading); without doAsk no question or message is shown.
    void ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk);

private:
    void findOrAdd(int stored, int keyType, const QString &keyStr, bool doAsk);
    void useCurrentKey(bool doAsk);

    TDM &m_dm;
    Tables m_tables;
    Host m_host;
};
