/*
 * Provides four actions that load, save, clear and play the sound of whatever target is current.
 * The target is not stored: each action asks currentTarget for it anew, together with the user's
 * rights, so several pages can share the same actions. Loading and clearing end in changed(),
 * which reports whether the target now has a sound and then updates the enabled states. Whoever
 * moves the current target has to call DataSourceSoundChange.
 */
#include "SoundActions.h"

#include "DataSet.h"
#include "Dialogs.h"
#include "FormMediaPlay.h"
#include "ImageList.h"

#include <QAction>
#include <QFileDialog>
#include <QWidget>

#include <stdexcept>

namespace {

const QString wavFilter = QStringLiteral("Звуковые файлы (*.wav)");

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    // Off until DataSourceSoundChange has looked at a target.
    action->setEnabled(false);
    return action;
}

void showFileError(const std::exception &error)
{
    ShowMessageDlg(QString::fromStdString(error.what()), QMessageBox::Critical, QMessageBox::Ok);
}

} // namespace

TSoundActions::TSoundActions(QWidget *parent) : QObject(parent), m_parent(parent)
{
    ActionLoadSound = makeAction(this, "ActionLoadSound", QStringLiteral("Загрузить..."), QStringLiteral("Загрузить звук из файла"));
    ActionSaveSound = makeAction(this, "ActionSaveSound", QStringLiteral("Сохранить..."), QStringLiteral("Сохранить звук в файл"));
    ActionDeleteSound = makeAction(this, "ActionDeleteSound", QStringLiteral("Очистить"), QStringLiteral("Очистить звук"));
    ActionPlaySound = makeAction(this, "ActionPlaySound", QStringLiteral("Воспроизвести"), QStringLiteral("Воспроизвести звук"));
    SetActionImages({ActionLoadSound, ActionSaveSound, ActionDeleteSound, ActionPlaySound});
    // Both file dialogs sit in replaceable members and return an empty name when cancelled.
    openWAVDialog = [this] { return QFileDialog::getOpenFileName(m_parent, QString(), QString(), wavFilter); };
    saveWAVDialog = [this] { return QFileDialog::getSaveFileName(m_parent, QString(), QString(), wavFilter); };
    connect(ActionLoadSound, &QAction::triggered, this, &TSoundActions::ActionLoadSoundExecute);
    connect(ActionSaveSound, &QAction::triggered, this, &TSoundActions::ActionSaveSoundExecute);
    connect(ActionDeleteSound, &QAction::triggered, this, &TSoundActions::ActionDeleteSoundExecute);
    connect(ActionPlaySound, &QAction::triggered, this, &TSoundActions::ActionPlaySoundExecute);
}

TSoundChoice TSoundActions::choice() const
{
    // Without a provider a default choice stands in, so callers need no check of their own.
    return currentTarget ? currentTarget() : TSoundChoice();
}

void TSoundActions::DataSourceSoundChange()
{
    const TSoundChoice c = choice();
    // The table pointer is tested first, since a choice may come without a table.
    const bool hasRow = c.target.table && c.target.table->isActive() && !c.target.table->isEmpty();
    const TSoundActionsState state = SoundActionsState(hasRow, c.target.hasSound(), c.rights);
    ActionLoadSound->setEnabled(state.load);
    ActionSaveSound->setEnabled(state.save);
    ActionDeleteSound->setEnabled(state.clear);
    ActionPlaySound->setEnabled(state.play);
}

void TSoundActions::changed(const TSoundTarget &target)
{
    // The listener is optional; the actions are updated either way.
    if (soundChanged)
        soundChanged(target.hasSound());
    DataSourceSoundChange();
}

void TSoundActions::ActionLoadSoundExecute()
{
    // Taken once, so the file goes to the target that was current before the dialog opened.
    const TSoundChoice c = choice();
    if (!c.target.table || !c.rights.load)
        return;
    const QString file = openWAVDialog();
    if (file.isEmpty())
        return;
    try {
        c.target.load(file);
    } catch (const std::exception &error) {
        showFileError(error);
    }
    // Also runs after a failed load, so the states match what the target really holds.
    changed(c.target);
}

void TSoundActions::ActionSaveSoundExecute()
{
    // Saving leaves the target as it is, so unlike loading and clearing it does not end in
    // changed().
    const TSoundChoice c = choice();
    if (!c.target.hasSound() || !c.rights.save)
        return;
    const QString file = saveWAVDialog();
    if (file.isEmpty())
        return;
    try {
        c.target.save(file);
    } catch (const std::exception &error) {
        showFileError(error);
    }
}

void TSoundActions::ActionDeleteSoundExecute()
{
    const TSoundChoice c = choice();
    if (!c.target.hasSound() || !c.rights.clear)
        return;
    // Asked only after the sound and the right are confirmed; anything but Yes keeps the sound.
    if (ShowMessageDlg(QStringLiteral("Удалить звук ?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    c.target.clear();
    changed(c.target);
}

void TSoundActions::ActionPlaySoundExecute()
{
    const QString file = choice().target.cacheFile();
    // An empty name means there is nothing to play, and no player is created for it.
    if (!file.isEmpty())
        player()->PlayWAVFile(file);
}

// A shared player takes precedence. Otherwise a hidden one is created at the first playback and
// reused, so every sound of this object goes through the same player.
TFormMediaPlay *TSoundActions::player()
{
    if (SharedPlayer)
        return SharedPlayer;
    if (!m_player) {
        m_player = new TFormMediaPlay(m_parent);
        m_player->hide();
    }
    return m_player;
}
