#pragma once
// Writing the site's configuration into the panels of the line (queued
// commands 16 to 23, 25 and 34): each part whose fingerprint differs from
// the one the panel holds is written, then the new fingerprints.
#include "LineContext.h"

#include <functional>
#include <memory>

class TCommandQueue;
class TKeyTableRebuild;
class TPanelParams;
class TSiteModel;
struct TSiteLists;

class TPanelWriter
{
public:
    // What the writer needs of the polling side and the database: the
    // panel's events drained before its key list changes, its key table
    // recomputed from the keys (none: the model's list is written), and its
    // list read back from the key table the panel was last given.
    struct Hooks
    {
        std::function<void(int panelIndex)> drainEvents;
        std::function<std::unique_ptr<TKeyTableRebuild>(int panelIndex)> rebuildKeys;
        std::function<bool(int panelIndex)> reloadKeys;
    };

    TPanelWriter(TLineWorkHost &host, TSiteModel &model, TCommandQueue &queue, TSiteLists &lists, Hooks hooks);

    // pObject: a panel ID, or 0 for every active panel. Information rows
    // tell the clients how it went; the result is always 0.
    int Write(int command, int pObject, int info, int &queuePos, bool force = false);
    // The key part of a write (command 17) to one panel, told to nobody:
    // whether the panel holds the panel's key table afterwards.
    bool WriteKeyTable(int panelIndex);

private:
    bool writePanel(int command, int panelIndex, int info, int &queuePos, bool force);
    bool writeParts(int command, TParentPanel &panel, TPanelParams &work, int info, int &queuePos);
    bool writeKeyParts(int command, TParentPanel &panel, TPanelParams &work);
    bool writeKeyAreas(int command, TParentPanel &panel, TPanelParams &work, TKeyTableRebuild *table);
    bool prepareKeys(TParentPanel &panel, TPanelParams &work, TKeyTableRebuild *table);
        // An area from its start; word: the fingerprint it brings up to date (-1: none).
    bool writeArea(TPanelParams &work, int panelType, int number, const QByteArray &bytes, int word);
    bool setCount(TPanelParams &work, TPanelValue kind, int32_t value);
    void status(int text, const TParentPanel &panel);

    TLineWorkHost &m_host;
    TSiteModel &m_model;
    TCommandQueue &m_queue;
    TSiteLists &m_lists;
    Hooks m_hooks;
};
