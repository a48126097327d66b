#pragma once
// The two saves of the diagnostics window: a panel's event memory read over
// the line, put in order, decoded and written as CSV with its raw bytes; and
// the keys the host caches for a panel, with their owners.
#include "DiagAsk.h"

#include <QString>

#include <functional>

class QIODevice;
class QSaveFile;
class TDiagDialogs;

class TSaveActions
{
public:
    struct Hooks
    {
        std::function<void(const QString &)> status;
        std::function<void(bool)> enableWindow;
        int connectionType = 0; // of the host's line
    };
    TSaveActions(const TDiagAsk &ask, TDiagDialogs &dialogs, Hooks hooks)
        : m_ask(ask), m_dialogs(dialogs), m_hooks(std::move(hooks))
    {
    }

    // address: the panel node's number; name: its text in the tree.
    void SaveEvents(int address, const QString &name);
    void SaveConfigKeys(int address, const QString &name);

    // The records of a panel type's event memory that are read: whole
    // records of the area, rounded down to hundreds (0 without an area).
    static int EventRecordCount(int panelType);

private:
    enum class Result { NotTried, Failed, Done };
    // The chosen file, opened: what is written goes to a temporary file
    // beside it, which only a commit puts in its place, so that a save that
    // fails leaves no file and an earlier one as it was. Empty when
    // cancelled or not opened.
    QString createFile(QSaveFile &file, const QString &title, const QString &failure);
    // Each step that fails says why in why.
    bool readEvents(int address, const QString &name, int panelType, QByteArray &records, int &oldest,
                    QString &why);
    bool writeEventLines(QIODevice &file, int address, const QString &name, const QByteArray &records, int oldest,
                         QString &why);
    bool commit(QSaveFile &file, QString &why);
    QString keyColumns(intptr_t key) const;
    QString ownerColumns(intptr_t key) const;
    // failed is followed by the reason why on a line of its own.
    void report(Result result, const QString &failed, const QString &why, const QString &done, const QString &path);

    const TDiagAsk &m_ask;
    TDiagDialogs &m_dialogs;
    Hooks m_hooks;
};

// Appends a CSV line: a trailing ';' dropped, CR LF added, Windows-1251.
void WriteCsvLine(QIODevice &file, QString line);
