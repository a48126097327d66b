/*
 * Turns an operator's choice into a queued command and a journal row. One static table describes
 * the object commands; CommandsFor picks a menu's worth by object kind, CommandOfButtonKind picks
 * one for a plan button, and both hand out pointers into that table. ManageObject builds a pop-up
 * whose items call Execute, which checks the rights, asks where the command wants it and writes
 * through OutEvent. ResetAPB also writes through OutEvent, while RunReaction goes to the
 * TReactions object instead.
 */
#include "ObjectCommands.h"

#include "DM.h"
#include "Dialogs.h"
#include "JournalEvent.h"
#include "Reactions.h"
#include "TMImage.h"

#include <QMenu>

#include <array>

namespace {

constexpr int DeviceKind = 1, AZoneKind = 3, AGroupKind = 4, GZoneKind = 6, GGroupKind = 7;
constexpr int DevInput = 2, DevOutput = 3, DevLoop = 5;
// Commands need the monitor's command right, and the command right on the
// object (right type -(200 + kind)).
const QString CommandsRight = QStringLiteral("RIGHT_VISTOR_COMMANDS");
const QString ReactionsRight = QStringLiteral("RIGHT_VISTOR_ACTIONS");
// The kind is subtracted from this base: kind 1 needs right type -201, kind 6 needs -206.
constexpr int ObjectCommandRights = -200;
// The anti-passback reset of everyone: the command, the journal row.
constexpr int ResetApbCommand = 22, ResetApbEvent = 126, ResetApbComment = 122;

// Built once and never changed, so pointers to its rows stay valid and menu items may keep them.
// The codes must stay unique, as byCode returns the first match, and the array size must follow
// the number of rows.
const std::array<TObjectCommand, 22> &table()
{
    static const std::array<TObjectCommand, 22> commands{{
        {"ActionOn", "Включить", DeviceKind, 131, 127, false},
        {"ActionOff", "Выключить", DeviceKind, 132, 127, false},
        {"ActionPulse", "Разблокировать", DeviceKind, 133, 127, false},
        {"ActionDevWorkMode", "В рабочий режим", DeviceKind, 139, 127, false},
        {"ActionUnlock", "Открыть", AZoneKind, 140, 128, true},
        {"ActionLock", "Закрыть", AZoneKind, 141, 128, true},
        {"ActionAZoneWorkMode", "В рабочий режим", AZoneKind, 147, 128, true},
        {"ActionGUnlock", "Открыть", AGroupKind, 148, 129, true},
        {"ActionGLock", "Закрыть", AGroupKind, 149, 129, true},
        {"ActionAGroupWorkMode", "В рабочий режим", AGroupKind, 155, 129, true},
        {"ActionShleifUnGuard", "Снять с охраны", DeviceKind, 156, 131, false},
        {"ActionShleifGuard", "Взять под охрану", DeviceKind, 157, 131, false},
        {"ActionShleifMGuard", "Мгновенно взять под охрану", DeviceKind, 158, 131, false},
        {"ActionShleifWorkMode", "В рабочий режим", DeviceKind, 163, 131, false},
        {"ActionUnGuard", "Снять с охраны", GZoneKind, 164, 132, true},
        {"ActionGuard", "Взять под охрану", GZoneKind, 165, 132, true},
        {"ActionMGuard", "Мгновенно взять под охрану", GZoneKind, 166, 132, true},
        {"ActionGZoneWorkMode", "В рабочий режим", GZoneKind, 171, 132, true},
        {"ActionGUnGuard", "Снять с охраны", GGroupKind, 172, 133, true},
        {"ActionGGuard", "Взять под охрану", GGroupKind, 173, 133, true},
        {"ActionGMGuard", "Мгновенно взять под охрану", GGroupKind, 174, 133, true},
        {"ActionGGroupWorkMode", "В рабочий режим", GGroupKind, 179, 133, true},
    }};
    return commands;
}

const TObjectCommand *byCode(int code)
{
    for (const TObjectCommand &command : table())
        if (command.code == code)
            return &command;
    return nullptr;
}

// Code 0 becomes a null entry, which ManageObject turns into a separator. A code absent from the
// table gives null as well, so a mistyped code would show up as a line in the menu, not as an
// error.
QList<const TObjectCommand *> byCodes(std::initializer_list<int> codes)
{
    QList<const TObjectCommand *> list;
    for (int code : codes)
        list << (code == 0 ? nullptr : byCode(code));
    return list;
}

// These kinds are handled as devices: their commands depend on the device type, and their rights
// are checked as kind 1.
bool isDeviceKind(int kind)
{
    return kind == 1 || kind == 5 || kind == 8 || kind == 24 || kind == 26;
}

} // namespace

QList<const TObjectCommand *> CommandsFor(int kind, int devType)
{
    if (isDeviceKind(kind)) {
        switch (devType) {
        case DevInput: return byCodes({156, 157});
        case DevOutput: return byCodes({133, 0, 131, 132, 139});
        case DevLoop: return byCodes({156, 157, 158, 163});
        default: return {};
        }
    }
    switch (kind) {
    case AZoneKind: return byCodes({140, 141, 147});
    case AGroupKind: return byCodes({148, 149, 155});
    case GZoneKind: return byCodes({164, 165, 166, 171});
    case GGroupKind: return byCodes({172, 173, 174, 179});
    default: return {};
    }
}

const TObjectCommand *CommandOfButtonKind(int buttonKind)
{
    static const int codes[] = {140, 141, 147, 148, 149, 155, 164, 165, 166, 171, 172, 173, 174, 179};
    // Buttons are numbered from 9 in the order of codes: 9 gives index 0 and code 140, 12 gives
    // index 3 and code 148, 22 gives index 13 and code 179. The range test keeps the index inside
    // the 14 entries.
    return buttonKind >= 9 && buttonKind <= 22 ? byCode(codes[buttonKind - 9]) : nullptr;
}

TObjectCommands::TObjectCommands(TDM &dm, std::function<bool(int, int)> isRight,
                                 std::function<bool(const QString &)> hasRight, QObject *parent)
    : QObject(parent), m_dm(dm), m_isRight(std::move(isRight)), m_hasRight(std::move(hasRight))
{
}

void TObjectCommands::OutEvent(int event, int commentType, const QVariant &pObject, int hardEvent)
{
    // The queue gets hardEvent when there is one, while the journal keeps event and commentType.
    // ActionOn for object 5 queues 131 and logs 127 with 131; the anti-passback reset queues 22
    // and logs 126 with 122.
    m_dm.OutEvent(hardEvent != 0 ? hardEvent : commentType, pObject, -1, -1);
    TJournalEvent row;
    row.event = event;
    row.commentType = commentType;
    row.pObject = pObject;
    m_dm.AddEvent(row);
}

int TObjectCommands::rightKindOf(int kind) const
{
    return isDeviceKind(kind) ? DeviceKind : kind;
}

bool TObjectCommands::MayRun(const TObjectCommand &command, int objectId) const
{
    return m_hasRight(CommandsRight) && m_isRight(objectId, ObjectCommandRights - rightKindOf(command.kind));
}

bool TObjectCommands::Execute(const TObjectCommand &command, int objectId, const QString &caption)
{
    // Checked here again, since a call need not come from a menu that ManageObject has already
    // filtered.
    if (!MayRun(command, objectId))
        return false;
    if (command.confirm
        && ShowMessageDlg(caption + QStringLiteral(" ?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    OutEvent(command.journalEvent, command.code, objectId);
    return true;
}

bool TObjectCommands::MayResetAPB() const
{
    return m_hasRight(CommandsRight);
}

bool TObjectCommands::ResetAPB()
{
    if (!MayResetAPB())
        return false;
    // Tested before the question, so that the operator is not asked to confirm a reset that will
    // not be sent.
    if (!m_dm.isRunServer()) {
        ShowServerNotRunningMessage();
        return false;
    }
    if (ShowMessageDlg(QStringLiteral("Сбросить статус контроля повторного входа ?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    OutEvent(ResetApbEvent, ResetApbComment, QVariant(), ResetApbCommand);
    return true;
}

bool TObjectCommands::MayRunReactions() const
{
    return m_hasRight(ReactionsRight);
}

bool TObjectCommands::RunReaction(int reactionId, const QString &caption)
{
    // The cast gives null when no reactions object is set or it is of another type; nothing is run
    // then.
    auto *reactions = dynamic_cast<TReactions *>(m_dm.Reactions.get());
    if (!reactions || !MayRunReactions())
        return false;
    const QList<TActionData> &definitions = reactions->definitions();
    const auto reaction = std::find_if(definitions.begin(), definitions.end(),
                                       [reactionId](const TActionData &d) { return d.ID == reactionId; });
    if (reaction == definitions.end())
        return false;
    if (ShowMessageDlg(caption + QStringLiteral(" ?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    reactions->AddAction(*reaction);
    return true;
}

QMenu *TObjectCommands::ManageObject(const QList<TMImage *> &objects, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenuObjects"));
    for (TMImage *object : objects) {
        if (!object->isEnabled())
            continue;
        QList<const TObjectCommand *> commands = CommandsFor(object->ObjectType, object->DevType);
        const int id = object->ObjectID;
        // Separators are kept here. An object's commands share one kind, so MayRun answers alike
        // for them: an output without the right is left with just its null entry, which is why the
        // next test looks for a real command.
        commands.removeIf([this, id](const TObjectCommand *c) { return c && !MayRun(*c, id); });
        if (std::none_of(commands.begin(), commands.end(), [](const TObjectCommand *c) { return c != nullptr; }))
            continue;
        // Added just before an object that brings items, so no separator opens the menu or follows
        // a skipped object.
        if (!menu->isEmpty())
            menu->addSeparator();
        for (const TObjectCommand *command : commands) {
            if (!command) {
                menu->addSeparator();
                continue;
            }
            const QString caption = QString::fromUtf8(command->caption) + QLatin1Char(' ') + object->toolTip();
            QAction *item = menu->addAction(caption);
            item->setObjectName(QString::fromLatin1(command->action));
            item->setData(id);
            // Captures the ID rather than the TMImage, so the item does not depend on the image
            // still existing when it is clicked.
            connect(item, &QAction::triggered, this, [this, command, id, caption] { Execute(*command, id, caption); });
        }
    }
    // The caller gets null instead of an empty menu and has to test for it.
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}
