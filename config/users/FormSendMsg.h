#pragma once
#include <QList>
#include <QString>

class DataSet;
class QWidget;
class TDM;

// The computers a message goes to, one entry per send: every row of the
// computers table, or the computer of every running program (a computer
// with two programs running gets two messages); this computer only when
// asked for.
struct TSendMsgChoice
{
    bool toAll = true;
    bool includeSelf = false;
};
QList<int> SendMsgRecipients(DataSet &computers, DataSet &activeUsers, int ownComputerId,
                             const TSendMsgChoice &choice);

// The message to the users' computers: asks for the text and the
// recipients, then sends the text, headed with the sender's name, to each
// recipient computer. Creating it runs the whole dialog; Tag then holds the
// dialog's answer (1 when sent).
class TFormSendMsg
{
public:
    // computers: COMPS; activeUsers: the running programs (object type -6).
    // The dialog opens over the window of `parent` (none: the main form).
    TFormSendMsg(TDM &dm, DataSet &computers, DataSet &activeUsers, QWidget *parent = nullptr);

    int Tag = 0;
    QString Msg;

    // Posts Msg to one computer, where a running program of the system shows it.
    void SendNetMessage(int computerId);

private:
    bool ask(TSendMsgChoice &choice, QWidget *parent);
    void loadSettings(TSendMsgChoice &choice);
    void saveSettings(const TSendMsgChoice &choice);

    TDM &m_dm;
};
