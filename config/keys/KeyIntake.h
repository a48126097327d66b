#pragma once
#include <QString>

class TDM;
class TFTable;
class TDeskReaderLink;
struct TInfoRow;

// What the key intake needs of the main window.
class TKeyIntakeHost
{
public:
    virtual ~TKeyIntakeHost() = default;
    // Panel 0 of the status bar while a key is handled; empty clears it.
    virtual void ShowIntakeStatus(const QString &text) = 0;
    // The operator may register keys here: the right to add keys, and a
    // key list that hides nothing, or a page of the portable reader's keys.
    virtual bool MayCreateKeys() const = 0;
    // The desk card reader window, when it exists.
    virtual const TDeskReaderLink *DeskReader() const = 0;
    // The members of the route whose page is shown; none on other pages.
    virtual TFTable *RouteMembersShown() const = 0;
    // A key picker window is open: it takes the key, so a key that is no
    // member of the route is no mistake.
    virtual bool KeyPickerOpen() const = 0;
};

// Takes a key presented at a reader into the key list: fills the key row
// being edited, makes a known key current, or registers a new one. On the
// routes page the key then becomes the control point of the member being
// edited, or its member of the route becomes current.
class TKeyIntake
{
public:
    TKeyIntake(TDM &dm, TFTable &keys, TKeyIntakeHost &host) : m_dm(dm), m_keys(keys), m_host(host) {}

    // key: the code as the reader gave it; keyStr gets its display text;
    // without doAsk no question or message is shown.
    void ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk);
    // An EVINFO row 50: a key read at a controller reader, when it was read
    // at the reader this workstation scans with.
    void KeyReadAtReader(const TInfoRow &row, QString &passText);

private:
    bool isScanReader(int readerId) const;
    int systemKeyType() const;
    void takeKey(int stored, int keyType, const QString &keyStr, bool doAsk);
    void takeRouteMember(bool doAsk);

    TDM &m_dm;
    TFTable &m_keys;
    TKeyIntakeHost &m_host;
};
