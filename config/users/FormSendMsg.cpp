/*
 * Asks for a message and its recipients and posts it, all within the constructor. One
 * TSendMsgChoice travels through the steps: loadSettings fills it from the registry, ask lets the
 * user change it, saveSettings stores it, and SendMsgRecipients turns it into a list of computers.
 * Msg takes the same path and gets the sender's heading after it was saved.
 */
#include "FormSendMsg.h"

#include "AppState.h"
#include "CommonValues.h"
#include "ComputerMessage.h"
#include "DM.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString msgValue = QStringLiteral("Msg");
const QString allValue = QStringLiteral("bMsgAll");
const QString activeValue = QStringLiteral("bMsgActive");
const QString selfValue = QStringLiteral("bMsgSelf");

QString settingsKey()
{
    return QLatin1Char('\\') + MakePath(AppRegKey, QString(), QString(), true, CurrentUserID);
}

} // namespace

// Rows without a positive computer number are passed over, and repeats are kept. With active rows
// 3, 5, 5, 0 and own computer 3 the result is 5, 5, or 3, 5, 5 when the sender is included. A
// closed source gives an empty list.
QList<int> SendMsgRecipients(DataSet &computers, DataSet &activeUsers, int ownComputerId,
                             const TSendMsgChoice &choice)
{
    DataSet &source = choice.toAll ? computers : activeUsers;
    const QString column = choice.toAll ? QStringLiteral("ID") : QStringLiteral("PCOMPUTER");
    QList<int> recipients;
    if (!source.isActive())
        return recipients;
    ForEachRecord(&source, [&](DataSet &row) {
        const int computer = row.fieldByName(column)->asInteger();
        if (computer > 0 && (choice.includeSelf || computer != ownComputerId))
            recipients << computer;
    });
    return recipients;
}

TFormSendMsg::TFormSendMsg(TDM &dm, DataSet &computers, DataSet &activeUsers, QWidget *parent) : m_dm(dm)
{
    if (!dm.Database.isConnected()) {
        ShowMessageDlg(QStringLiteral("Не выполнено подключение к базе данных!\r\nОтправка сообщения невозможна."),
                       QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // The default text, set before loadSettings so that a stored text replaces it.
    Msg = QStringLiteral("Выйдите, пожалуйста, из системы.");
    TSendMsgChoice choice;
    loadSettings(choice);
    if (!ask(choice, parent))
        return;
    // Tells that the user confirmed, not that anything arrived: it is set before the first send,
    // and failed sends are swallowed.
    Tag = 1;
    // Must come before the heading is added; otherwise the next dialog would offer the text with
    // the heading in it, and each sending would put another one on top.
    saveSettings(choice);
    QString name;
    RunOneOff(&dm.Database, QStringLiteral("SELECT NAME FROM Users WHERE ID=?"), {CurrentUserID},
              [&](FBStatement &s) { name = s.asString(0); });
    // Without a name, for instance when no row has this ID, the text goes out with no heading.
    if (!name.isEmpty())
        Msg = QStringLiteral("Сообщение от пользователя: ") + name + QStringLiteral(".\r\n\r\n") + Msg;
    // The grids over the active users do not follow the walk.
    activeUsers.disableControls();
    const auto enable = qScopeGuard([&activeUsers] { activeUsers.enableControls(); });
    for (const int computer : SendMsgRecipients(computers, activeUsers, dm.ComputerID(), choice))
        SendNetMessage(computer);
}

void TFormSendMsg::SendNetMessage(int computerId)
{
    // Like the messenger it stands for, a send that fails tells nobody.
    try {
        // Catching here, for one computer, lets the constructor's loop go on to the next
        // recipient.
        PostComputerMessage(m_dm.Database, computerId, {CurrentUserID, QDateTime(), Msg});
    } catch (...) {
    }
}

bool TFormSendMsg::ask(TSendMsgChoice &choice, QWidget *parent)
{
    BeginGray();
    const auto ungray = qScopeGuard([] { EndGray(); });
    const auto box = CreateAppMessageDialog(QStringLiteral("Текст сообщения:"), QMessageBox::Question,
                                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, parent);
    box->setWindowTitle(QStringLiteral("Отправить сообщение пользователям"));
    auto *group = new QGroupBox;
    group->setFlat(true);
    auto *edit = new QLineEdit(Msg, group);
    edit->setObjectName(QStringLiteral("EditMsg"));
    edit->setMinimumWidth(360);
    edit->selectAll();
    // Both radio buttons share the group as parent, which makes Qt treat them as exclusive;
    // reading one of them is therefore enough to know the choice.
    auto *all = new QRadioButton(QStringLiteral("Всем пользователям"), group);
    all->setObjectName(QStringLiteral("RadioButtonAll"));
    auto *active = new QRadioButton(QStringLiteral("Активным пользователям"), group);
    active->setObjectName(QStringLiteral("RadioButtonActive"));
    (choice.toAll ? all : active)->setChecked(true);
    auto *self = new QCheckBox(QStringLiteral("Включая данного пользователя"), group);
    self->setObjectName(QStringLiteral("CheckBoxSelf"));
    self->setChecked(choice.includeSelf);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(edit);
    layout->addSpacing(6);
    layout->addWidget(all);
    layout->addWidget(active);
    layout->addSpacing(6);
    layout->addWidget(self);
    PlaceUnderPrompt(*box, group);
    edit->setFocus();
    // Anything but OK leaves before Msg and choice are written, and the constructor then saves and
    // sends nothing.
    if (ShowFormModal(box.get(), 0) != QMessageBox::Ok)
        return false;
    Msg = edit->text();
    choice.toAll = all->isChecked();
    choice.includeSelf = self->isChecked();
    return true;
}

void TFormSendMsg::loadSettings(TSendMsgChoice &choice)
{
    TReg reg;
    if (!reg.OpenKey(settingsKey(), false))
        return;
    ReadIfStored(reg, msgValue, &TReg::ReadString, Msg);
    ReadIfStored(reg, allValue, &TReg::ReadBool, choice.toAll);
    // One choice is stored as two flags, and the second wins when both are present: bMsgAll true
    // with bMsgActive also true gives toAll false. If bMsgActive is missing, toAll stays as read
    // from bMsgAll or at its default.
    bool active = !choice.toAll;
    if (ReadIfStored(reg, activeValue, &TReg::ReadBool, active))
        choice.toAll = !active;
    ReadIfStored(reg, selfValue, &TReg::ReadBool, choice.includeSelf);
}

void TFormSendMsg::saveSettings(const TSendMsgChoice &choice)
{
    TReg reg;
    // If the key cannot be opened the choice is simply not remembered; the sending goes on.
    if (!reg.OpenKey(settingsKey(), true))
        return;
    reg.WriteString(msgValue, Msg);
    reg.WriteBool(allValue, choice.toAll);
    reg.WriteBool(activeValue, !choice.toAll);
    reg.WriteBool(selfValue, choice.includeSelf);
}
