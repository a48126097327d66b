#pragma once
// The configuration write under way on a controller's line, kept in a small
// file until its result is posted. A process that ends in the middle leaves
// the panel with some blocks new and some old, a set of rules nobody chose;
// the mark lets the next start write it again from the beginning, and the
// command's client gets its answer then.
#include <QString>

#include <optional>

class TConfigWriteMark
{
public:
    // The queued command as it came (EVOUT's columns).
    struct TCommand
    {
        int event = 0;
        int pObject = 0;
        int info = 0;
        int misc = 0;
    };

    // The mark of one controller under folder (created when missing).
    void Open(const QString &folder, int controllerId);
    // The command is about to write: on the disk before this returns; false
    // when it could not be written.
    bool Set(const TCommand &command);
    // Its result is posted.
    void Clear();
    // The write a process left unfinished; none when it ended cleanly or the
    // mark is unreadable.
    std::optional<TCommand> Left() const;

private:
    QString m_path; // empty while not opened
};
