/*
 * Takes a key number from a reader to the key list and, on a route page, on to the route member.
 * KeyReadAtReader decides whether a reading belongs to this workstation and passes it to ScanKey,
 * which fills an edited row or lets takeKey find or register the key. The key table's cursor
 * carries the result: takeRouteMember reads the ID from the current row, so the key must be
 * located or posted first.
 */
#include "KeyIntake.h"

#include "CommonKeys.h"
#include "CommonTexts.h"
#include "ConfigInfoReader.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "DeskReaderLink.h"
#include "Dialogs.h"
#include "FBStatement.h"
#include "FTable.h"
#include "Hosting.h"
#include "ReferenceLists.h"
#include "RouteMembers.h"

#include <QApplication>

void TKeyIntake::ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk)
{
    keyStr.clear();
    // No stored number means the code cannot be used; keyStr then stays empty.
    const std::optional<int> reading = StoredKeyNumber(key);
    if (!reading)
        return;
    const int stored = *reading;
    keyStr = GetKeyText(stored, keyType, -1);
    // A row already being edited just receives the number and name; posting it is left to the
    // operator, and no search for an existing key is made.
    if (m_keys.state() == DataSetState::Edit || m_keys.state() == DataSetState::Insert) {
        m_keys.fieldByName(QStringLiteral("K"))->setValue(stored);
        m_keys.fieldByName(QStringLiteral("NAME"))->setValue(keyStr);
        return;
    }
    m_host.ShowIntakeStatus(FormatStr(9185, {keyStr}));
    // Clears the status text on each way out, including an exception from the post.
    struct ClearStatus
    {
        TKeyIntakeHost &host;
        ~ClearStatus() { host.ShowIntakeStatus(QString()); }
    } clear{m_host};
    takeKey(stored, keyType, keyStr, doAsk);
}

void TKeyIntake::takeKey(int stored, int keyType, const QString &keyStr, bool doAsk)
{
    const auto format = [&keyStr](int text) { return FormatStr(text, {keyStr}); };
    QVariant known;
    // Asks the database, not the filtered list. With several keys of one number the lowest ID
    // wins; known stays invalid when there is none.
    ReadRows(m_dm.Database, QStringLiteral("SELECT FIRST 1 ID FROM KEYS WHERE K = ? ORDER BY ID"), {stored},
             [&known](FBStatement &s) { known = s.asInt(0); });
    if (known.isValid()) {
        // The list may hide the key by its filter.
        if (m_keys.locate(QStringLiteral("ID"), known))
            takeRouteMember(doAsk);
        else if (doAsk)
            ShowMessageDlg(format(9186), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    if (!m_host.MayCreateKeys()) {
        if (doAsk)
            ShowMessageDlg(format(9188), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // Without doAsk an unknown key is registered straight away, provided the host allows it.
    if (doAsk && ShowMessageDlg(format(9187), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
                     QMessageBox::Yes)
        return;
    m_keys.append();
    m_keys.fieldByName(QStringLiteral("K"))->setValue(stored);
    m_keys.fieldByName(QStringLiteral("NAME"))->setValue(keyStr);
    m_keys.fieldByName(QStringLiteral("KTYPE"))->setValue(keyType);
    try {
        m_keys.post();
    } catch (...) {
        // Leaves insert mode, so the rejected row does not stay open, and lets the caller see the
        // error.
        m_keys.cancel();
        throw;
    }
    const TFTable *members = m_host.RouteMembersShown();
    // A new key cannot be a member yet, so the route is involved only when a member is being
    // edited.
    if (m_keys.fieldByName(QStringLiteral("K"))->asInteger() == stored && members && IsEditing(members))
        takeRouteMember(doAsk);
}

void TKeyIntake::takeRouteMember(bool doAsk)
{
    TFTable *members = m_host.RouteMembersShown();
    if (!members)
        return;
    const QVariant key = m_keys.fieldByName(QStringLiteral("ID"))->value();
    if (IsEditing(members)) {
        members->fieldByName(QStringLiteral("POBJECT"))->setValue(key);
        members->fieldByName(QStringLiteral("OBJECTTYPE"))->setValue(ControlPointKind);
        return;
    }
    // locate also moves to the member it finds, which is the wanted result; the message is for a
    // key outside the route.
    if (members->locate(QStringLiteral("POBJECT"), key) || m_host.KeyPickerOpen() || !doAsk)
        return;
    ShowMessageDlg(FormatStr(9189, {m_keys.fieldByName(QStringLiteral("NAME"))->asString()}), QMessageBox::Information,
                   QMessageBox::Ok);
}

void TKeyIntake::KeyReadAtReader(const TInfoRow &row, QString &passText)
{
    if (!IsApplicationActive())
        return;
    int keyType = 0;
    // An open desk reader window decides by itself which reader counts; the database is asked only
    // without it.
    if (const TDeskReaderLink *reader = m_host.DeskReader()) {
        if (!reader->IsScan(row.pObject))
            return;
        keyType = reader->ScanKeyType().value_or(systemKeyType());
    } else {
        if (!isScanReader(row.pObject))
            return;
        keyType = systemKeyType();
    }
    QApplication::beep();
    // Keys that other workstations registered are known before the search.
    m_dm.TimerRefreshTablesTimer(&m_dm.TimerRefreshTables);
    // The unsigned step keeps large codes positive when widened: an info of -1 is passed as
    // 4294967295.
    ScanKey(quint32(row.info), keyType, passText, true);
}

// The server names the reader, and reports with its own computer's ID: the
// reader is this workstation's when this computer announced it as its scan
// reader.
bool TKeyIntake::isScanReader(int readerId) const
{
    bool announced = false;
    // The reader is looked up under its negated ID: reader 7 is sought as -7.
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT FIRST 1 1 FROM OUSERS WHERE OBJECTTYPE = -50 AND PCOMPUTER = ? AND POBJECT = ?"),
             {m_dm.ComputerID(), -readerId}, [&announced](FBStatement &) { announced = true; });
    return readerId > 0 && announced;
}

int TKeyIntake::systemKeyType() const
{
    int type = 0;
    ReadRows(m_dm.Database, QStringLiteral("SELECT FIRST 1 PAR5 FROM SYSTEMS"), {},
             [&type](FBStatement &s) { type = s.asInt(0); });
    return type;
}
