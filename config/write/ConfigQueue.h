#pragma once
#include "ConfigInfoReader.h"
#include "FormConfigCommands.h"
#include "KeyIntake.h"

#include <QObject>

#include <functional>

class QAction;
class TDM;
class TFormMain;

// The configurator's side of the command queue: the write and read actions
// with their current-panel variants and dialogs, the EVINFO reader that
// shows the servers' answers, and the key intake of keys read at readers.
class TConfigQueue : public QObject, public TConfigInfoHost, public TKeyIntakeHost
{
    Q_OBJECT
public:
    TConfigQueue(TFormMain &form, TDM &dm);

    QAction *ActionWriteConfigAll, *ActionWriteConfigCurPanel;
    QAction *ActionReadConfigAll, *ActionReadConfigCurPanel;
    TConfigInfoReader InfoReader;
    TKeyIntake KeyIntake;
    // Whether the page shown lists the portable reader's keys or routes (control
    // points, program book, routes), where keys are registered although the
    // key list is filtered.
    std::function<bool()> PortableReaderPageShown;
    // The desk card reader window, once the program has one.
    const TDeskReaderLink *DeskReaderWindow = nullptr;

    // The sender is one of the four actions or the parent action itself.
    void ActionWriteConfigExecute(QAction *sender);
    void ActionReadConfigExecute(QAction *sender);
    // The current-panel variants follow the current panel.
    void DBEditPanelIDChange();
    // The server's working node: the controller (bold in the tree) and panel.
    int WorkingControllerID = 0, WorkingPanelID = 0;
    // The identity of the portable reader a server last reported on this
    // computer's base (16 hexadecimal digits; empty: none there).
    QString LastReaderIdentity() const { return m_readerIdentity; }

    // TConfigInfoHost
    void ShowProgress(const QString &text) override;
    void ShowResult(const QString &text, bool isError) override;
    void ShowWorkingOn(int pObject) override;
    void KeyRead(const TInfoRow &row, QString &passText) override;
    void ReaderIdentity(const QString &identity) override;
    // TKeyIntakeHost
    void ShowIntakeStatus(const QString &text) override;
    bool MayCreateKeys() const override;
    const TDeskReaderLink *DeskReader() const override { return DeskReaderWindow; }
    TFTable *RouteMembersShown() const override;
    bool KeyPickerOpen() const override;

signals:
    // The server reported the panel or controller it works on.
    void workingOnChanged();
    // A server reported which portable reader stands on this computer's base.
    void readerIdentityChanged(const QString &identity);

private:
    TConfigTarget target(bool writing, QAction *sender) const;
    bool mayQueue();
    bool routesPageShown() const;
    void queue(TFormConfigCommands::Mode mode, QAction *sender);

    TFormMain &m_form;
    TDM &m_dm;
    QString m_readerIdentity;
};
