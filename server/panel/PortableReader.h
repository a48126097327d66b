#pragma once
// The portable touch-memory reader on a line of type 7. On every tick the
// line is probed: a reader that shows up is identified by its serial
// number, registered as a panel when it is new (unless its line's PAR14 says no), set
// up when it never was, its clock set, and the reading of its events queued
// (command 15). While no reader stands on the base, a key touched to the
// base's contact is handed to the clients. The reading (10, 11 and 15) and
// writing (16 and 34) commands of such a line are carried out here; every
// other command goes to the executor of the ordinary panels.
#include "LineContext.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class TDM;
class TPortableReaderWindow;
class TServerCore;
struct TReaderParams;

class TPortableReader : public TCommandExecutor
{
public:
    // Takes the polling cycle's portable-reader step until destroyed.
    // developmentMode: "DEVELOPMENT_MODE_ON" was given.
    TPortableReader(TServerCore &core, TDM &dm, TCommandExecutor &panels, bool developmentMode);
    ~TPortableReader() override;

    // The window the handling keeps informed; none without a window.
    void SetWindow(TPortableReaderWindow *window) { m_window = window; }

    // The tick's handling: true while a reader answers.
    bool PollReader();

    int ExecutePanelCommand(int event, int pObject, int info, int misc, int &pos) override;
    int ExecuteDeviceCommand(TQueuedCommand &command) override;

    // The reader's serial number: words 0 and 1 as last seen; words 2 and 3
    // the same once it was dealt with, -1 while it waits, 0 without a reader.
    const TSN &SerialNumber() const { return m_sn; }

    // What the reading of the reader shares with the handling.
    struct TFound
    {
        QVariant object; // the panel ID; 0: known but not of this line; null: unknown
        QString name;
        bool setClock = false;
        int index = 0; // the panel's place in the tree when it is there
    };
    // The reader on the base for a command of the user info (who becomes
    // the acting user); none when no reader answers: result is then the
    // queue's answer (1, try again, when misc is not 0) and, for 0, the
    // failure row was written.
    std::optional<TFound> PresentReader(int info, int misc, int failedRow, int &result);
    // The panel of the reader with that serial number; a panel of this line
    // that the tree does not hold (readers share address 1) takes the
    // reader's place in the tree.
    TFound FindReader(int sn0, int sn1);
    // The reader's address: tree entry 1.
    TDA ReaderDA() const;
    void Beep(int times);
    // A status text for the status bar and the diagnostics window, with the
    // progress it shows there (0: none); an empty text ends the progress.
    void ShowStatus(const QString &text, int progress = 0);
    // A journal row 91 of the reader, for the user of the command in hand.
    QDateTime Journal(const QVariant &commentType, const TFound &reader, const QDateTime &moment, int key, int card,
                 const QVariant &comment);
    QDateTime ControllerTime() const;
    // Moments as the journal's comments show them; the settings' note.
    static QString MomentText(const QDateTime &moment);
    static QString NoteOf(const TReaderParams &params);

private:
    bool noReader(const TDA &da);
    bool newReaderShown();
    bool handle(const TDA &da);
    bool initialise(const TDA &da, TReaderParams &params, const TFound &reader);
    bool setClock(const TDA &da, const TFound &reader);
    bool registerReader(const TReaderParams &params, int sn0, int sn1);
    void markHandled(int sn0, int sn1);
    bool placeFromPanels(int sn0, int sn1, TFound &found);

    TServerCore &m_core;
    TDM &m_dm;
    TCommandExecutor &m_panels;
    TPortableReaderWindow *m_window = nullptr;
    bool m_developmentMode;
    TSN m_sn{};
    // The user of the command in hand, for whom the reader's rows are
    // written; the reader answering on the tick keeps the last one.
    int m_user = 0;
};
