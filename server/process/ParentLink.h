#pragma once
#include <QObject>
#include <QTimer>

// The child's end of the reports to its parent (a master Server, or the
// shell hosting this Server): the reports go as copy-data messages to the
// parent's handle from -s, and the process ends once the parent is gone.
class TParentLink : public QObject
{
    Q_OBJECT
public:
    // parentHandle 0: no parent; nothing is sent.
    explicit TParentLink(quint32 parentHandle, QObject *parent = nullptr);

    bool IsHosted() const { return m_parent != 0; }
    // A report of a kind that carries its value in the size field; the start
    // moment (kind 2) carries this program's start moment. False when the
    // parent did not take it; when the parent is gone the program ends.
    bool SendToParent(quint32 size, qint64 kind);
    // A status text (kind 1035).
    bool SendStatus(const QString &text);
    // Checks every intervalMs that the parent still listens, and ends the
    // program when it does not.
    void WatchParent(int intervalMs = 1000);

private:
    bool send(qint64 kind, quint32 size, const QByteArray &data);
    void checkParent();

    quint32 m_parent;
    QTimer m_watch;
};
