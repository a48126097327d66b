#pragma once
#include "SoundTarget.h"

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class TFormMediaPlay;

// What the sound actions act on now: the row of the page shown (an event
// name, a panel, a device, a reaction step) with the operator's rights on
// it; a target without a table disables all four actions.
struct TSoundChoice
{
    TSoundTarget target;
    TSoundRights rights;
};

// The four sound actions ("Загрузить...", "Сохранить...", "Очистить",
// "Воспроизвести") over a row that carries a WAV sound. Loading and clearing
// put the row into edit and leave posting to the operator; saving and
// playing go through the sound's cache file.
class TSoundActions : public QObject
{
    Q_OBJECT
public:
    explicit TSoundActions(QWidget *parent);

    QAction *ActionLoadSound, *ActionSaveSound, *ActionDeleteSound, *ActionPlaySound;
    // Asked at every change of state; none: no target.
    std::function<TSoundChoice()> currentTarget;
    // File dialogs; tests answer them.
    std::function<QString()> openWAVDialog, saveWAVDialog;
    // After a load or a clear, with whether the row now has a sound.
    std::function<void(bool hasSound)> soundChanged;
    // The program's one sound player, when the main window has one; else the actions make their own.
    TFormMediaPlay *SharedPlayer = nullptr;

    // The actions' enabled state from the target and the rights.
    void DataSourceSoundChange();

    void ActionLoadSoundExecute();
    void ActionSaveSoundExecute();
    void ActionDeleteSoundExecute();
    void ActionPlaySoundExecute();

private:
    TSoundChoice choice() const;
    void changed(const TSoundTarget &target);
    TFormMediaPlay *player();

    QWidget *m_parent;
    TFormMediaPlay *m_player = nullptr;
};
